// Name matching that runs on every folder listing.
// Goals: parsing one video name with its two folders takes at most 2 µs; finding one video's
// sidecars in a folder of 10,000 files takes at most 20 ms.

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <vector>

#include "domain/media/filename_parser.h"
#include "domain/media/sidecar_matching.h"

namespace {

using kestro::FilenameParser::parse;

struct NameInFolders {
    QString file;
    QString parent;
    QString grandParent;
};

// The shapes a real library mixes: scene-named episodes, numbered anime, Chinese names with
// full-width spaces, movies with years, and files the rules leave unknown.
std::vector<NameInFolders> realisticNames() {
    const QString fw(QChar(0x3000));
    std::vector<NameInFolders> names;
    for (int i = 1; i <= 40; ++i) {
        const QString n = QString::number(i).rightJustified(2, u'0');
        names.push_back({"The.Long.Show.Name.S02E" + n + ".1080p.WEB-DL.DDP5.1.H.264-GRP.mkv",
                         "Season 2", "The Long Show Name"});
        names.push_back(
            {"[SubGroup] Anime Title - " + n + " [1080p][HEVC].mkv", "Anime Title", "Anime"});
        names.push_back(
            {"某个剧集" + fw + "第二季" + fw + "第" + n + "集.mp4", "第二季", "某个剧集"});
        names.push_back({"Movie.Title." + QString::number(1980 + i) + ".2160p.BluRay.x265.mkv",
                         "Movies", "Media"});
        names.push_back({"holiday_clip_" + n + ".mov", "Camera", "Videos"});
    }
    return names;
}

void BM_ParseFileName(benchmark::State& state) {
    const auto names = realisticNames();
    for (auto _ : state) {
        for (const auto& n : names)
            benchmark::DoNotOptimize(parse(n.file, n.parent, n.grandParent));
    }
    state.SetItemsProcessed(state.iterations() * qint64(names.size()));
}
BENCHMARK(BM_ParseFileName)->Unit(benchmark::kMicrosecond);

// 2,500 videos, each with three subtitles, in one folder: 10,000 names.
QStringList folderOf10000() {
    QStringList names;
    for (int i = 0; i < 2500; ++i) {
        const QString stem = QStringLiteral("Series.S%1E%2.720p")
                                 .arg(i / 100 + 1, 2, 10, QLatin1Char('0'))
                                 .arg(i % 100 + 1, 3, 10, QLatin1Char('0'));
        names << stem + ".mkv" << stem + ".en.srt" << stem + ".zh-Hans.ass"
              << stem + ".en.forced.srt";
    }
    return names;
}

void BM_SidecarsOfOneVideoIn10000Files(benchmark::State& state) {
    const QStringList names = folderOf10000();
    const QString video = QStringLiteral("Series.S13E050.720p.mkv");
    for (auto _ : state)
        benchmark::DoNotOptimize(kestro::subtitleSidecarsToLoad(video, names));
}
BENCHMARK(BM_SidecarsOfOneVideoIn10000Files)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Choosing a subtitle track by language. Goal: findBestMatch over 40 tracks in at most 100 µs.

#include <QString>
#include <benchmark/benchmark.h>
#include <vector>

#include "core/localization/locale_settings.h"
#include "core/logging/debug_console.h"
#include "domain/subtitle/subtitle_language_matcher.h"

namespace {

using kestro::SubtitleTrackInfo;

// What a well-stocked release lists: embedded tracks in many languages with mixed titles, and
// sidecar files named after the video, none of them in the wanted language until the end.
std::vector<SubtitleTrackInfo> tracks(int count) {
    const QStringList languages{"fre", "ger", "spa", "ita", "por", "rus", "jpn", "kor",
                                "ara", "heb", "tha", "vie", "pol", "dut", "swe", "tur"};
    const QStringList titles{"Full", "SDH", "Signs & Songs", "Commentary", "Forced", ""};
    std::vector<SubtitleTrackInfo> list{SubtitleTrackInfo::off()};
    for (int i = 1; i < count; ++i) {
        SubtitleTrackInfo t;
        t.id = QString::number(i);
        t.codec = i % 7 == 0 ? QStringLiteral("hdmv_pgs_subtitle") : QStringLiteral("subrip");
        if (i % 3 == 0) {
            t.isExternal = true;
            t.title = QStringLiteral("Movie.Name.2020.%1.srt").arg(languages[i % languages.size()]);
        } else {
            t.language = languages[i % languages.size()];
            t.title = titles[i % titles.size()];
        }
        list.push_back(t);
    }
    SubtitleTrackInfo chinese;
    chinese.id = QString::number(count);
    chinese.language = QStringLiteral("chi");
    chinese.title = QStringLiteral("繁體中文");
    list.push_back(chinese);
    return list;
}

void FindBestMatchOver40Tracks(benchmark::State& state) {
    kestro::DeviceLanguagesSource::instance().read = [] {
        return QStringList{QStringLiteral("zh-TW")};
    };
    // The debug console's lines are made and redacted as in the app, then dropped, as the
    // console page would keep them rather than print them.
    kestro::DebugConsoleSink::instance().write = [](const QString&) {};
    const std::vector<SubtitleTrackInfo> list = tracks(40);
    const auto usable = [](const SubtitleTrackInfo& t) { return !t.isBitmapSubtitle(); };
    for (auto _ : state) {
        auto best = kestro::subtitle_language::findBestMatch(list, QString(), usable);
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(FindBestMatchOver40Tracks)->Unit(benchmark::kMicrosecond);

} // namespace

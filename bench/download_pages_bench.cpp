// One progress publish of the downloads page: 2,000 downloads in 50 groups, one running
// transfer's fraction moved on (and, every other time, its stored record); the page takes the
// records into its grouping and tells its cards what changed. Goal: at most 3 ms CPU per
// publish. For reference, a status change, which groups and orders everything again.

#include <QString>
#include <benchmark/benchmark.h>

#include "domain/download/download_manager.h"
#include "presentation/pages/download/download_page_model.h"

namespace {

using namespace kestro;

// 50 series of 40 episodes each below one server folder; every tenth episode runs, every
// seventh is paused, the rest are finished.
DownloadManagerState libraryOfDownloads() {
    DownloadManagerState state;
    for (int show = 0; show < 50; ++show) {
        for (int episode = 1; episode <= 40; ++episode) {
            DownloadItem item;
            item.id = QStringLiteral("id-%1-%2").arg(show).arg(episode);
            item.sourceId = QStringLiteral("emby-1");
            item.sourceType = QStringLiteral("emby");
            item.sourcePath = QStringLiteral("/") + item.id;
            item.title = QStringLiteral("Show %1 S01E%2").arg(show).arg(episode, 2, 10, QChar(u'0'));
            item.localPath =
                QStringLiteral("/home/u/Documents/Kestro/Downloads/Emby/Home/Show %1/Season 1/%2.mkv")
                    .arg(show)
                    .arg(item.title);
            item.fileSize = qint64(700) * 1024 * 1024;
            item.seriesId = QStringLiteral("series-%1").arg(show);
            item.episodeNumber = episode;
            if (episode % 10 == 0) {
                item.status = DownloadStatus::downloading;
                item.progress = 0.5;
                state.progressMap[item.id] = 0.5;
                state.speedMap[item.id] = 2.0 * 1024 * 1024;
            } else if (episode % 7 == 0) {
                item.status = DownloadStatus::paused;
                item.progress = 0.3;
            } else {
                item.status = DownloadStatus::completed;
                item.progress = 1.0;
            }
            state.downloads.push_back(std::move(item));
        }
    }
    return state;
}

void BM_DownloadPageProgressPublish(benchmark::State& bench) {
    DownloadManagerState state = libraryOfDownloads();
    DownloadPageModel page;
    page.applyState(state);
    const QString running = QStringLiteral("id-17-20");
    double fraction = 0.5;
    // Episode 20 of show 17, in list order.
    DownloadItem& record = state.downloads[size_t(17 * 40 + 19)];
    bool stored = false;
    for (auto _ : bench) {
        fraction = fraction >= 0.99 ? 0.5 : fraction + 0.001;
        state.progressMap[running] = fraction;
        if ((stored = !stored))
            record.progress = fraction;
        page.applyState(state);
    }
    bench.counters["groups"] = double(page.groups()->count());
}
BENCHMARK(BM_DownloadPageProgressPublish)->Unit(benchmark::kMillisecond);

void BM_DownloadPageStatusChange(benchmark::State& bench) {
    DownloadManagerState state = libraryOfDownloads();
    DownloadPageModel page;
    page.applyState(state);
    DownloadItem& record = state.downloads[size_t(17 * 40 + 19)];
    for (auto _ : bench) {
        record.status = record.status == DownloadStatus::downloading ? DownloadStatus::paused
                                                                     : DownloadStatus::downloading;
        page.applyState(state);
    }
}
BENCHMARK(BM_DownloadPageStatusChange)->Unit(benchmark::kMillisecond);

} // namespace

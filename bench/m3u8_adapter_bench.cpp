// Refreshing a big IPTV playlist through the adapter: read, charset decoding, content hash and,
// when the text changed, the parse, all off the UI thread. Input: a 100,000-channel list in GBK
// (about 10 MB) read from a local file. Goals: unchanged ≤ 60 ms, changed ≤ 400 ms.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "await_task.h"
#include "data/models/m3u8_config.h"
#include "data/models/media_source.h"
#include "domain/sources/m3u8/caching_m3u8_adapter.h"
#include "domain/sources/registry/source_registry.h"

namespace {

using namespace kestro;

// Times a playlist refresh for an unchanged list and for one that differs each time. Each
// benchmark writes a generated GBK list to a temporary file, points an adapter at it and awaits
// one untimed refresh, so that the timed ones have an earlier result to be compared with. Each
// timed refresh must report the expected outcome, or the benchmark ends in an error. The variant
// number changes only a path segment of the URLs, so two variants have the same channels and
// names.
QByteArray gbkPlaylist(int channels, int variant) {
    QString text = QStringLiteral("#EXTM3U\n");
    text.reserve(channels * 110);
    for (int i = 0; i < channels; ++i) {
        text += QStringLiteral("#EXTINF:-1 tvg-id=\"c%1\" group-title=\"%2\",%3 %1\n"
                               "http://s%4.example.tv/live/%5/%1.m3u8\n")
                    .arg(i)
                    .arg(i % 3 == 0 ? QString::fromUtf16(u"央视频道") : QStringLiteral("Sports"))
                    .arg(QString::fromUtf16(u"频道"))
                    .arg(i % 9)
                    .arg(variant);
    }
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

// The file is closed on return, so the next refresh reads the whole list. A short write aborts the
// run, since timings on a truncated list would mean nothing.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write the bench playlist");
}

void BM_RefreshUnchanged(benchmark::State& state) {
    // Declared before the adapter, so the folder is deleted only after the adapter is gone.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.m3u"));
    const QByteArray bytes = gbkPlaylist(100'000, 0);
    writeFile(path, bytes);
    M3u8Config config;
    config.playlistUrl = path;
    config.isLocal = true;
    CachingM3u8Adapter adapter(MediaSource::m3u8(config, QStringLiteral("Bench")));
    bench::await(adapter.refresh());
    for (auto _ : state) {
        const RefreshResult result = bench::await(adapter.refresh());
        if (result.outcome != RefreshOutcome::unchanged)
            state.SkipWithError("the list should be unchanged");
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
// The Time column is the one to hold against the goal: the CPU column counts this thread alone,
// not the work done off it.
BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMillisecond);

void BM_RefreshChanged(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.m3u"));
    const QByteArray lists[2] = {gbkPlaylist(100'000, 0), gbkPlaylist(100'000, 1)};
    writeFile(path, lists[0]);
    M3u8Config config;
    config.playlistUrl = path;
    config.isLocal = true;
    CachingM3u8Adapter adapter(MediaSource::m3u8(config, QStringLiteral("Bench")));
    bench::await(adapter.refresh());
    // The file already holds list 0, so the rounds write 1, 0, 1 and so on, and each differs from
    // the one before.
    int next = 1;
    for (auto _ : state) {
        // Keeps the writing of about 10 MB out of the measured time.
        state.PauseTiming();
        writeFile(path, lists[next]);
        next = 1 - next;
        state.ResumeTiming();
        const RefreshResult result = bench::await(adapter.refresh());
        if (result.outcome != RefreshOutcome::updated)
            state.SkipWithError("the list should have changed");
    }
    state.counters["MB"] = double(lists[0].size()) / 1e6;
    // Variants 0 and 1 are both one digit, so the two lists have equal sizes and the first stands
    // for both.
    state.SetBytesProcessed(state.iterations() * lists[0].size());
}
BENCHMARK(BM_RefreshChanged)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    kestro::SourceRegistry::instance().bootstrap();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

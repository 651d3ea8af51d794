// Channel keys, aggregation and the live open of a large IPTV list, on the 30,000-entry provider
// list of the parser bench. Goals, each printed at the end as a ratio of paired runs in this
// process: ChannelNameNormalizer::key over every name at most 6x QString::toUpper() of the same
// names; LiveChannelAggregator::aggregate at most 1.5x M3u8Parser::parse of the same text; a
// load from the adapter's memory copy to LiveOpenReady at most 1.3x the bare aggregate.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

#include "data/models/m3u8_config.h"
#include "domain/live/channel_name_normalizer.h"
#include "domain/live/live_channel_aggregator.h"
#include "domain/live/live_open_loader.h"
#include "domain/sources/m3u8/m3u8_parser.h"
#include "provider_playlist.h"
#include "support/run_task.h"
#include "support/scripted_m3u8_adapter.h"
#include "support/unscripted_sources.h"

namespace {

using namespace kestro;

// The text is made on the first call and kept. playlist() parses it once and names() copies the
// names from that parse, so the functions below all work on the same entries and a later call
// costs no more than a reference.
const QString& text() {
    static const QString made = bench::providerPlaylist(30'000);
    return made;
}

const M3u8Playlist& playlist() {
    static const M3u8Playlist parsed = M3u8Parser::parse(text());
    return parsed;
}

const QStringList& names() {
    static const QStringList all = [] {
        QStringList list;
        for (const M3u8Channel& channel : playlist().channels)
            list << channel.name;
        return list;
    }();
    return all;
}

// Takes a copy because sorting reorders it. With 15 values the answer is values[7]; with 4 it is
// the mean of values[1] and values[2]. It needs at least one value, since with none the index n /
// 2 - 1 would wrap around.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename F> double timedMs(F&& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Summing the sizes makes the result depend on each conversion. keyAll() has the same loop, so the
// two differ only in the call made per name.
qsizetype upperAll() {
    qsizetype total = 0;
    for (const QString& name : names())
        total += name.toUpper().size();
    return total;
}

qsizetype keyAll() {
    qsizetype total = 0;
    for (const QString& name : names())
        total += ChannelNameNormalizer::key(name).size();
    return total;
}

size_t aggregateAll() {
    return LiveChannelAggregator::aggregate(playlist().groups, playlist().channels).size();
}

// Parses afresh on each call instead of using playlist(), and the time includes destroying the
// parsed result.
size_t parseAll() {
    return size_t(M3u8Parser::parse(text()).channels.size());
}

// The loader over an adapter that holds the playlist in memory, as a second open finds it.
class MemoryLoad {
public:
    // The adapter's key in the map and the source's id must stay the same string, here "tv".
    MemoryLoad() {
        adapter_->currentPlaylist = playlist();
        manager_.adapters["tv"] = adapter_;
        manager_.answersAtOnce = true;
        M3u8Config config;
        config.playlistUrl = QStringLiteral("http://127.0.0.1:9/list.m3u");
        source_ = MediaSource::m3u8(config, QStringLiteral("TV"));
        source_.id = QStringLiteral("tv");
    }
    // Runs one load to its end with a fresh cancel token. Any result other than LiveOpenReady
    // counts as 0.
    size_t run() {
        const LiveOpenResult result = test::runTask(
            loader_.load(source_, std::make_shared<OpenCancelToken>(), {"IPTV", "Auto"}, {}));
        const auto* ready = std::get_if<LiveOpenReady>(&result);
        return ready ? ready->args.channelGroups->size() : 0;
    }

private:
    std::shared_ptr<test::ScriptedM3u8Adapter> adapter_ =
        std::make_shared<test::ScriptedM3u8Adapter>();
    test::AdapterMapSourceManager manager_;
    // The lambda captures `this`, so a MemoryLoad must stay where it was built; a copy's loader
    // would still reach into the first object. manager_ is declared before loader_ and so outlives
    // it.
    SourceLiveOpenLoader loader_{[this]() -> SourceManager& { return manager_; }};
    MediaSource source_;
};

void BM_ToUpper(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(upperAll());
    state.counters["names"] = double(names().size());
}
BENCHMARK(BM_ToUpper)->Unit(benchmark::kMillisecond);

void BM_Key(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(keyAll());
}
BENCHMARK(BM_Key)->Unit(benchmark::kMillisecond);

void BM_Parse(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(parseAll());
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_Aggregate(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(aggregateAll());
}
BENCHMARK(BM_Aggregate)->Unit(benchmark::kMillisecond);

void BM_LoadFromMemory(benchmark::State& state) {
    // Built outside the loop, so that the set-up is not timed and each pass loads from the same
    // adapter.
    MemoryLoad load;
    for (auto _ : state)
        benchmark::DoNotOptimize(load.run());
}
BENCHMARK(BM_LoadFromMemory)->Unit(benchmark::kMillisecond);

// Paired runs, alternating, so both sides see the same machine.
template <typename A, typename B> double pairedRatio(int rounds, A&& measured, B&& yardstick) {
    std::vector<double> a;
    std::vector<double> b;
    for (int i = 0; i < rounds; ++i) {
        b.push_back(timedMs([&] { benchmark::DoNotOptimize(yardstick()); }));
        a.push_back(timedMs([&] { benchmark::DoNotOptimize(measured()); }));
    }
    // Leaves the line open. pairedRatio() runs as an argument of goal(), so this half is printed
    // first and goal() ends the line.
    std::printf("  %.2f ms against %.2f ms", median(a), median(b));
    return median(a) / median(b);
}

// Compares the unrounded ratio, and equality counts as met: 1.504 against 1.5 prints as 1.50x, yet
// MISSED.
void goal(const char* what, double ratio, double limit) {
    std::printf(" -> %s: %.2fx (goal <= %.1fx) %s\n", what, ratio, limit,
                ratio <= limit ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Calling names() here also builds the text and the playlist before the paired runs, even if a
    // filter skipped the benchmarks.
    std::printf("Goals, medians of paired runs on %lld entries:\n",
                static_cast<long long>(names().size()));
    goal("key / toUpper", pairedRatio(15, keyAll, upperAll), 6.0);
    goal("aggregate / parse", pairedRatio(15, aggregateAll, parseAll), 1.5);
    MemoryLoad load;
    goal("load from memory / aggregate",
         pairedRatio(
             15, [&] { return load.run(); }, aggregateAll),
         1.3);
    // The exit code stays 0 when a goal is missed; the verdict is only in the printed lines.
    return 0;
}

// The failover controller's steady tick, as the live page calls it once a second: a 10-line
// channel whose line has 60 s of stall spans in its window (30 stalls of 0.4 s, not yet poor).
// Goal: at most 2 us per onTick and no allocation per steady tick.

#include <QStringList>
#include <benchmark/benchmark.h>
#include <chrono>

#include "allocation_counter.h"
#include "domain/live/failover/live_failover_controller.h"

namespace {

using namespace kestro;
using std::chrono::milliseconds;

void BM_OnTickWithSixtySecondsOfStalls(benchmark::State& state) {
    LiveDuration now{0};
    LineHealthRegistry registry([&now] { return now; });
    LiveFailoverController controller(registry.clock(), registry, [](const QString&) {});
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines
            << QStringLiteral("http://line%1.example.tv:8080/live/%1/index.m3u8?token=abc").arg(i);
    const LiveAttempt attempt = controller.beginTune(5, QStringLiteral("News"), 3, false,
                                                     std::nullopt, lines, LinePickVia::order);
    controller.attemptOpening(attempt.id);
    now += milliseconds(500);
    controller.onLevel(PlaybackLevel::moving);
    for (int i = 0; i < 30; ++i) {
        now += milliseconds(1'600);
        controller.onLevel(PlaybackLevel::stalled);
        now += milliseconds(400);
        controller.onTick(PlaybackLevel::moving, 100);
    }
    // The line turned stable on the way; these ticks are the steady state.
    for (int i = 0; i < 100; ++i)
        controller.onTick(PlaybackLevel::moving, 100);
    if (controller.hud().sample.events != 0 || controller.hud().phase != AttemptPhase::playing)
        state.SkipWithError("the set-up did not reach a steady, judged line");

    const long long before = allocations.load();
    for (auto _ : state) {
        LiveDecisions decisions = controller.onTick(PlaybackLevel::moving, 100);
        benchmark::DoNotOptimize(decisions);
    }
    state.counters["allocations_per_tick"] =
        double(allocations.load() - before) / double(state.iterations());
    state.counters["stall_spans"] = 30;
}
BENCHMARK(BM_OnTickWithSixtySecondsOfStalls);

} // namespace

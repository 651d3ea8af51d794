// The diagnostics sampler's cost: per frame and per comment paint (goal: at most 200 ns, no
// allocation), and per snapshot of full rings (goal: at most 50 us).
#include <benchmark/benchmark.h>
#include <memory>

#include "allocation_counter.h"
#include "domain/player/playback_diagnostics.h"

namespace {

using namespace kestro;

// A sampler fed by the benchmark instead of a window.
struct Fed {
    // Set when the sampler subscribes, then called by the benchmarks in the window's place.
    // Declared ahead of `diagnostics`, so it is built before the sampler and outlives it.
    kestro::FrameTimingListener listener;
    PlaybackDiagnostics diagnostics{[this](FrameTimingListener l) {
                                        listener = std::move(l);
                                        return std::make_unique<Subscription>();
                                    },
                                    [this] { return ++stamp; }};
    // Goes up by one per reading, so the sampler's clock costs no system call.
    qint64 stamp = 0;
};

void BM_SamplerPerFrame(benchmark::State& state) {
    Fed fed;
    fed.diagnostics.start();
    qint64 t = 0;
    // Read after start(), so that what setup allocates stays out of the figure.
    const long long before = allocations.load();
    for (auto _ : state) {
        // As t grows by 16,667, t % 3 runs 0, 2, 1: every third frame's second stamp equals its
        // first, the others' lies 1,200 later.
        fed.listener(FrameTiming{t, t + (t % 3 == 0 ? 0 : 1200), t + 1500, t + 4200});
        t += 16'667;
    }
    // An average over the run: even one allocation in all shows as a fraction above zero.
    state.counters["allocations_per_frame"] =
        double(allocations.load() - before) / double(state.iterations());
}
BENCHMARK(BM_SamplerPerFrame);

void BM_SamplerPerCommentPaint(benchmark::State& state) {
    Fed fed;
    fed.diagnostics.start();
    double clock = 0;
    const long long before = allocations.load();
    for (auto _ : state) {
        fed.diagnostics.recordDanmakuPaintTime(clock);
        clock += 0.016;
    }
    state.counters["allocations_per_paint"] =
        double(allocations.load() - before) / double(state.iterations());
}
BENCHMARK(BM_SamplerPerCommentPaint);

void BM_SnapshotOfFullRings(benchmark::State& state) {
    Fed fed;
    fed.diagnostics.start();
    // Both clocks run on across iterations, so a refill never steps back behind earlier entries.
    qint64 t = 0;
    double clock = 0;
    const long long before = allocations.load();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < PlaybackDiagnostics::kRingSize; ++i) {
            // Varied values, so the sorts have work to do.
            const qint64 jitter = (i * 7919) % 5000;
            // For i = 1 the jitter is 7919 % 5000 = 2919: the last stamp is t + 4919 and the next
            // paint comes 0.012919 later.
            fed.listener(FrameTiming{t, t + (i % 4 == 0 ? 0 : jitter), t, t + 2000 + jitter});
            fed.diagnostics.recordDanmakuPaintTime(clock);
            clock += 0.010 + double(jitter) / 1e6;
            t += 16'667;
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(fed.diagnostics.snapshot());
    }
    state.counters["allocations_per_snapshot"] =
        double(allocations.load() - before) / double(state.iterations());
}
BENCHMARK(BM_SnapshotOfFullRings);

} // namespace

// T1's per-poll and per-session costs. Goals: the degrader's observe at most 1 us;
// setSessionLive(false) until the preferences file holds the clean end at most 50 ms.

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

#include "await_task.h"
#include "core/preferences/preferences_store.h"
#include "domain/subtitle/texture_libass.h"
#include "domain/subtitle/texture_subtitle_degrade.h"

namespace {

using namespace std::chrono_literals;
using kestro::DegradeSample;

// A steady playback polled every 2 s, a few frames dropped now and then, never enough to step.
void BM_DegraderObserve(benchmark::State& state) {
    kestro::TextureSubtitleDegrader degrader;
    DegradeSample sample;
    sample.steady = true;
    sample.fps = 23.976;
    sample.hwdec = true;
    sample.dropCount = 0;
    sample.timing = kestro::RenderTiming{4000us, 9000us, 120, 0};
    for (auto _ : state) {
        sample.at += 2s;
        *sample.dropCount += sample.at.count() % 3;
        sample.timing->total += 48;
        benchmark::DoNotOptimize(degrader.observe(sample, true));
    }
    if (degrader.steps() != 0)
        state.SkipWithError("the ladder moved");
}
BENCHMARK(BM_DegraderObserve);

void BM_SessionLiveOffUntilTheFileHoldsIt(benchmark::State& state) {
    QTemporaryDir temp;
    const std::unique_ptr<kestro::PreferencesStore> prefs =
        kestro::bench::await(kestro::PreferencesStore::open(temp.filePath("prefs.json")));
    kestro::TextureLibassSwitch t1(kestro::SharedFuture<kestro::PreferencesStore*>::ready(prefs.get()),
                                   [] { return 41; });
    kestro::bench::await(t1.load().wait());
    for (auto _ : state) {
        state.PauseTiming();
        kestro::bench::await(t1.setSessionLive(true).wait());
        kestro::bench::await(prefs->settle());
        state.ResumeTiming();
        kestro::bench::await(t1.setSessionLive(false).wait());
        kestro::bench::await(prefs->settle());
    }
    if (prefs->getInt("texture_libass_active_since_ms") != 0)
        state.SkipWithError("the clean end is not stored");
}
BENCHMARK(BM_SessionLiveOffUntilTheFileHoldsIt)->Unit(benchmark::kMillisecond);

} // namespace

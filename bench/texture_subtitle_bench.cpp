// T1's per-poll, per-line and per-session costs. Goals: the degrader's observe at most 1 us;
// the coverage note of a CJK subtitle line at most 2 us; setSessionLive(false) until the
// preferences file holds the clean end at most 50 ms.

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

#include "await_task.h"
#include "core/preferences/preferences_store.h"
#include "core/storage/bundled_subtitle_fonts.h"
#include "domain/subtitle/subtitle_fonts.h"
#include "domain/subtitle/text_overlay_handover.h"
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

// What the session does with each subtitle line the engine shows: a two-line CJK subtitle,
// every character covered by the bundled default family, so each note checks them all.
void BM_NoteSubtitleTextCoverage(benchmark::State& state) {
    const std::optional<kestro::SubtitleFontSetup> setup =
        kestro::prepareSubtitleFontSetup(kestro::bundledSubtitleFontsDirectory());
    if (!setup) {
        state.SkipWithError("no bundled subtitle fonts");
        return;
    }
    QStringList lines;
    const QString base = QStringLiteral("我们今天晚上去看电影吧，好不好？\n那就七点钟在门口见面。");
    for (int i = 0; i < 1000; ++i)
        lines << base.mid(i % 7) + QString::number(i);
    kestro::UncoveredTextTracks uncovered;
    const std::optional<QString> language = QStringLiteral("zh");
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(uncovered.note(lines[static_cast<qsizetype>(i++ % 1000)],
                                                setup->defaultFamily, language, *setup,
                                                std::nullopt));
    }
    if (uncovered.contains(language, std::nullopt))
        state.SkipWithError("a covered line was noted");
}
BENCHMARK(BM_NoteSubtitleTextCoverage);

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

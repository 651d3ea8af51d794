// The player page's view-side work per event: a key through the key table, the position
// tick's texts and fractions, and a window resized 100 times with the texture canvas on.
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <vector>

#include "allocation_counter.h"
#include "presentation/pages/player/player_input_rules.h"
#include "presentation/pages/player/player_view_timers.h"

using namespace kestro;
using namespace std::chrono_literals;

namespace {

// K with the controls hidden: the path of "K to pause" up to the session call.
void BM_KeyTableK(benchmark::State& state) {
    const PlayerKeyContext context;
    const PlayerFocusMarker marker;
    const long long before = allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(routePlayerKey(context, marker, Qt::Key_K));
    state.counters["allocations"] = static_cast<double>(allocations.load() - before);
}
BENCHMARK(BM_KeyTableK);

// What a position tick recomputes: the played fraction and the position text.
void BM_PositionTick(benchmark::State& state) {
    std::chrono::milliseconds position = 1234567ms;
    const std::chrono::milliseconds duration = 3600000ms;
    const long long before = allocations.load();
    for (auto _ : state) {
        position += 250ms;
        benchmark::DoNotOptimize(static_cast<double>(position.count()) / duration.count());
        benchmark::DoNotOptimize(formatPlayerDuration(position));
    }
    state.counters["allocations/tick"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PositionTick);

// 100 resizes within the debounce, then the debounce fires: one canvas push.
void BM_HundredResizes(benchmark::State& state) {
    std::function<void()> debounced;
    const CancellableTimerStarter timers = [&](std::chrono::milliseconds,
                                               std::function<void()> fire) {
        debounced = std::move(fire);
        return std::make_shared<int>(0);
    };
    int pushes = 0;
    std::function<void()> afterFrame;
    for (auto _ : state) {
        TextureCanvasPusher pusher({[&](std::function<void()> run) { afterFrame = run; },
                                    [] { return true; }, [] { return false; },
                                    [&](const auto&) { ++pushes; }},
                                   timers);
        pusher.noteView(TextureCanvasBasis{QSizeF(1920, 1080)}, true);
        afterFrame();
        pushes = 0;
        for (int i = 0; i < 100; ++i)
            pusher.noteView(TextureCanvasBasis{QSizeF(1000 + i, 700)}, true);
        debounced();
        benchmark::DoNotOptimize(pushes);
    }
    state.counters["pushes"] = pushes;
}
BENCHMARK(BM_HundredResizes);

} // namespace

// The player page in the app's window over the real engine, playing a local clip.
// Goals: K reaches the engine's pause within 30 ms; from an open to its first frame the page
// adds at most 20 ms to the session's own open; 100 window resizes while it plays draw no frame
// longer than 16 ms.
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "await_task.h"
#include "domain/playback/player_media_item.h"
#include "domain/playback/run/player_page_rules.h"
#include "domain/player/player_notifier.h"
#include "domain/player/player_providers.h"
#include "engine_bench_main.h"
#include "player/native/native_player.h"
#include "player/velune.h"
#include "presentation/pages/player/player_page_controller.h"
#include "presentation/pages/player/player_page_view.h"
#include "support/app_view_fixture.h"
#include "support/clip_maker.h"
#include "support/video_plugin_registration.h"
#include "toolkit/frame_timings.h"
#include "toolkit/texture_item.h"
#include "ui_frames.h"

Q_IMPORT_QML_PLUGIN(KestroPlugin)

namespace {

using namespace kestro;
using bench::turnUntil;
using namespace std::chrono_literals;

void turnFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The app's window with the registry's session over the real engine and a 60 s local clip.
class Rig {
public:
    Rig() {
        auto session = std::make_shared<PlayerNotifier>(PlayerSessionSetup{});
        auto& native = static_cast<velune::NativePlayer&>(session->player().platform());
        bench::await(native.initialized().wait());
        bench::await(native.setProperty(QStringLiteral("ao"), QStringLiteral("null")));
        app.container().provide(playerProvider, session);
        notifier = session.get();
        url = QUrl::fromLocalFile(test::ClipMaker(app.temp().path())
                                      .make(test::ClipPlan{.duration = 60s},
                                            QStringLiteral("clip.mkv")))
                  .toString();
        app.window().requestActivate();
        turnUntil([&] { return app.window().isActive(); }, 5s);
    }
    ~Rig() {
        auto& native = static_cast<velune::NativePlayer&>(notifier->player().platform());
        const SharedFuture<void> gone = native.coreDestroyed();
        notifier->dispose();
        bench::await(gone.wait());
    }

    PlayerPageController* page() {
        QQuickItem* item = find(app.window().contentItem(), QStringLiteral("playerPage"));
        PlayerPageView* view = item ? item->findChild<PlayerPageView*>() : nullptr;
        return view ? view->controller() : nullptr;
    }
    // Pushes "/player" for the clip; answers once it has started, or nullptr.
    PlayerPageController* openPage() {
        app.router().goToPlayer(QVariant::fromValue(
            PlayerMediaItem(url, QStringLiteral("Clip"), std::nullopt, url)));
        // The window's items are searched until the page is found, not on every turn: that
        // walk is the bench's own work, which the session's rounds do not pay.
        QPointer<PlayerPageController> controller;
        const bool started = turnUntil([&] {
            if (!controller)
                controller = page();
            return controller && controller->openPhase() == PlayerOpenPhase::started;
        });
        return started ? controller.data() : nullptr;
    }
    // Leaves the page and waits until the session is free again and its decoder released.
    void closePage() {
        if (PlayerPageController* controller = page())
            QMetaObject::invokeMethod(controller, "closePlayer");
        turnUntil([&] { return page() == nullptr; });
        turnFor(1500ms);
    }
    bool started() const {
        const PlayerState& s = notifier->state();
        return isPlaybackStartSignal(s.duration, s.isBuffering, s.position);
    }
    void pressK() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier);
        QCoreApplication::sendEvent(&app.window(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_K, Qt::NoModifier);
        QCoreApplication::sendEvent(&app.window(), &release);
    }

    test::AppViewFixture app;
    PlayerNotifier* notifier = nullptr;
    QString url;

private:
    static QQuickItem* find(QQuickItem* from, const QString& name) {
        if (from->objectName() == name)
            return from;
        for (QQuickItem* child : from->childItems()) {
            if (QQuickItem* found = find(child, name))
                return found;
        }
        return nullptr;
    }
};

Rig* rig = nullptr;

// K with the page playing, until the session's state shows the engine's pause; the K that
// plays on again is not timed.
void BM_KToEnginePause(benchmark::State& state) {
    PlayerPageController* page = rig->openPage();
    if (!page) {
        state.SkipWithError("the page did not start");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        if (!turnUntil([&] { return rig->notifier->state().isPlaying; }, 5s)) {
            state.SkipWithError("the clip does not play");
            break;
        }
        QElapsedTimer timer;
        timer.start();
        rig->pressK();
        const bool paused = turnUntil([&] { return !rig->notifier->state().isPlaying; }, 5s);
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1e3);
        if (!paused) {
            state.SkipWithError("K did not pause");
            break;
        }
        times.push_back(ms);
        rig->pressK();
    }
    rig->closePage();
    state.counters["p50_ms"] = median(times);
    state.counters["max_ms"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    const double p50 = median(times);
    std::printf("K to pause: p50 %.2f ms, goal < 30 ms: %s\n", p50, p50 < 30 ? "met" : "MISSED");
}
BENCHMARK(BM_KToEnginePause)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// An open to its first frame (the engine's start signal: a position, or a duration without
// buffering) through the page, against the same open made on the session alone; rounds
// alternate. The page's share is the difference of the medians. The UI thread's CPU over each
// open is counted too, since on a shared machine the wall figures swing with the other
// processes; both sides include the wait's own turns of the event loop.
void BM_PageOpenOverhead(benchmark::State& state) {
    std::vector<double> bare;
    std::vector<double> paged;
    std::vector<double> bareCpu;
    std::vector<double> pagedCpu;
    for (auto _ : state) {
        const PlayerLease lease = rig->notifier->acquire();
        QElapsedTimer timer;
        timer.start();
        double cpuStart = bench::threadCpuMs();
        const PlayerOpenOutcome outcome = bench::await(rig->notifier->open(
            rig->url, lease, QStringLiteral("Clip"), PlaybackTlsPolicy::notApplicable));
        const bool started = outcome == PlayerOpenOutcome::opened &&
                             turnUntil([&] { return rig->started(); });
        bare.push_back(timer.nsecsElapsed() / 1e6);
        bareCpu.push_back(bench::threadCpuMs() - cpuStart);
        bench::await(rig->notifier->stop(lease));
        bench::await(rig->notifier->release(lease));
        turnFor(PlayerNotifier::kDecoderRelease + 100ms);
        if (!started) {
            state.SkipWithError("the session's open did not start");
            break;
        }

        timer.restart();
        cpuStart = bench::threadCpuMs();
        const bool pageStarted = rig->openPage() != nullptr;
        paged.push_back(timer.nsecsElapsed() / 1e6);
        pagedCpu.push_back(bench::threadCpuMs() - cpuStart);
        state.SetIterationTime(paged.back() / 1e3);
        rig->closePage();
        if (!pageStarted) {
            state.SkipWithError("the page did not start");
            break;
        }
    }
    const double overhead = median(paged) - median(bare);
    state.counters["session_p50_ms"] = median(bare);
    state.counters["page_p50_ms"] = median(paged);
    state.counters["overhead_ms"] = overhead;
    state.counters["session_ui_cpu_p50_ms"] = median(bareCpu);
    state.counters["page_ui_cpu_p50_ms"] = median(pagedCpu);
    std::printf("open to first frame: session %.1f ms, page %.1f ms, page overhead %.1f ms, goal "
                "< 20 ms: %s; UI thread CPU: session %.1f ms, page %.1f ms\n",
                median(bare), median(paged), overhead, overhead < 20 ? "met" : "MISSED",
                median(bareCpu), median(pagedCpu));
}
BENCHMARK(BM_PageOpenOverhead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The longest frames while the window is resized 100 times, one resize per turn of the event
// loop as a drag gives them, and then past the canvas debounce. The whole frame runs from its build
// to its end; its build (animations, polish, sync) is the page's and Qt Quick's own work, and its
// raster is the GL driver's, which with a software rasteriser dwarfs the rest.
struct ResizeFrames {
    double longestFrame = 0;
    double longestBuild = 0;
    double longestRaster = 0;
    int frames = 0;
};

ResizeFrames framesOverResizes(QQuickWindow& window, FrameTimingReporter& reporter) {
    const QSize original = window.size();
    ResizeFrames worst;
    const std::unique_ptr<Subscription> listening = reporter.listen([&](const FrameTiming& frame) {
        // The frame under way when the reporter came has no start.
        if (frame.buildStartUs == 0)
            return;
        worst.longestFrame = std::max(worst.longestFrame, (frame.rasterEndUs - frame.buildStartUs) / 1e3);
        worst.longestBuild = std::max(worst.longestBuild, (frame.buildEndUs - frame.buildStartUs) / 1e3);
        worst.longestRaster =
            std::max(worst.longestRaster, (frame.rasterEndUs - frame.rasterStartUs) / 1e3);
        ++worst.frames;
    });
    for (int i = 0; i < 100; ++i) {
        window.resize(1000 + 4 * i, 700 + 2 * i);
        QCoreApplication::processEvents();
    }
    turnFor(400ms);
    window.resize(original);
    turnFor(400ms);
    return worst;
}

// The same resizes over the playing page and over the window without it, rounds alternating.
void BM_HundredWindowResizes(benchmark::State& state) {
    QQuickWindow& window = rig->app.window();
    auto* reporter = new FrameTimingReporter(&window);
    std::vector<ResizeFrames> bare;
    std::vector<ResizeFrames> paged;
    for (auto _ : state) {
        bare.push_back(framesOverResizes(window, *reporter));
        if (!rig->openPage()) {
            state.SkipWithError("the page did not start");
            break;
        }
        QElapsedTimer timer;
        timer.start();
        paged.push_back(framesOverResizes(window, *reporter));
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        rig->closePage();
    }
    delete reporter;
    const auto worstOf = [](const std::vector<ResizeFrames>& rounds, double ResizeFrames::*field) {
        double worst = 0;
        for (const ResizeFrames& round : rounds)
            worst = std::max(worst, round.*field);
        return worst;
    };
    const auto medianOf = [](const std::vector<ResizeFrames>& rounds, double ResizeFrames::*field) {
        std::vector<double> values;
        for (const ResizeFrames& round : rounds)
            values.push_back(round.*field);
        return median(values);
    };
    const auto framesOf = [](const std::vector<ResizeFrames>& rounds) {
        int frames = 0;
        for (const ResizeFrames& round : rounds)
            frames += round.frames;
        return frames;
    };
    const double pageLongest = worstOf(paged, &ResizeFrames::longestFrame);
    state.counters["page_longest_frame_ms"] = pageLongest;
    state.counters["page_median_longest_ms"] = medianOf(paged, &ResizeFrames::longestFrame);
    state.counters["page_longest_build_ms"] = worstOf(paged, &ResizeFrames::longestBuild);
    state.counters["bare_longest_frame_ms"] = worstOf(bare, &ResizeFrames::longestFrame);
    std::printf("100 resizes: longest frame with the page playing %.1f ms (median of rounds %.1f, "
                "%d frames), without the page %.1f ms (median %.1f, %d frames); goal <= 16 ms: "
                "%s\n",
                pageLongest, medianOf(paged, &ResizeFrames::longestFrame), framesOf(paged),
                worstOf(bare, &ResizeFrames::longestFrame),
                medianOf(bare, &ResizeFrames::longestFrame), framesOf(bare),
                pageLongest <= 16 ? "met" : "MISSED");
    std::printf("  of which the longest build (UI thread and sync) %.1f ms with the page, %.1f ms "
                "without; the longest raster %.1f ms with the page, %.1f ms without\n",
                worstOf(paged, &ResizeFrames::longestBuild), worstOf(bare, &ResizeFrames::longestBuild),
                worstOf(paged, &ResizeFrames::longestRaster),
                worstOf(bare, &ResizeFrames::longestRaster));
}
BENCHMARK(BM_HundredWindowResizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return kestro::bench::runEngineBenchmarks(argc, argv, [] {
        velune::Velune::ensureInitialized();
        TextureItem::registerQmlType();
        test::registerVideoPluginOnce();
        Rig shared;
        rig = &shared;
        benchmark::RunSpecifiedBenchmarks();
        rig = nullptr;
    });
}

// The player's overlays and sheets:
// - composing the statistics overlay's model from one poll's engine answers (goal: at most
//   0.3 ms), and one whole poll over the property reader's worker with a scripted engine, as
//   p50 and p99 (goals while 1080p plays: 2 ms and 20 ms; the engine here answers at once);
// - rastering a two-line plain-text subtitle with its outline and shadows at device pixel
//   ratio 1 and 2 (goals: 3 ms and 8 ms), and the rasters a whole-pixel move costs (goal: 0);
// - opening the play queue sheet over 500 items with the current one placed and focused
//   (goal: 50 ms).

#include <QElapsedTimer>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

#include "await_task.h"
#include "core/localization/locale_settings.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "presentation/widgets/playback/playback_stats_overlay.h"
#include "presentation/widgets/playback/subtitle_raster.h"
#include "support/app_view_fixture.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "ui_frames.h"

// Times the player's overlay and sheet code at two depths. The statistics benchmarks share one
// table of scripted engine answers: the first folds it straight into a model, rows and layout, the
// second sends it through a reader and a whole overlay poll. The subtitle benchmarks call the
// rasteriser directly, then count rasters on an item in a live window. The queue benchmark fills
// the queue through the app container, opens the sheet through the router and stops its own clock
// once the row has focus and a frame has been waited for.
Q_IMPORT_QML_PLUGIN(KestroPlugin)

namespace {

using namespace kestro;

// Three values move with `poll`, so successive polls differ: poll 25 gives a video bitrate of
// 4325000, a cache speed of 600025 and 2 dropped frames, as the division drops the remainder. The
// whole table is rebuilt on each call, and that cost falls inside both statistics timings.
MpvPropertyTexts playingAnswers(int poll) {
    return {{"estimated-vf-fps", "23.976"},
            {"video-bitrate", QString::number(4'300'000 + poll * 1000)},
            {"audio-bitrate", "192000"},
            {"cache-speed", QString::number(600'000 + poll)},
            {"demuxer-cache-duration", "12.5"},
            {"hwdec-current", "vaapi"},
            {"frame-drop-count", QString::number(poll / 10)},
            {"decoder-frame-drop-count", "0"},
            {"current-vo", "libmpv"},
            {"dwidth", "1920"},
            {"dheight", "1080"},
            {"android-surface-size", ""},
            {"current-ao", "pulse"},
            {"audio-params/hr-channels", "5.1"},
            {"audio-out-params/hr-channels", "stereo"}};
}

void BM_StatsComposeModel(benchmark::State& state) {
    LocaleSettings::instance().setLocale(AppLocale::en);
    // One folder takes all the polls in sequence, starting from poll 1, as a running overlay would
    // feed it.
    StatsEngineFolder folder;
    int poll = 0;
    StatsModel model;
    // Resolution and codecs are set once; the loop refreshes only the three fields it copies out
    // of the folded answers.
    model.resolution = QStringLiteral("1920×1080");
    model.videoCodec = QStringLiteral("HEVC");
    model.audioCodec = QStringLiteral("EAC3");
    for (auto _ : state) {
        const QVariantMap engine = folder.fold(playingAnswers(++poll), 1.0);
        model.fps = engine.value(QStringLiteral("fps")).toString();
        model.vBitrate = engine.value(QStringLiteral("vBitrate")).toString();
        model.dropped = engine.value(QStringLiteral("dropped")).toString();
        const std::vector<StatsRow> rows = statsRowsOf(model);
        // The layout depends on the row count, so consuming it keeps the row building from being
        // optimised away too.
        benchmark::DoNotOptimize(statsLayoutFor(int(rows.size()), QSizeF(1920, 1080)));
    }
}
BENCHMARK(BM_StatsComposeModel)->Unit(benchmark::kMicrosecond);

class InstantEngine final : public MpvPropertyEngine {
public:
    // The counter advances per property read, not per poll, so the moving values change within one
    // poll: the 20th read sees 2 dropped frames. Each read builds all 15 answers to return one.
    std::optional<QString> read(const QString& name) override {
        return playingAnswers(++reads_).value(name);
    }
    void write(const QString&, const QString&) override {}
    void close() override {}

private:
    // A plain int, so reads must not overlap on different threads.
    int reads_ = 0;
};

void BM_StatsPollRoundTrip(benchmark::State& state) {
    PlaybackStatsOverlayModel overlay;
    PlaybackStatsSources sources;
    // Nothing is awaited in this coroutine, so its task is already finished when the call returns.
    sources.startReader = []() -> QCoro::Task<std::unique_ptr<MpvPropertyReader>> {
        co_return MpvPropertyReader::startWith(std::make_unique<InstantEngine>(), true);
    };
    sources.videoSize = [] { return std::optional(QSize(1920, 1080)); };
    // The poll timer never fires here: each iteration runs one poll itself.
    sources.timers = [](std::chrono::milliseconds, std::function<void()>) {
        // The callback is dropped and the int is only a dummy handle, so releasing it has nothing
        // to cancel.
        return std::shared_ptr<void>(std::make_shared<int>(0));
    };
    overlay.setSources(std::move(sources));
    overlay.start();
    // Waits for the reader and for any poll begun by start() to end, so that the first timed poll
    // does not overlap it.
    test::processEventsUntil([&] { return overlay.hasReader() && !overlay.isPolling(); });
    std::vector<double> times;
    for (auto _ : state) {
        // Percentiles need the time of each poll, which the library's own averaged timing does not
        // give.
        QElapsedTimer clock;
        clock.start();
        bench::await(overlay.poll());
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With the fixed 500 iterations these read sorted entries 250 and 495, leaving four slower
    // polls above p99. At least one sample is required, since size() - 1 wraps on an empty vector.
    state.counters["p50_ms"] = times[times.size() / 2];
    state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
}
BENCHMARK(BM_StatsPollRoundTrip)->Iterations(500)->Unit(benchmark::kMillisecond);

void BM_SubtitleRaster(benchmark::State& state) {
    // The benchmark argument is the device pixel ratio, so each ratio is reported as a separate
    // run.
    const double ratio = double(state.range(0));
    const SubtitleTextStyle style{.fontSize = 43.2, .strokeWidth = 2.6};
    const QString text = QStringLiteral("I'll be waiting for you at the station\nwhen the last train comes in.");
    for (auto _ : state)
        benchmark::DoNotOptimize(rasterizeSubtitle(text, style, 1700, ratio, QPointF(0.25, 0.5)));
}
BENCHMARK(BM_SubtitleRaster)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_SubtitleWholePixelMoves(benchmark::State& state) {
    QQuickWindow window;
    window.resize(1920, 1080);
    // Declared after the window, so it is destroyed before the content item it is parented to.
    SubtitleRasterText subtitle(window.contentItem());
    subtitle.setWidth(1700);
    subtitle.setFontSize(43.2);
    subtitle.setText(QStringLiteral("I'll be waiting for you at the station"));
    window.show();
    bench::waitForFrame(window);
    // Taken after the first frame; otherwise the initial raster would count as one caused by a
    // move.
    const int before = subtitle.rasterCount();
    int moves = 0;
    for (auto _ : state) {
        // Runs through 101 to 149, then 100, and round again: whole numbers only, and each differs
        // from the last, so every iteration really moves the item.
        subtitle.setY(100 + (++moves % 50));
        bench::waitForFrame(window);
    }
    // A total over all iterations, not a rate per move. The reported time includes waiting for
    // frames, so this counter is the result to read.
    state.counters["rerasters"] = subtitle.rasterCount() - before;
}
BENCHMARK(BM_SubtitleWholePixelMoves)->Iterations(60)->Unit(benchmark::kMillisecond);

// The benchmark calls open() by name, so a rename here must be made there as well. The sheet's
// select action does nothing.
const QByteArray kQueuePage = R"(
import QtQuick
import Kestro
FocusScope {
    objectName: "page"
    function open() { Router.openModal("PlayQueueSheet", { "selectAction": (index) => {} }) }
}
)";

void BM_QueueSheetOpen500(benchmark::State& state) {
    LocaleSettings::instance().setLocale(AppLocale::en);
    test::AppViewFixture app;
    std::shared_ptr<AppDatabase> db =
        AppDatabase::openFile(app.temp().filePath(QStringLiteral("kestro.db")));
    // The database is provided before the queue provider is first read below, so anything built by
    // that read finds this file in the fixture's temporary folder.
    app.container().provide(databaseProvider, db);
    std::vector<PlayerMediaItem> items;
    for (int i = 1; i <= 500; ++i)
        items.emplace_back(QStringLiteral("file:///queue/%1.mkv").arg(i),
                           QStringLiteral("Episode %1").arg(i), QStringLiteral("local"),
                           QStringLiteral("/queue/%1.mkv").arg(i));
    // The index given here must agree with the row name the loop looks for, playQueueRow400.
    app.container().read(playQueueProvider).setQueue(items, 400);
    QQuickItem* page = app.showPage(kQueuePage);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QMetaObject::invokeMethod(page, "open");
        // The row may not exist yet while the sheet is loading, hence the null check before asking
        // for focus.
        const bool placed = test::processEventsUntil([&] {
            QQuickItem* row = test::findVisualItem(app.root(), QStringLiteral("playQueueRow400"));
            return row && row->hasActiveFocus();
        });
        bench::waitForFrame(app.window());
        // Manual time is given in seconds. It covers the open call, the focus and the frame, and
        // leaves out closing the sheet.
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (!placed) {
            state.SkipWithError("the current row never took the focus");
            break;
        }
        state.PauseTiming();
        // The sheet must be gone before the next iteration, or the next open would start on top of
        // a modal instead of the page.
        app.router().removeRoute(app.router().currentRoute());
        test::processEventsUntil([&] { return !app.router().currentRoute()->isModal(); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QueueSheetOpen500)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

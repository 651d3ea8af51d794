// The playback diagnostics sampler: its rings, windows and rates on a scripted clock, and the
// frame timings of a real window under the threaded render loop.
#include <gtest/gtest.h>

#include <QColor>
#include <QQuickItem>
#include <QThread>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <functional>
#include <atomic>
#include <memory>
#include <numeric>
#include <vector>

#include "domain/player/playback_diagnostics.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "toolkit/frame_timings.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;

TEST(SampleSummaryTest, Table) {
    struct Case {
        std::vector<double> samples;
        SampleSummary summary;
    };
    for (const Case& c : std::vector<Case>{
             {{}, {}},
             {{5}, {5, 0, 5, 5}},
             // With 10 samples p50 is the 6th smallest, p95 the 10th.
             {{7, 3, 10, 1, 9, 2, 8, 4, 6, 5}, {5.5, std::sqrt(55.0 / 6.0), 6, 10}},
             {{2, 4}, {3, std::sqrt(2.0), 4, 4}},
         }) {
        const SampleSummary summary = summariseSamples(c.samples);
        EXPECT_DOUBLE_EQ(summary.mean, c.summary.mean);
        EXPECT_DOUBLE_EQ(summary.stdDev, c.summary.stdDev);
        EXPECT_EQ(summary.p50, c.summary.p50);
        EXPECT_EQ(summary.p95, c.summary.p95);
    }
    const std::vector<double> sorted{1, 2, 3};
    EXPECT_EQ(percentileOfSorted(sorted, 1.0), 3); // clamped to the last
    EXPECT_EQ(percentileOfSorted(sorted, 0.0), 1);
    EXPECT_EQ(percentileOfSorted({}, 0.5), 0);
}

class PlaybackDiagnosticsTest : public ::testing::Test {
protected:
    // A frame of this build and raster time, in milliseconds; a build of 0 has no build work.
    void frame(double buildMs, double rasterMs) {
        ASSERT_TRUE(listener);
        const qint64 start = clock.monotonic().count();
        listener(FrameTiming{start, start + qint64(buildMs * 1000), start + 5000,
                             start + 5000 + qint64(rasterMs * 1000)});
    }
    // One comment paint inside its own frame, `wallMs` after the previous one.
    void paint(double clockSeconds, int wallMs) {
        clock.advance(std::chrono::milliseconds(wallMs));
        stamp = clock.monotonic().count();
        diagnostics->recordDanmakuPaintTime(clockSeconds);
    }

    test::ScriptedClock clock;
    FrameTimingListener listener;
    int subscribed = 0;
    qint64 stamp = 0;
    ScopedInstance<PlaybackDiagnostics> diagnostics{PlaybackDiagnostics{
        [this](FrameTimingListener l) {
            listener = std::move(l);
            ++subscribed;
            return std::make_unique<Subscription>([this] {
                listener = {};
                --subscribed;
            });
        },
        [this] { return stamp; }}};
};

TEST_F(PlaybackDiagnosticsTest, StoppedItSamplesNothingAndSnapshotsZero) {
    diagnostics->recordDanmakuPaintTime(1.0);
    diagnostics->recordPositionReport(true);
    diagnostics->recordFrame({0, 1000, 1000, 2000});
    const DiagnosticsSnapshot snapshot = diagnostics->snapshot();
    EXPECT_EQ(snapshot, DiagnosticsSnapshot{});
    EXPECT_FALSE(snapshot.isDanmakuUndersampled());
    EXPECT_EQ(subscribed, 0);
}

TEST_F(PlaybackDiagnosticsTest, FrameRatesUseTheWindowWithAHalfSecondFloor) {
    diagnostics->start();
    for (int i = 0; i < 12; ++i)
        frame(2, 3);
    for (int i = 0; i < 6; ++i)
        diagnostics->recordPositionReport(i % 2 == 0);
    clock.advance(200ms);
    DiagnosticsSnapshot snapshot = diagnostics->snapshot();
    EXPECT_DOUBLE_EQ(snapshot.windowSeconds, 0.2);
    EXPECT_DOUBLE_EQ(snapshot.frameRateHz, 24);
    EXPECT_DOUBLE_EQ(snapshot.positionReportRateHz, 12);
    EXPECT_DOUBLE_EQ(snapshot.positionPublishRateHz, 6);
    EXPECT_DOUBLE_EQ(snapshot.buildP50Ms, 2);
    EXPECT_DOUBLE_EQ(snapshot.rasterP95Ms, 3);
    EXPECT_EQ(snapshot.buildFrames, 12);

    // The snapshot began a new window with fresh counts.
    for (int i = 0; i < 30; ++i)
        frame(1, 1);
    clock.advance(2s);
    snapshot = diagnostics->snapshot();
    EXPECT_DOUBLE_EQ(snapshot.windowSeconds, 2);
    EXPECT_DOUBLE_EQ(snapshot.frameRateHz, 15);
    EXPECT_EQ(snapshot.positionReportRateHz, 0);
}

TEST_F(PlaybackDiagnosticsTest, RingsKeepTheLatest240FramesAndSplitFramesByBuildWork) {
    diagnostics->start();
    for (int i = 0; i < 60; ++i)
        frame(100, 100);
    for (int i = 0; i < 240; ++i)
        frame(i % 2 == 0 ? 0 : 4, i % 2 == 0 ? 1 : 8);
    clock.advance(10s);
    const DiagnosticsSnapshot snapshot = diagnostics->snapshot();
    EXPECT_DOUBLE_EQ(snapshot.frameRateHz, 30); // all 300 frames count
    EXPECT_EQ(snapshot.buildP95Ms, 4);          // the first 60 were overwritten
    EXPECT_EQ(snapshot.rasterP95Ms, 8);
    EXPECT_EQ(snapshot.rasterP50Ms, 8);
    EXPECT_EQ(snapshot.buildP50Ms, 4);
    EXPECT_DOUBLE_EQ(snapshot.buildStdDevMs, std::sqrt(4.0 * 240 / 239));
    EXPECT_EQ(snapshot.textureFrames, 120);
    EXPECT_EQ(snapshot.textureRasterP95Ms, 1);
    EXPECT_EQ(snapshot.buildFrames, 180);
    // The build-raster ring holds 60 frames of 100 ms and 120 of 8 ms.
    EXPECT_EQ(snapshot.buildRasterP50Ms, 8);
    EXPECT_EQ(snapshot.buildRasterP95Ms, 100);
}

TEST_F(PlaybackDiagnosticsTest, CommentIntervalsRejectsAndDiscontinuities) {
    diagnostics->start();
    paint(10.000, 40);
    paint(10.040, 40);
    paint(10.080, 40);
    DiagnosticsSnapshot snapshot = diagnostics->snapshot();
    EXPECT_EQ(snapshot.danmakuPaints, 3);
    EXPECT_EQ(snapshot.danmakuSamples, 2);
    EXPECT_NEAR(snapshot.danmakuIntervalMeanMs, 40, 1e-9);
    EXPECT_TRUE(snapshot.isDanmakuUndersampled()); // 25 per second

    // A second call in the same frame is no paint; with the scheduler idle (0) every call is.
    diagnostics->recordDanmakuPaintTime(10.090);
    stamp = 0;
    diagnostics->recordDanmakuPaintTime(10.100);
    diagnostics->recordDanmakuPaintTime(10.110);
    snapshot = diagnostics->snapshot();
    EXPECT_EQ(snapshot.danmakuPaints, 2);
    EXPECT_EQ(snapshot.danmakuSamples, 2); // the chain went on across the windows
    EXPECT_EQ(snapshot.danmakuRejects, 0);

    struct Case {
        const char* name;
        double clock;
        int wallMs;
        bool rejected;
    };
    diagnostics->markDanmakuDiscontinuity();
    paint(20.0, 16);
    for (const Case& c : std::vector<Case>{{"stands still", 20.0, 16, true},
                                           {"goes back", 19.9, 16, true},
                                           {"wall gap above 1 s", 21.0, 1001, true},
                                           {"wall gap of exactly 1 s", 22.0, 1000, false},
                                           {"ordinary", 22.016, 16, false}}) {
        SCOPED_TRACE(c.name);
        paint(c.clock, c.wallMs);
        snapshot = diagnostics->snapshot();
        EXPECT_EQ(snapshot.danmakuRejects, c.rejected ? 1 : 0);
        EXPECT_EQ(snapshot.danmakuSamples, c.rejected ? 0 : 1);
    }
    // After a discontinuity the next paint starts a chain: no sample, no reject.
    diagnostics->markDanmakuDiscontinuity();
    paint(50.0, 16);
    snapshot = diagnostics->snapshot();
    EXPECT_EQ(snapshot.danmakuPaints, 1);
    EXPECT_EQ(snapshot.danmakuSamples, 0);
    EXPECT_EQ(snapshot.danmakuRejects, 0);
    EXPECT_FALSE(snapshot.isDanmakuUndersampled());
}

TEST_F(PlaybackDiagnosticsTest, OnlyTheLatestStartersTokenStops) {
    const auto first = diagnostics->start();
    frame(1, 1);
    const auto second = diagnostics->start();
    EXPECT_NE(first, second);
    EXPECT_EQ(subscribed, 1);
    diagnostics->stop(first);
    EXPECT_TRUE(diagnostics->running());
    frame(1, 1);
    clock.advance(1s);
    EXPECT_EQ(diagnostics->snapshot().frameRateHz, 2); // the second start reset nothing

    diagnostics->stop(second);
    EXPECT_FALSE(diagnostics->running());
    EXPECT_EQ(subscribed, 0);
    EXPECT_EQ(diagnostics->snapshot(), DiagnosticsSnapshot{});

    // A fresh start begins with empty counts and a fresh comment chain.
    diagnostics->start();
    paint(1.0, 16);
    clock.advance(1s);
    const DiagnosticsSnapshot snapshot = diagnostics->snapshot();
    EXPECT_EQ(snapshot.frameRateHz, 0);
    EXPECT_EQ(snapshot.danmakuPaints, 1);
    EXPECT_EQ(snapshot.danmakuSamples, 0);
}

// The app window's frames, measured through the process's frame timings.
class FrameTimingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.loadSource(R"(
            import QtQuick
            Rectangle {
                color: "black"
                Rectangle {
                    objectName: "spinner"
                    width: 200; height: 200; color: "orange"
                    RotationAnimation on rotation {
                        objectName: "spin"
                        from: 0; to: 360; duration: 1000; loops: Animation.Infinite
                    }
                }
            })");
        ASSERT_TRUE(fixture.show());
        counting = FrameTimings::instance().listen([this](const FrameTiming&) { ++delivered; });
        ASSERT_TRUE(counting);
    }
    // Runs the loop until `frames` more frames were drawn and reported.
    void drawFrames(int frames) {
        const int target = delivered + frames;
        fixture.window().update();
        ASSERT_TRUE(test::processEventsUntil([&] { return delivered >= target; }));
    }

    test::QmlWindowFixture fixture;
    ScopedInstance<FrameTimings> timings{FrameTimings{&fixture.window()}};
    ScopedInstance<PlaybackDiagnostics> diagnostics{PlaybackDiagnostics{}};
    int delivered = 0;
    std::unique_ptr<Subscription> counting;
};

TEST_F(FrameTimingsWindowTest, AShownWindowReportsBuildAndRasterFigures) {
    const auto token = diagnostics->start();
    drawFrames(20);
    const DiagnosticsSnapshot snapshot = diagnostics->snapshot();
    EXPECT_GT(snapshot.frameRateHz, 0);
    EXPECT_GE(snapshot.buildFrames, 15);
    EXPECT_GT(snapshot.rasterP50Ms, 0);
    EXPECT_GT(snapshot.buildP95Ms, 0);
    EXPECT_GE(snapshot.rasterP95Ms, snapshot.rasterP50Ms);
    EXPECT_GE(snapshot.buildP95Ms, snapshot.buildP50Ms);
    diagnostics->stop(token);
}

TEST_F(FrameTimingsWindowTest, ARenderThreadUpdateDrawsOneFrameWithoutBuildWork) {
    // Only the frames the test asks for from here on.
    QObject* spin = fixture.root()->findChild<QObject*>(QStringLiteral("spin"));
    ASSERT_TRUE(spin);
    spin->setProperty("running", false);
    drawFrames(1);

    QQuickWindow* window = &fixture.window();
    // Shared with the render thread's hooks, which may run until the window is gone. The update
    // is asked for at the end of the frame that synced the change below, not of one still on its
    // way from before: a change the GUI thread made since would turn that frame into a sync.
    struct Hook {
        std::atomic<bool> wanted{false};
        std::atomic<bool> armed{false};
        std::atomic<bool> inRenderThread{false};
    };
    auto hook = std::make_shared<Hook>();
    const QMetaObject::Connection syncing = QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window,
        [hook] {
            if (hook->wanted.exchange(false))
                hook->armed = true;
        },
        Qt::DirectConnection);
    const QMetaObject::Connection ending = QObject::connect(
        window, &QQuickWindow::afterFrameEnd, window,
        [hook, window] {
            if (hook->armed.exchange(false)) {
                hook->inRenderThread = QThread::currentThread() != window->thread();
                window->update();
            }
        },
        Qt::DirectConnection);

    const auto token = diagnostics->start();
    QQuickItem* spinner = test::findVisualItem(fixture.root(), QStringLiteral("spinner"));
    ASSERT_TRUE(spinner);
    // A snapshot starts the next window, so the frames are summed over the snapshots taken.
    int textureFrames = 0;
    int buildFrames = 0;
    const auto countFrames = [&] {
        const DiagnosticsSnapshot snapshot = diagnostics->snapshot();
        textureFrames += snapshot.textureFrames;
        buildFrames += snapshot.buildFrames;
    };
    hook->wanted = true;
    spinner->setProperty("color", QColor(Qt::green)); // a frame that syncs
    ASSERT_TRUE(test::processEventsUntil([&] {
        countFrames();
        return textureFrames > 0;
    })) << "no frame without build work";
    QObject::disconnect(syncing);
    QObject::disconnect(ending);
    ASSERT_TRUE(hook->inRenderThread) << "the render loop is not threaded";
    drawFrames(1);
    countFrames();
    EXPECT_EQ(textureFrames, 1) << "the update drew one frame";
    EXPECT_GE(buildFrames, 2);
    diagnostics->stop(token);
}

TEST_F(FrameTimingsWindowTest, TheFrameStampMarksTheFrameBeingBuilt) {
    QQuickWindow* window = &fixture.window();
    std::vector<qint64> stamps;
    struct Syncs {
        std::atomic<int> seen{0};
        std::atomic<int> stamped{0};
    };
    auto syncs = std::make_shared<Syncs>();
    const auto token = diagnostics->start();
    const QMetaObject::Connection animating = QObject::connect(
        window, &QQuickWindow::afterAnimating, window, [&] {
        stamps.push_back(FrameTimings::instance().frameStamp());
        // The comment layer laying out twice in one frame paints once.
        diagnostics->recordDanmakuPaintTime(double(stamps.size()));
        diagnostics->recordDanmakuPaintTime(double(stamps.size()) + 0.5);
    });
    // Connected after the reporter's own hook, so it sees the stamp the sync left.
    const QMetaObject::Connection synchronizing = QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window,
        [syncs] {
            ++syncs->seen;
            if (FrameTimings::instance().frameStamp() != 0)
                ++syncs->stamped;
        },
        Qt::DirectConnection);
    drawFrames(10);
    QObject::disconnect(animating);
    QObject::disconnect(synchronizing);
    ASSERT_GE(stamps.size(), 5u);
    EXPECT_TRUE(std::all_of(stamps.begin(), stamps.end(), [](qint64 stamp) { return stamp > 0; }));
    EXPECT_TRUE(std::adjacent_find(stamps.begin(), stamps.end(), std::greater_equal<>()) ==
                stamps.end())
        << "one stamp per frame";
    EXPECT_GT(syncs->seen.load(), 0);
    EXPECT_EQ(syncs->stamped.load(), 0);
    EXPECT_EQ(diagnostics->snapshot().danmakuPaints, int(stamps.size()));
    diagnostics->stop(token);
}

} // namespace
} // namespace kestro

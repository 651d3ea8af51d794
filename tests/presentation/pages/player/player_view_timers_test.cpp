/*
 * Drives the control-hiding, tap and canvas-push logic on a scripted clock that the tests move by
 * hand. Each object under test gets a timer starter from the scripted timers, and the fixtures add
 * callbacks that read or fill their own members. A test alternates calls on the object with
 * advance() and then checks the object's state or what the callbacks collected. The canvas tests
 * move a second queue by hand as well, the after-frame callbacks, which run only in endFrame().
 */
#include <gtest/gtest.h>
#include <vector>

#include "presentation/pages/player/player_view_timers.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"

using namespace kestro;
using namespace kestro::test;
using namespace std::chrono_literals;

namespace {

struct PlayerControlsVisibilityTest : ::testing::Test {
    ScriptedClock clock;
    ScriptedTimers timers{clock};
    bool playing = true;
    bool held = false;
    int changes = 0;
    // The callbacks read the members when they are called, so a test pauses or holds by plain
    // assignment. Members are built in declaration order, so the timers must stay above this one.
    PlayerControlsVisibility visibility{{[this] { return playing; }, [this] { return held; },
                                         [this] { ++changes; }},
                                        timers.starter()};
};

} // namespace

TEST_F(PlayerControlsVisibilityTest, ControlsHideThreeSecondsAfterTheLastInputOnlyWhilePlaying) {
    visibility.showControlsBriefly();
    timers.advance(2s);
    // This restarts the wait at 2 s: at 4 s the first three seconds are over and the controls are
    // still up, and they hide at 5 s.
    visibility.startHideControlsTimer();
    timers.advance(2s);
    EXPECT_TRUE(visibility.controlsVisible());
    timers.advance(1s);
    EXPECT_FALSE(visibility.controlsVisible());

    playing = false;
    visibility.showControlsBriefly();
    timers.advance(10s);
    EXPECT_TRUE(visibility.controlsVisible()) << "paused: the controls stay up";

    playing = true;
    held = true;
    visibility.startHideControlsTimer();
    timers.advance(3s);
    EXPECT_TRUE(visibility.controlsVisible()) << "exit confirmation or drag holds them";
}

TEST_F(PlayerControlsVisibilityTest, TheLoneSeekBarLingersThreeSecondsAfterTheLastSeek) {
    visibility.setControlsVisible(false);
    visibility.showSeekBarBriefly();
    EXPECT_TRUE(visibility.seekBarVisible());
    timers.advance(2s);
    // The second seek moves the end from 3 s to 5 s, so the bar is still there at 4 s.
    visibility.showSeekBarBriefly();
    timers.advance(2s);
    EXPECT_TRUE(visibility.seekBarVisible());
    timers.advance(1s);
    EXPECT_FALSE(visibility.seekBarVisible());

    // With the controls up the full controls already show the bar.
    visibility.showControlsBriefly();
    visibility.showSeekBarBriefly();
    EXPECT_FALSE(visibility.seekBarVisible());

    // Showing the controls replaces a lone bar in one change.
    visibility.setControlsVisible(false);
    visibility.showSeekBarBriefly();
    const int before = changes;
    visibility.showControlsBriefly();
    EXPECT_EQ(changes, before + 1);
    EXPECT_TRUE(visibility.controlsVisible());
    EXPECT_FALSE(visibility.seekBarVisible());
}

TEST(PlayerTapWaitTest, ASingleTapActsAfterTheIntervalAndADoubleTapCancelsIt) {
    ScriptedClock clock;
    ScriptedTimers timers{clock};
    PlayerTapWait wait{timers.starter()};
    int singles = 0;
    EXPECT_FALSE(wait.tap([&] { ++singles; }));
    // 399 ms and then 1 ms pin the interval to exactly 400 ms.
    timers.advance(399ms);
    EXPECT_EQ(singles, 0);
    timers.advance(1ms);
    EXPECT_EQ(singles, 1);

    EXPECT_FALSE(wait.tap([&] { ++singles; }));
    timers.advance(200ms);
    // True tells the caller that this tap completed a pair. Neither tap's action runs afterwards,
    // so singles stays at 1.
    EXPECT_TRUE(wait.tap([&] { ++singles; }));
    timers.advance(1s);
    EXPECT_EQ(singles, 1);
}

namespace {

struct TextureCanvasPusherTest : ::testing::Test {
    ScriptedClock clock;
    ScriptedTimers timers{clock};
    std::vector<std::function<void()>> frame;
    bool mayPush = true;
    bool closing = false;
    std::vector<std::optional<CanvasPixels>> pushes;
    TextureCanvasPusher pusher{{[this](std::function<void()> run) { frame.push_back(run); },
                                [this] { return mayPush; }, [this] { return closing; },
                                [this](const auto& canvas) { pushes.push_back(canvas); }},
                               timers.starter()};

    void endFrame() {
        // Moved out before the loop because a callback may queue another one, and growing the
        // vector being walked would invalidate its iterators. Such a callback waits for the next
        // endFrame().
        auto callbacks = std::move(frame);
        frame.clear();
        for (auto& callback : callbacks)
            callback();
    }
    static std::optional<TextureCanvasBasis> basis(double w, double h) {
        return TextureCanvasBasis{QSizeF(w, h)};
    }
};

} // namespace

TEST_F(TextureCanvasPusherTest, TurningOnPushesAfterTheFrameAndAResizeStormPushesOnceWithTheLastSize) {
    pusher.noteView(basis(5120, 2880), true);
    EXPECT_TRUE(pushes.empty());
    endFrame();
    ASSERT_EQ(pushes.size(), 1u);
    // 5120x2880 is scaled by 0.75 on both sides, so the shape is kept.
    EXPECT_EQ(pushes[0], (CanvasPixels{3840, 2160}));

    // A hundred widths, 1000 to 1099, come 10 ms apart. None is followed by enough quiet to be
    // pushed, and 200 ms after the last only 1099 goes out.
    for (int i = 0; i < 100; ++i) {
        pusher.noteView(basis(1000 + i, 700), true);
        timers.advance(10ms);
        endFrame();
    }
    EXPECT_EQ(pushes.size(), 1u);
    timers.advance(200ms);
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[1], (CanvasPixels{1099, 700}));

    // Off: pushed after the frame, without the debounce.
    pusher.noteView(basis(1099, 700), false);
    endFrame();
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(pushes[2], std::nullopt);
}

TEST_F(TextureCanvasPusherTest, NothingIsPushedWhileClosingOrWithoutTheLeaseUntilAFlush) {
    closing = true;
    pusher.noteView(basis(1920, 1080), true);
    endFrame();
    timers.advance(1s);
    EXPECT_TRUE(pushes.empty());

    closing = false;
    mayPush = false;
    pusher.noteView(basis(1280, 720), true);
    endFrame();
    EXPECT_TRUE(pushes.empty());
    EXPECT_EQ(pusher.layoutPixels(), (CanvasPixels{1280, 720}));

    // The first-frame set-up flushes what was noted meanwhile.
    mayPush = true;
    pusher.flush();
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0], (CanvasPixels{1280, 720}));
    // With nothing new noted, a second flush pushes nothing.
    pusher.flush();
    EXPECT_EQ(pushes.size(), 1u);
}

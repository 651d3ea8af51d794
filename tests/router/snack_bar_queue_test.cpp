/*
 * Checks the order and timing of SnackBarQueue without a window, on scripted time. Tests step to
 * one millisecond before a bar's end and then onto it, so a bar that leaves early or late fails.
 */
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "router/app_router.h"
#include "router/snack_bar_queue.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"

using namespace kestro;
using namespace std::chrono_literals;

namespace {

// Each member uses the one before it, so the declaration order matters.
class SnackBarQueueTest : public ::testing::Test {
protected:
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    SnackBarQueue queue{timers.starter()};
};

TEST_F(SnackBarQueueTest, ShowsOneBarAtATimeEachForItsOwnDuration) {
    QSignalSpy changed(&queue, &SnackBarQueue::currentChanged);
    queue.show({.text = "first", .durationMs = 1000});
    queue.show({.text = "second", .durationMs = 3000, .tone = SnackBarTone::error});
    ASSERT_TRUE(queue.isShowing());
    EXPECT_EQ(queue.current().text, "first");
    // Counts only the bars behind the current one; queueing the second must not signal a change
    // either.
    EXPECT_EQ(queue.waiting(), 1);
    EXPECT_EQ(changed.size(), 1);

    timers.advance(999ms);
    EXPECT_EQ(queue.current().text, "first");
    timers.advance(1ms);
    EXPECT_EQ(queue.current(), (SnackBarRequest{.text = "second", .durationMs = 3000, .tone = SnackBarTone::error}));
    EXPECT_EQ(changed.size(), 2);

    // The second bar's 3000 ms count from when it came up at 1000 ms, so it ends at 4000 ms.
    timers.advance(2999ms);
    EXPECT_TRUE(queue.isShowing());
    timers.advance(1ms);
    EXPECT_FALSE(queue.isShowing());
    EXPECT_EQ(queue.current(), SnackBarRequest{});
    // One signal each for the first bar, the second bar and the return to none.
    EXPECT_EQ(changed.size(), 3);
    EXPECT_EQ(timers.pending(), 0);
}

TEST_F(SnackBarQueueTest, HidingEarlyBringsUpTheNextAndCancelsTheOldDuration) {
    queue.show({.text = "first", .durationMs = 1000});
    queue.show({.text = "second", .durationMs = 1000});
    // The second bar now runs from 600 to 1600 ms, across the first one's old end at 1000 ms.
    timers.advance(600ms);
    queue.hideCurrent();
    EXPECT_EQ(queue.current().text, "second");
    // The first bar's duration no longer counts: the second stays its full second.
    timers.advance(999ms);
    EXPECT_EQ(queue.current().text, "second");
    timers.advance(1ms);
    EXPECT_FALSE(queue.isShowing());

    // Nothing up: hiding changes nothing.
    QSignalSpy changed(&queue, &SnackBarQueue::currentChanged);
    queue.hideCurrent();
    EXPECT_EQ(changed.size(), 0);
}

TEST(SnackBarQueueOfRouter, TheRouterRunsItsQueueOnTheTimersItWasGiven) {
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    AppRouter router(nullptr, nullptr, timers.starter());
    router.snackBars().show({.text = "saved"});
    // Exactly one timer, of the default duration: building the router must start none.
    EXPECT_EQ(timers.started, std::vector{std::chrono::milliseconds(4000)});
    timers.advance(4s);
    EXPECT_FALSE(router.snackBars().isShowing());
}

} // namespace

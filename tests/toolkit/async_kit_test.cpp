// The async kit on scripted timers: time limits, delays and signal waits fire only when the test
// moves the clock; named pools and runOn; the scripted timers' own order.
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "toolkit/async/after_next_frame.h"
#include "toolkit/async/await_signal.h"
#include "toolkit/async/delay.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/async/thread_pools.h"
#include "toolkit/async/with_timeout.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::startTask;

QCoro::Task<int> valueOnceOpen(SharedFuture<void> gate) {
    co_await gate;
    co_return 1;
}

class AsyncKitTest : public ::testing::Test {
protected:
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
};

TEST_F(AsyncKitTest, ScriptedTimersFireInDeadlineOrderWithinOneStep) {
    std::vector<int> fired;
    CancellableTimerStarter start = timers.starter();
    std::vector<std::shared_ptr<void>> held;
    held.push_back(start(300ms, [&] { fired.push_back(300); }));
    held.push_back(start(100ms, [&] {
        fired.push_back(100);
        // Started by a fire: due at 150 ms, inside the same step.
        held.push_back(start(50ms, [&] { fired.push_back(150); }));
    }));
    std::shared_ptr<void> cancelled = start(200ms, [&] { fired.push_back(200); });
    held.push_back(start(400ms, [&] { fired.push_back(400); }));
    cancelled.reset();
    const auto startedAt = clock.monotonic();

    timers.advance(299ms);
    EXPECT_EQ(fired, (std::vector<int>{100, 150}));
    timers.advance(1ms);
    EXPECT_EQ(fired, (std::vector<int>{100, 150, 300}));
    EXPECT_EQ(clock.monotonic() - startedAt, 300ms);
    EXPECT_EQ(timers.pending(), 1);
    EXPECT_EQ(timers.started,
              (std::vector<std::chrono::milliseconds>{300ms, 100ms, 200ms, 400ms, 50ms}));
}

TEST_F(AsyncKitTest, WithTimeoutFailsOnceTheLimitPassesAndLeavesNoTimerAfterAnAnswer) {
    SharedFuture<void>::Promise gate;
    const auto late = startTask(withTimeout(valueOnceOpen(gate.future()), 2s, timers.starter()));
    timers.advance(1999ms);
    test::processEventsFor(5ms);
    EXPECT_FALSE(late.isFinished());
    timers.advance(1ms);
    EXPECT_THROW(runTask(late.wait()), TimeoutError);
    gate.complete();

    SharedFuture<void>::Promise open;
    const auto quick = startTask(withTimeout(valueOnceOpen(open.future()), 2s, timers.starter()));
    open.complete();
    EXPECT_EQ(runTask(quick.wait()), 1);
    EXPECT_EQ(timers.pending(), 0) << "an answered call still holds its deadline";
}

TEST_F(AsyncKitTest, DelayEndsWhenTheClockPassesIt) {
    const auto waited = startTask(delay(500ms, timers.starter()));
    test::processEventsFor(5ms);
    EXPECT_FALSE(waited.isFinished());
    timers.advance(500ms);
    runTask(waited.wait());
}

TEST_F(AsyncKitTest, AwaitSignalOrTimeoutTellsTheSignalFromTheLimitAndAGoneSender) {
    QObject sender; // objectNameChanged stands for any signal
    const auto emitted =
        startTask(awaitSignalOrTimeout(&sender, &QObject::objectNameChanged, 1s, timers.starter()));
    sender.setObjectName(QStringLiteral("renamed"));
    EXPECT_TRUE(runTask(emitted.wait()));

    const auto silent =
        startTask(awaitSignalOrTimeout(&sender, &QObject::objectNameChanged, 1s, timers.starter()));
    timers.advance(1s);
    EXPECT_FALSE(runTask(silent.wait()));

    auto gone = std::make_unique<QObject>();
    const auto destroyed = startTask(
        awaitSignalOrTimeout(gone.get(), &QObject::objectNameChanged, 1s, timers.starter()));
    gone.reset();
    EXPECT_FALSE(runTask(destroyed.wait()));
    EXPECT_EQ(timers.pending(), 0);
}

TEST_F(AsyncKitTest, AfterNextFrameWaitsForADrawnFrameAndAtMostItsLimit) {
    test::QmlWindowFixture shown(QSize(100, 100));
    ASSERT_TRUE(shown.loadSource("import QtQuick\nRectangle { color: \"red\" }"));
    ASSERT_TRUE(shown.show());
    const int before = shown.framesSwapped();
    // The helper asks for the frame itself: nothing else changes in the window.
    EXPECT_TRUE(runTask(afterNextFrame(&shown.window(), 1s, timers.starter())));
    EXPECT_GT(shown.framesSwapped(), before);

    // A window that is not shown never draws: the limit ends the wait.
    QQuickWindow hidden;
    const auto waiting = startTask(afterNextFrame(&hidden, 1s, timers.starter()));
    test::processEventsFor(20ms);
    EXPECT_FALSE(waiting.isFinished());
    timers.advance(1s);
    EXPECT_FALSE(runTask(waiting.wait()));

    EXPECT_FALSE(runTask(afterNextFrame(nullptr, 1s, timers.starter())));
    EXPECT_EQ(timers.pending(), 0);
}

TEST_F(AsyncKitTest, AwaitOrTimeoutAnswersTheFirstEnding) {
    SharedFuture<int>::Promise answered;
    const auto first = startTask(awaitOrTimeout(
        answered, 1s, [] { return -1; }, timers.starter()));
    answered.complete(7);
    EXPECT_EQ(runTask(first.wait()), 7);

    int timeouts = 0;
    SharedFuture<int>::Promise silent;
    const auto limited = startTask(awaitOrTimeout(
        silent, 1s,
        [&] {
            ++timeouts;
            return -1;
        },
        timers.starter()));
    timers.advance(1s);
    EXPECT_EQ(runTask(limited.wait()), -1);
    silent.complete(8); // too late: the first outcome stays
    EXPECT_EQ(runTask(silent.future().wait()), -1);
    EXPECT_EQ(timeouts, 1);
}

TEST(ThreadPoolsTest, OnePoolPerNameListedForDiagnostics) {
    QThreadPool& first = threadPool(QStringLiteral("AsyncKitTest pool"), 2);
    EXPECT_EQ(&threadPool(QStringLiteral("AsyncKitTest pool"), 2), &first);
    EXPECT_EQ(first.maxThreadCount(), 2);
    EXPECT_EQ(first.objectName(), QStringLiteral("AsyncKitTest pool"));
    EXPECT_NE(&threadPool(QStringLiteral("AsyncKitTest other"), 1), &first);
    EXPECT_TRUE(threadPoolNames().contains(QStringLiteral("AsyncKitTest pool (max 2)")));
    EXPECT_TRUE(threadPoolNames().contains(QStringLiteral("AsyncKitTest other (max 1)")));
}

TEST(RunOnTest, RunsOnThePoolAndPassesTheOutcomeBack) {
    QThreadPool& pool = threadPool(QStringLiteral("AsyncKitTest runOn"), 1);
    QThread* const caller = QThread::currentThread();
    EXPECT_NE(runTask(runOn(pool, [] { return QThread::currentThread(); })), caller);
    EXPECT_EQ(runTask(runOn(pool, [] { return 6 * 7; })), 42);
    EXPECT_THROW(runTask(runOn(pool, []() -> int { throw std::out_of_range("off the end"); })),
                 std::out_of_range)
        << "the work's own failure type reaches the caller";
}

} // namespace
} // namespace kestro

/*
 * Checks the helpers that let a plain test run a coroutine by turning the event loop, covering a
 * returned value, a rethrown failure and a wait that runs out of time.
 */
#include <QTimer>
#include <gtest/gtest.h>

#include "support/run_task.h"
#include "toolkit/async/shared_future.h"

using namespace kestro;
using namespace kestro::test;
using namespace std::chrono_literals;

namespace {

// The coroutine may resume after runTask has given up, so the flag behind the reference must
// outlive it. The gate is taken by value and lives in the coroutine's own frame.
QCoro::Task<int> waitFor(SharedFuture<int> gate, bool& finished) {
    const int value = co_await gate.wait();
    finished = true;
    co_return value;
}

TEST(RunTaskTest, AnswersValuesRethrowsFailuresAndGivesUpAfterItsTimeout) {
    EXPECT_EQ(runTask(SharedFuture<int>::ready(4).wait()), 4);

    SharedFuture<int>::Promise failing;
    failing.fail(std::make_exception_ptr(std::logic_error("broken")));
    EXPECT_THROW(runTask(failing.future().wait()), std::logic_error);
    // Awaits the same failed future a second time, so the first rethrow must not use up the stored
    // exception.
    EXPECT_NE(runTaskFailure(failing.future().wait()), nullptr);
    EXPECT_EQ(runTaskFailure(SharedFuture<int>::ready(1).wait()), nullptr);

    // A task that never ends fails the wait instead of hanging the test...
    SharedFuture<int>::Promise gate;
    bool finished = false;
    EXPECT_THROW(runTask(waitFor(gate.future(), finished), 20ms), TaskTimeoutError);
    // ...and may still finish afterwards without harm.
    gate.complete(1);
    EXPECT_TRUE(processEventsUntil([&] { return finished; }));
}

TEST(RunTaskTest, ProcessEventsUntilAnswersWhetherThePredicateCameTrue) {
    bool fired = false;
    QTimer::singleShot(10ms, [&] { fired = true; });
    EXPECT_TRUE(processEventsUntil([&] { return fired; }));
    EXPECT_FALSE(processEventsUntil([] { return false; }, 20ms));
}

} // namespace

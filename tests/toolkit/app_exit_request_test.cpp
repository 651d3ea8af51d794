// The exit request: every way out waits for the registered work, each within its bound, then
// the final step, then quits with the exit code.
#include <gtest/gtest.h>

#include <QStringList>
#include <optional>

#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "toolkit/app_exit_request.h"
#include "toolkit/async/delay.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;

class AppExitRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        setFailureReporter([this](FailureLevel, const QString& tag, const QString& error) {
            reported << tag + QStringLiteral(" | ") + error;
        });
    }
    void TearDown() override { setFailureReporter({}); }

    // A handler that ends `after` from its start, or never.
    AppExitRequest::Step handler(QString name, std::optional<std::chrono::milliseconds> after) {
        return [this, name, after]() -> QCoro::Task<> {
            steps << name + QStringLiteral(" began");
            if (!after) {
                QCoro::Task<> endless = delay(24h, timers.starter());
                co_await std::move(endless);
            }
            QCoro::Task<> waiting = delay(*after, timers.starter());
            co_await std::move(waiting);
            steps << name + QStringLiteral(" ended");
        };
    }

    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    QStringList steps;
    QStringList reported;
    std::optional<int> quitWith;
    ScopedInstance<AppExitRequest> exit{
        AppExitRequest{timers.starter(), [this](int code) { quitWith = code; }}};
};

TEST_F(AppExitRequestTest, HandlersRunSideBySideWithinTheirBoundsThenTheFinalStepThenTheQuit) {
    const auto quick = exit->addHandler("quick", 1s, handler("quick", 200ms));
    const auto stuck = exit->addHandler("stuck", 1s, handler("stuck", std::nullopt));
    const auto failing = exit->addHandler("failing", 1s, []() -> QCoro::Task<> {
        throw KestroError(QStringLiteral("broken"));
        co_return;
    });
    exit->setFinalStep(2s, handler("settle", 100ms));

    const SharedFuture<void> exiting = exit->request();
    EXPECT_EQ(steps, (QStringList{"quick began", "stuck began"}));
    // A second request joins the first.
    exit->request();
    EXPECT_EQ(steps.size(), 2);
    timers.advance(200ms);
    test::processEventsUntil([&] { return steps.last() == u"quick ended"; });
    EXPECT_EQ(steps.last(), "quick ended");
    EXPECT_FALSE(quitWith.has_value());
    // The stuck one's bound lets the exit go on, one second after the request.
    timers.advance(799ms);
    test::processEventsUntil([&] { return steps.contains("settle began"); }, 50ms);
    EXPECT_FALSE(steps.contains("settle began"));
    timers.advance(1ms);
    test::processEventsUntil([&] { return steps.contains("settle began"); });
    EXPECT_FALSE(quitWith.has_value());
    timers.advance(100ms);
    test::processEventsUntil([&] { return quitWith.has_value(); });
    EXPECT_EQ(quitWith, 0);
    EXPECT_TRUE(reported.filter("exit: failing | broken").size() == 1) << reported.join("\n").toStdString();
    EXPECT_EQ(reported.filter("exit: stuck").size(), 1);
}

TEST_F(AppExitRequestTest, ARemovedHandlerIsNotWaitedForAndTheExitCodeIsKept) {
    auto gone = exit->addHandler("gone", 1s, handler("gone", 10ms));
    gone.reset();
    exit->setExitCode(1);
    exit->request();
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(quitWith, 1);
    EXPECT_TRUE(exit->requested());
}

} // namespace
} // namespace kestro

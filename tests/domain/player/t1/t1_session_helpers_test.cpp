// The session's T1 helpers: the serial worker that moves text subtitles between mpv and the
// overlay, and the lifecycle observer over the app state, the main window and the exit request.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include "domain/player/t1_lifecycle_observer.h"
#include "domain/player/text_subtitle_ownership.h"
#include "support/app_log_tail.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "toolkit/app_exit_request.h"
#include "toolkit/kestro_error.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;

// The members' order matters: ownership comes last, so the flags, counters and timers its
// callbacks use are built before it and outlive it. Tests steer the worker through wanted,
// hideTaken and hideThrows and read the effects from the counters and reports.
class TextSubtitleOwnershipTest : public ::testing::Test {
protected:
    TextSubtitleOwnershipTest()
        : ownership({[this] { return wanted; },
                     [this]() -> QCoro::Task<bool> {
                         // Counted before the throw, so a failed attempt shows up in hides as
                         // well. The exception leaves through the task and reaches the worker when
                         // it awaits the hide.
                         ++hides;
                         if (hideThrows)
                             throw KestroError(QStringLiteral("engine gone"));
                         co_return hideTaken;
                     },
                     [this]() -> QCoro::Task<> {
                         ++restores;
                         co_return;
                     },
                     [this] { reports.push_back(ownership.applied()); }},
                    timers.starter()) {}

    // The first turn lets the worker get as far as its settle timer, since advancing the scripted
    // clock before that timer exists would not fire it. The last turn runs what the timer resumed.
    void settle() {
        QCoreApplication::processEvents();
        timers.advance(TextSubtitleOwnership::kSettleDelay);
        QCoreApplication::processEvents();
    }

    test::AppLogTail log;
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    bool wanted = false;
    bool hideTaken = true;
    bool hideThrows = false;
    int hides = 0;
    int restores = 0;
    std::vector<bool> reports;
    TextSubtitleOwnership ownership;
};

TEST_F(TextSubtitleOwnershipTest, MpvTakesOverAtOnceAndHandsBackAfterHidingAndSettling) {
    test::runTask(ownership.sync().wait());
    EXPECT_TRUE(reports.empty()) << "nothing changed";

    wanted = true;
    test::runTask(ownership.sync().wait());
    EXPECT_TRUE(ownership.applied());
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_EQ(hides, 0) << "taking over writes no visibility";

    wanted = false;
    // Keeps the future instead of running it to the end: the hand-back cannot finish until the
    // scripted clock moves, so waiting here would stall.
    const SharedFuture<void> handing = ownership.sync();
    QCoreApplication::processEvents();
    EXPECT_EQ(hides, 1);
    EXPECT_TRUE(ownership.applied()) << "mpv keeps it while the hide settles";
    // A sync meanwhile joins the same worker: no second hide.
    (void)ownership.sync();
    QCoreApplication::processEvents();
    EXPECT_EQ(hides, 1);
    settle();
    test::runTask(handing.wait());
    EXPECT_FALSE(ownership.applied());
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
    EXPECT_EQ(hides, 1);
}

TEST_F(TextSubtitleOwnershipTest, ACanvasBackWithinTheSettleKeepsMpvAndRestoresVisibility) {
    wanted = true;
    test::runTask(ownership.sync().wait());
    wanted = false;
    const SharedFuture<void> handing = ownership.sync();
    QCoreApplication::processEvents();
    // The wish flips after the hide was taken but before the delay is over. The worker looks at it
    // again after settling, so it undoes the hide with one restore, and applied() never changes,
    // which is why reports still holds the single true.
    wanted = true;
    settle();
    test::runTask(handing.wait());
    EXPECT_TRUE(ownership.applied());
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(reports, std::vector<bool>{true});
}

TEST_F(TextSubtitleOwnershipTest, ARefusedOrFailedHideLeavesMpvInCharge) {
    wanted = true;
    test::runTask(ownership.sync().wait());
    wanted = false;
    hideTaken = false;
    // Finishes without the clock being advanced: a refused hide goes round the settle delay.
    test::runTask(ownership.sync().wait());
    EXPECT_TRUE(ownership.applied());
    hideThrows = true;
    test::runTask(ownership.sync().wait());
    EXPECT_TRUE(ownership.applied());
    // Both attempts end in this line, the refusal and the throw, hence two. The throw adds one
    // line of its own with the error's text.
    EXPECT_EQ(log.lines("mpv did not take sub-visibility=no: it keeps the text subtitles until "
                        "the next hand-over")
                  .size(),
              2);
    EXPECT_EQ(log.lines("hiding mpv subtitles threw: engine gone").size(), 1);

    hideThrows = false;
    hideTaken = true;
    // The earlier failures leave no lasting state behind. Another sync with the same wish tries
    // the hide again and this time has to settle.
    const SharedFuture<void> handing = ownership.sync();
    settle();
    test::runTask(handing.wait());
    EXPECT_FALSE(ownership.applied()) << "the next hand-over goes through";
}

TEST(T1LifecycleObserverTest, HidingOrMinimisingTheMainWindowEndsTheForegroundUntilShown) {
    QWindow window;
    window.resize(320, 240);
    window.show();
    // Exposure arrives through the event loop, so the test waits for it in order to start from a
    // window that is really on screen.
    ASSERT_TRUE(test::processEventsUntil([&] { return window.isExposed(); }));
    AppExitRequest exits({}, [](int) {});
    std::vector<bool> changes;
    T1LifecycleObserver observer([&](bool active) { changes.push_back(active); },
                                 []() -> QCoro::Task<> { co_return; }, exits, &window);
    // The starting state is only readable here; changes stays empty until the first switch, which
    // the waits on its size below rely on.
    EXPECT_TRUE(observer.active());

    window.hide();
    ASSERT_TRUE(test::processEventsUntil([&] { return !changes.empty(); }));
    EXPECT_FALSE(observer.active());
    window.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return changes.size() == 2; }));
    EXPECT_TRUE(observer.active());
    // Minimising counts like hiding: the third change is false although the window was not hidden.
    window.showMinimized();
    ASSERT_TRUE(test::processEventsUntil([&] { return changes.size() == 3; }));
    EXPECT_EQ(changes, (std::vector<bool>{false, true, false}));
}

TEST(T1LifecycleObserverTest, AnExitWaitsForTheSessionEndAtMostOneSecond) {
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    std::vector<int> quits;
    AppExitRequest exits(timers.starter(), [&](int code) { quits.push_back(code); });
    // Left open until the quit has been seen, so the time limit alone can let the exit through.
    SharedFuture<void>::Promise sessionEnd;
    int asked = 0;
    T1LifecycleObserver observer([](bool) {},
                                 [&]() -> QCoro::Task<> {
                                     ++asked;
                                     const SharedFuture<void> ending = sessionEnd.future();
                                     co_await ending;
                                 },
                                 exits);
    const SharedFuture<void> exiting = exits.request();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    // One millisecond short of the limit nothing may quit; the next one makes 1000 ms and releases
    // the exit with code 0.
    timers.advance(999ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(quits.empty());
    timers.advance(1ms);
    EXPECT_TRUE(test::processEventsUntil([&] { return !quits.empty(); }));
    EXPECT_EQ(quits, std::vector<int>{0});
    // Lets the session-end coroutine, still parked on this promise, run out before the locals it
    // refers to go away.
    sessionEnd.complete();
}

} // namespace
} // namespace kestro

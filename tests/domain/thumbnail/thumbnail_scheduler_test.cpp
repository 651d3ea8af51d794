// The scheduler over scripted workers: order, slots, the gate's preemption, wedges, ends in a
// row and the engine-ready wait, all on scripted timers.
#include <gtest/gtest.h>

#include <map>

#include "domain/thumbnail/thumbnail_run_gate.h"
#include "domain/thumbnail/thumbnail_scheduler.h"
#include "support/run_task.h"
#include "support/scripted_timers.h"
#include "toolkit/async/shared_future.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;

// A worker whose answers the test gives, job by job.
class ScriptedWorker : public ThumbnailWorker {
public:
    // Records the job, then waits on a promise filed under its id until the test calls answer() or
    // die(). A closed worker replies cancelled at once and records nothing, so runs holds only
    // jobs that really started.
    QCoro::Task<ThumbnailMessage> run(std::int64_t id, ThumbnailMessage job) override {
        if (closed_)
            co_return statusOnlyResultMap(GrabStatus::cancelled);
        runs.push_back({id, job});
        SharedFuture<ThumbnailMessage>::Promise promise;
        pending[id] = promise;
        const SharedFuture<ThumbnailMessage> answer = promise.future();
        co_return co_await answer;
    }
    // Only notes the request. The job stays open until the test answers it, which lets a test look
    // at the time between asking for a cancel and getting the reply.
    void cancel(std::int64_t id) override { cancels.push_back(id); }
    QCoro::Task<> shutdown() override {
        closed_ = true;
        ++shutdowns;
        co_return;
    }
    void abandon() override {
        closed_ = true;
        abandoned = true;
    }
    bool closed() const override { return closed_; }
    bool ended() const override { return ended_; }

    void answer(std::int64_t id, GrabStatus status) {
        pending.at(id).complete(statusOnlyResultMap(status));
    }
    // The flags are set before the promises complete, so code that resumes on an answer already
    // sees the worker as ended.
    void die() {
        ended_ = closed_ = true;
        for (auto& [id, promise] : pending)
            promise.complete(statusOnlyResultMap(GrabStatus::workerWedged));
    }

    std::vector<std::pair<std::int64_t, ThumbnailMessage>> runs;
    // Open answers by job id. answer() uses at(), so an id that was never run throws instead of
    // being passed over.
    std::map<std::int64_t, SharedFuture<ThumbnailMessage>::Promise> pending;
    std::vector<std::int64_t> cancels;
    int shutdowns = 0;
    bool abandoned = false;

private:
    bool closed_ = false;
    bool ended_ = false;
};

class ThumbnailSchedulerTest : public ::testing::Test {
protected:
    ThumbnailSchedulerTest() {
        makeScheduler();
    }
    // By default the engine is ready at once. A test may call this again to replace the scheduler
    // with one that waits on something else.
    void makeScheduler(ThumbnailScheduler::EngineReady ready = []() -> QCoro::Task<> { co_return; }) {
        scheduler_ = std::make_unique<ThumbnailScheduler>(
            [this]() -> QCoro::Task<std::shared_ptr<ThumbnailWorker>> {
                auto worker = std::make_shared<ScriptedWorker>();
                // The test keeps a share of each worker, so its records can still be read after
                // the scheduler has let it go.
                workers_.push_back(worker);
                co_return worker;
            },
            gate_, std::move(ready), timers_.starter());
    }
    // The key doubles as the job's url, which is how urlOf() tells later which submission a worker
    // received.
    SharedFuture<ThumbnailMessage> submit(const QString& key, bool urgent = false) {
        return test::startTask(scheduler_->submit(key, ThumbnailMessage{{"url", key.toStdString()}}, urgent));
    }
    static GrabStatus statusOf(const SharedFuture<ThumbnailMessage>& f) {
        return MpvThumbnailJobResult::fromMap(test::outcomeOf(f)).grab.status;
    }
    static std::string urlOf(const std::pair<std::int64_t, ThumbnailMessage>& run) {
        return run.second["url"].get<std::string>();
    }
    // Runs the event loop for a few real milliseconds so that resumed coroutines can go on.
    // Scripted time does not move here, only in timers_.advance().
    void settle() { test::processEventsFor(5ms); }

    // The order of the members matters: timers_ refers to clock_, and scheduler_ is declared last
    // so that it is destroyed first, while the gate and timers it was given still exist.
    test::ScriptedClock clock_;
    test::ScriptedTimers timers_{clock_};
    ThumbnailRunGate gate_;
    std::vector<std::shared_ptr<ScriptedWorker>> workers_;
    std::unique_ptr<ThumbnailScheduler> scheduler_;
};

TEST_F(ThumbnailSchedulerTest, ThreeJobsSpawnTwoWorkersAndTheThirdTakesTheFirstFreeSlot) {
    auto a = submit("a");
    auto b = submit("b");
    auto c = submit("c");
    settle();
    // Two is the limit on workers, so c waits in the queue even though the gate is open.
    ASSERT_EQ(workers_.size(), 2u);
    EXPECT_EQ(urlOf(workers_[0]->runs[0]), "a");
    EXPECT_EQ(urlOf(workers_[1]->runs[0]), "b");
    workers_[1]->answer(workers_[1]->runs[0].first, GrabStatus::ok);
    settle();
    EXPECT_EQ(statusOf(b), GrabStatus::ok);
    ASSERT_EQ(workers_[1]->runs.size(), 2u);
    EXPECT_EQ(urlOf(workers_[1]->runs[1]), "c");
    EXPECT_EQ(workers_.size(), 2u);
}

TEST_F(ThumbnailSchedulerTest, StillsGoToTheHeadNewestFirst) {
    auto a = submit("a");
    auto b = submit("b");
    settle();
    // Both workers are busy, so these four only queue. Each urgent job goes in at the head, which
    // gives s2, s1, t1, t2.
    auto t1 = submit("t1");
    auto t2 = submit("t2");
    auto s1 = submit("s1", true);
    auto s2 = submit("s2", true);
    // The workers are freed one at a time, with a settle between, so that it is certain which of
    // them takes which job.
    workers_[0]->answer(workers_[0]->runs[0].first, GrabStatus::ok);
    settle();
    workers_[1]->answer(workers_[1]->runs[0].first, GrabStatus::ok);
    settle();
    EXPECT_EQ(urlOf(workers_[0]->runs[1]), "s2");
    EXPECT_EQ(urlOf(workers_[1]->runs[1]), "s1");
}

TEST_F(ThumbnailSchedulerTest, ClosingTheGatePreemptsAndRequeuesUnderANewSerial) {
    auto a = submit("a");
    settle();
    const std::int64_t first = workers_[0]->runs[0].first;
    gate_.setPlaybackActive(true);
    // Checked without settling first: closing the gate sends the cancel within the call itself.
    EXPECT_EQ(workers_[0]->cancels, std::vector<std::int64_t>{first});
    workers_[0]->answer(first, GrabStatus::cancelled);
    settle();
    // A cancelled answer caused by the gate is not handed to the submitter. The job returns to the
    // queue and its future stays open.
    EXPECT_FALSE(a.isFinished());
    EXPECT_EQ(scheduler_->queueLength(), 1u);
    gate_.setPlaybackActive(false);
    settle();
    ASSERT_EQ(workers_[0]->runs.size(), 2u);
    // The higher serial keeps the second run of the same job apart from the first.
    EXPECT_GT(workers_[0]->runs[1].first, first);
    workers_[0]->answer(workers_[0]->runs[1].first, GrabStatus::ok);
    settle();
    EXPECT_EQ(statusOf(a), GrabStatus::ok);
}

TEST_F(ThumbnailSchedulerTest, WedgedWorkersAreAbandonedAndTheSecondDisablesThePath) {
    auto a = submit("a");
    auto b = submit("b");
    auto c = submit("c");
    auto d = submit("d");
    settle();
    // Both running jobs began at the same scripted moment, so this one step takes both past their
    // time limit.
    timers_.advance(50s);
    settle();
    EXPECT_EQ(statusOf(a), GrabStatus::workerWedged);
    EXPECT_EQ(statusOf(b), GrabStatus::workerWedged); // both slots went silent at once
    EXPECT_TRUE(workers_[0]->abandoned && workers_[1]->abandoned);
    // The first wedge handed c to a new worker; the second turned the path off, so d, still
    // queued, gets no engine.
    EXPECT_EQ(statusOf(d), GrabStatus::engineUnavailable);
    EXPECT_TRUE(scheduler_->disabled());
    // Once the path is off, a new submission is answered straight away instead of being queued for
    // an engine that won't come.
    auto late = submit("late");
    settle();
    EXPECT_EQ(statusOf(late), GrabStatus::engineUnavailable);
    // A late answer from an abandoned worker changes nothing.
    workers_[0]->answer(workers_[0]->runs[0].first, GrabStatus::ok);
    settle();
    EXPECT_EQ(statusOf(a), GrabStatus::workerWedged);
}

TEST_F(ThumbnailSchedulerTest, OneWedgeHandsTheQueueToANewWorker) {
    auto a = submit("a");
    settle();
    auto b = submit("b");
    settle();
    // The worker that answers b has nothing more to do, so its 30 s idle time runs out within the
    // 50 s step below, while a's worker is still silent.
    workers_[1]->answer(workers_[1]->runs[0].first, GrabStatus::ok);
    settle();
    timers_.advance(50s);
    settle();
    EXPECT_EQ(statusOf(a), GrabStatus::workerWedged);
    EXPECT_FALSE(scheduler_->disabled());
    EXPECT_EQ(workers_[1]->shutdowns, 1) << "b's worker idled out at 30 s";
    auto c = submit("c");
    settle();
    // One slot was lost to the wedge and the other to idling, so c needs a third worker. A single
    // wedge leaves the scheduler in use.
    ASSERT_EQ(workers_.size(), 3u);
    EXPECT_EQ(urlOf(workers_[2]->runs.back()), "c");
}

TEST_F(ThumbnailSchedulerTest, ThreeWorkerEndsInARowDisableTheScheduler) {
    std::vector<SharedFuture<ThumbnailMessage>> jobs;
    // No job succeeds between the deaths, so they count as a row. Each new job needs a new worker,
    // and the third end turns the scheduler off.
    for (int i = 0; i < 3; ++i) {
        jobs.push_back(submit(QStringLiteral("j%1").arg(i)));
        settle();
        workers_.back()->die();
        settle();
        EXPECT_EQ(statusOf(jobs.back()), GrabStatus::workerWedged);
        EXPECT_EQ(scheduler_->workerCount(), 0u) << "the dead worker left its slot";
    }
    EXPECT_EQ(workers_.size(), 3u);
    EXPECT_TRUE(scheduler_->disabled());
}

TEST_F(ThumbnailSchedulerTest, MainPlayerThatNeverStartsDisablesAfterThirtySeconds) {
    // This promise is never completed, so the wait for the main player can end only by its time
    // limit.
    SharedFuture<void>::Promise never;
    makeScheduler([never]() -> QCoro::Task<> { co_await never.future(); });
    auto a = submit("a");
    settle();
    // The limit is approached from below: at 29 s the job still waits, and one second more ends
    // it. No worker is created while waiting.
    timers_.advance(29s);
    settle();
    EXPECT_FALSE(a.isFinished());
    timers_.advance(1s);
    settle();
    EXPECT_EQ(statusOf(a), GrabStatus::engineUnavailable);
    EXPECT_TRUE(scheduler_->disabled());
    EXPECT_TRUE(workers_.empty());
}

TEST_F(ThumbnailSchedulerTest, CancellingQueuedOrRunningJobsAndIdleShutdown) {
    // With the app in the background the gate is closed, so a stays queued. Cancelling it finishes
    // the future at once, with no worker involved.
    gate_.setForeground(false);
    auto a = submit("a");
    settle();
    EXPECT_TRUE(scheduler_->cancel("a"));
    EXPECT_EQ(statusOf(a), GrabStatus::cancelled);
    EXPECT_TRUE(workers_.empty());
    gate_.setForeground(true);
    auto b = submit("b");
    settle();
    // A running job is different: the cancel is passed to its worker, and the future finishes only
    // with the worker's answer. Unlike a preemption by the gate, the job is not queued again.
    EXPECT_TRUE(scheduler_->cancel("b"));
    EXPECT_EQ(workers_[0]->cancels.back(), workers_[0]->runs[0].first);
    workers_[0]->answer(workers_[0]->runs[0].first, GrabStatus::cancelled);
    settle();
    EXPECT_EQ(statusOf(b), GrabStatus::cancelled);
    EXPECT_FALSE(scheduler_->cancel("nothing"));
    timers_.advance(30s);
    settle();
    EXPECT_EQ(workers_[0]->shutdowns, 1);
    EXPECT_EQ(scheduler_->workerCount(), 0u);
}

} // namespace
} // namespace kestro

/*
 * Runs a delete operation after a delay that starts with a drawn frame. Scheduling puts the
 * janitor into one process-wide slot, the next frame starts its timer, and the timer's end empties
 * the slot and spawns the run. The slot owns its janitor, so a waiting one lives on even when its
 * creator lets go.
 */
#include "domain/danmaku/danmaku_cache_janitor.h"

#include "core/logging/file_log_service.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {
const QString kDanmakuJanitorTag = QString::fromLatin1(DanmakuCacheJanitor::kLogTag);
} // namespace

DanmakuCacheJanitor::Scheduled& DanmakuCacheJanitor::Scheduled::instance() {
    static Scheduled scheduled;
    return scheduled;
}

DanmakuCacheJanitor::DanmakuCacheJanitor(RunOperation run, CancellableTimerStarter timers)
    : run_(std::move(run)), timers_(orQtTimers(std::move(timers))) {}

void DanmakuCacheJanitor::scheduleAfterFirstFrame() {
    std::shared_ptr<DanmakuCacheJanitor>& scheduled = Scheduled::instance().janitor;
    // The earlier janitor's timer is stopped before the slot is overwritten, or another owner
    // could keep it alive and it would still run.
    if (scheduled && scheduled.get() != this)
        scheduled->cancel();
    // Needs a janitor that a shared_ptr already owns; otherwise this throws std::bad_weak_ptr.
    scheduled = shared_from_this();
    waitingForFrame_ = true;
}

void DanmakuCacheJanitor::cancel() {
    timer_.reset();
    waitingForFrame_ = false;
    std::shared_ptr<DanmakuCacheJanitor>& scheduled = Scheduled::instance().janitor;
    // Comes last because the slot may hold the final reference, and then this call destroys the
    // janitor.
    if (scheduled.get() == this)
        scheduled.reset();
}

void DanmakuCacheJanitor::frameDrawn() {
    const std::shared_ptr<DanmakuCacheJanitor> scheduled = Scheduled::instance().janitor;
    // The flag is cleared when the delay starts, so later frames don't restart the 30 s.
    if (scheduled && scheduled->waitingForFrame_)
        scheduled->startDelay();
}

void DanmakuCacheJanitor::startDelay() {
    waitingForFrame_ = false;
    // The janitor holds the timer, so a strong reference in the callback could keep both alive in
    // a cycle.
    std::weak_ptr<DanmakuCacheJanitor> self = weak_from_this();
    timer_ = timers_(kDelayAfterFirstFrame, [self] {
        if (const std::shared_ptr<DanmakuCacheJanitor> janitor = self.lock())
            janitor->delayEnded();
    });
}

void DanmakuCacheJanitor::delayEnded() {
    // Keeps itself alive until its run ends.
    const std::shared_ptr<DanmakuCacheJanitor> self = shared_from_this();
    timer_.reset();
    std::shared_ptr<DanmakuCacheJanitor>& scheduled = Scheduled::instance().janitor;
    if (scheduled == self)
        scheduled.reset();
    // The janitor is passed as a parameter, which the coroutine frame copies; a capture would die
    // with the temporary lambda at the first suspension.
    spawn([](std::shared_ptr<DanmakuCacheJanitor> janitor) -> QCoro::Task<> {
        QCoro::Task<qint64> running = janitor->run();
        co_await std::move(running);
    }(self),
          kDanmakuJanitorTag);
}

QCoro::Task<qint64> DanmakuCacheJanitor::run() {
    // Monotonic time keeps the logged duration right when the wall clock is changed during the
    // run.
    const auto started = Clock::instance().monotonic();
    try {
        // Called inside the try, so a throw from starting the operation is handled like one from
        // awaiting it.
        QCoro::Task<qint64> running = run_();
        const qint64 deleted = co_await std::move(running);
        if (deleted > 0) {
            const qint64 elapsedMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::instance().monotonic() -
                                                                      started)
                    .count();
            fileLog().info(kDanmakuJanitorTag, QStringLiteral("Deleted %1 expired danmaku cache(s) in %2ms")
                                                   .arg(deleted)
                                                   .arg(elapsedMs));
        }
        co_return deleted;
    } catch (...) {
        fileLog().warning(kDanmakuJanitorTag,
                          QStringLiteral("Deleting expired danmaku caches failed"),
                          describeException(std::current_exception()));
    }
    co_return 0;
}

} // namespace kestro

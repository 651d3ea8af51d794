/*
 * Runs thumbnail jobs on a few headless workers and takes itself out of use when the engine proves
 * unusable. submit() queues a job, pump() gives it to a free slot, start() gets that slot a
 * worker, dispatch() runs the job under a fresh serial, and onResult() or onWedged(), whichever
 * comes first, frees the slot. A closing gate cancels running jobs, which then return to the front
 * of the queue. A slot is busy while its job is set, and job and serial together tell a current
 * answer from a late one. disable() is final; dispose() also waits for worker shutdowns.
 */
#include "domain/thumbnail/thumbnail_scheduler.h"

#include <algorithm>

#include "core/logging/file_log_service.h"
#include "domain/thumbnail/thumbnail_run_gate.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/with_timeout.h"

namespace kestro {

namespace {

const QString kSchedulerTag = QStringLiteral("Thumbnail");

// Engine-ready that outlasted its wait: the scheduler turns itself off.
class EngineNotReadyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

ThumbnailScheduler::ThumbnailScheduler(ThumbnailWorkerSpawn spawn, ThumbnailRunGate& gate,
                                       EngineReady engineReady, CancellableTimerStarter timers,
                                       Limits limits)
    : spawn_(std::move(spawn)), gate_(gate), engineReady_(std::move(engineReady)),
      timers_(orQtTimers(std::move(timers))), limits_(limits) {
    // The gate is the connection's context, not the scheduler, so the destructor must disconnect
    // or the lambda would call a dead object. gate_ is a reference, and the gate has to outlive
    // the scheduler.
    gateConnection_ =
        QObject::connect(&gate_, &ThumbnailRunGate::changed, &gate_, [this](bool open) { onGate(open); });
}

ThumbnailScheduler::~ThumbnailScheduler() {
    *alive_ = false;
    QObject::disconnect(gateConnection_);
}

std::size_t ThumbnailScheduler::workerCount() const {
    return static_cast<std::size_t>(std::count_if(
        slots_.begin(), slots_.end(), [](const std::shared_ptr<Slot>& s) { return s->worker != nullptr; }));
}

QCoro::Task<ThumbnailMessage> ThumbnailScheduler::submit(QString key, ThumbnailMessage job,
                                                         bool urgent) {
    if (disabled_ || disposed_)
        co_return statusOnlyResultMap(disposed_ ? GrabStatus::cancelled
                                                : GrabStatus::engineUnavailable);
    auto entry = std::make_shared<Job>(Job{std::move(key), std::move(job)});
    const SharedFuture<ThumbnailMessage> done = entry->done.future();
    if (urgent)
        queue_.push_front(entry);
    else
        queue_.push_back(entry);
    pump();
    co_return co_await done;
}

void ThumbnailScheduler::pump() {
    if (disposed_ || disabled_ || !gate_.isOpen())
        return;
    while (!queue_.empty()) {
        std::shared_ptr<Slot> slot;
        for (const std::shared_ptr<Slot>& candidate : slots_) {
            if (!candidate->job) {
                slot = candidate;
                break;
            }
        }
        if (!slot) {
            // Slots are added only while no existing one is free. With maxWorkers 2 and both busy,
            // a third job waits in queue_ until afterJob() pumps again.
            if (static_cast<int>(slots_.size()) >= limits_.maxWorkers)
                return;
            slot = std::make_shared<Slot>();
            slots_.push_back(slot);
        }
        std::shared_ptr<Job> job = queue_.front();
        queue_.pop_front();
        // The slot is busy before anything is awaited, so this loop sees it so.
        slot->job = job;
        slot->idleTimer.reset();
        spawn(start(slot, job), QStringLiteral("ThumbnailScheduler.start"));
    }
}

QCoro::Task<> ThumbnailScheduler::awaitEngineReady() {
    try {
        QCoro::Task<> ready = engineReady_();
        co_await withTimeout(std::move(ready), limits_.engineReadyWait, timers_);
    } catch (const TimeoutError&) {
        // Thrown from a handler, so the next catch does not swallow it: a time-out reaches start()
        // and disables the scheduler, whereas another failure is only logged and the worker is
        // started anyway.
        throw EngineNotReadyError(
            QStringLiteral("main player not initialised after %1s")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(limits_.engineReadyWait).count())
                .toStdString());
    } catch (const std::exception& error) {
        FileLogService::instance().warning(
            kSchedulerTag, QStringLiteral("main player did not initialise (%1); starting anyway")
                      .arg(QString::fromUtf8(error.what())));
    }
}

QCoro::Task<> ThumbnailScheduler::start(std::shared_ptr<Slot> slot, std::shared_ptr<Job> job) {
    // Taken before the first await: the scheduler may be destroyed while this coroutine is
    // suspended, so alive must be tested before a member is touched again.
    const std::weak_ptr<bool> alive = alive_;
    if (!slot->worker) {
        try {
            // One wait serves all slots: later starts reuse the stored future, and with it its
            // outcome.
            if (!engineReadyWait_)
                engineReadyWait_ = SharedFuture<void>::fromTask(awaitEngineReady());
            const SharedFuture<void> ready = *engineReadyWait_;
            co_await ready;
            if (alive.expired() || disposed_)
                co_return; // dispose finishes the job
            QCoro::Task<std::shared_ptr<ThumbnailWorker>> spawning = spawn_();
            std::shared_ptr<ThumbnailWorker> worker = co_await std::move(spawning);
            if (alive.expired())
                co_return;
            slot->worker = std::move(worker);
        } catch (const std::exception& error) {
            if (alive.expired())
                co_return;
            FileLogService::instance().warning(
                kSchedulerTag, QStringLiteral("headless worker could not start, disabling: ") +
                          QString::fromUtf8(error.what()));
            // The job is answered here and its slot removed, because disable() answers only the
            // queued jobs.
            slot->job.reset();
            removeSlot(slot);
            job->finishWith(GrabStatus::engineUnavailable);
            disable();
            co_return;
        }
    }
    // dispose() may have run during the start-up, when this slot had no worker to shut down; the
    // late one is shut down here.
    if (disposed_) {
        shutDown(std::exchange(slot->worker, nullptr));
        slot->job.reset();
        job->finishWith(GrabStatus::cancelled);
        co_return;
    }
    // cancel() could only set the flag while the job had no serial; the job is answered here,
    // without a run.
    if (job->cancelled) {
        slot->job.reset();
        job->finishWith(GrabStatus::cancelled);
        afterJob(slot);
        co_return;
    }
    // onGate() passes over a job without a serial, so a gate that closed during the start-up is
    // noticed here. The job returns to the front and keeps its turn.
    if (!gate_.isOpen()) {
        slot->job.reset();
        queue_.push_front(job);
        armIdle(slot);
        co_return;
    }
    // A job that is run again gets a new serial, so an answer to its earlier run cannot pass for
    // the new one.
    const std::int64_t serial = nextSerial_++;
    job->serial = serial;
    co_await dispatch(slot, job, serial);
}

QCoro::Task<> ThumbnailScheduler::dispatch(std::shared_ptr<Slot> slot, std::shared_ptr<Job> job,
                                           std::int64_t serial) {
    const std::weak_ptr<bool> alive = alive_;
    slot->wedgeTimer = timers_(limits_.wedge, [this, alive, slot, job, serial] {
        if (!alive.expired())
            onWedged(slot, job, serial);
    });
    // A reference of its own, since onWedged() may empty the slot while run() is still pending.
    const std::shared_ptr<ThumbnailWorker> worker = slot->worker;
    ThumbnailMessage result;
    try {
        QCoro::Task<ThumbnailMessage> running = worker->run(serial, job->map);
        result = co_await std::move(running);
    } catch (const std::exception&) {
        result = statusOnlyResultMap(GrabStatus::internalError); // a failed run counts so
    }
    if (!alive.expired())
        onResult(slot, job, serial, result);
}

void ThumbnailScheduler::onResult(const std::shared_ptr<Slot>& slot, const std::shared_ptr<Job>& job,
                                  std::int64_t serial, const ThumbnailMessage& result) {
    if (slot->job != job || job->serial != serial)
        return; // a late answer from an abandoned worker
    slot->wedgeTimer.reset();
    slot->job.reset();
    job->serial.reset();
    const GrabStatus status = MpvThumbnailJobResult::fromMap(result).grab.status;
    // A worker that ended by itself cannot serve the next job: its slot lets it go at once.
    const bool workerEnded = slot->worker && slot->worker->ended();
    if (workerEnded) {
        slot->worker.reset();
        ++endsInARow_;
    } else {
        // An answer from a worker that lives on breaks the row: with a limit of 3, the sequence
        // end, end, answer, end counts 1.
        endsInARow_ = 0;
    }
    // Only a run cut short by the gate goes back. One that finished before the cancel reached it
    // is delivered, and a caller's own cancel wins over the gate's.
    if (status == GrabStatus::cancelled && job->preempted && !job->cancelled && !disposed_) {
        job->preempted = false;
        queue_.push_front(job);
    } else {
        job->done.complete(result);
        if (status == GrabStatus::engineUnavailable) {
            FileLogService::instance().warning(kSchedulerTag,
                                               QStringLiteral("headless engine could not be created, disabling"));
            disable();
        }
    }
    if (workerEnded && endsInARow_ >= limits_.endsInARowBeforeDisabled) {
        FileLogService::instance().warning(
            kSchedulerTag, QStringLiteral("headless workers ended %1 times in a row, disabling").arg(endsInARow_));
        disable();
    }
    // If disable() has just shut this slot's worker down, pump() does nothing and armIdle() finds
    // no worker to keep.
    afterJob(slot);
}

void ThumbnailScheduler::onWedged(const std::shared_ptr<Slot>& slot, const std::shared_ptr<Job>& job,
                                  std::int64_t serial) {
    if (slot->job != job || job->serial != serial)
        return;
    std::shared_ptr<ThumbnailWorker> worker = std::exchange(slot->worker, nullptr);
    slot->job.reset();
    slot->idleTimer.reset();
    slot->wedgeTimer.reset();
    removeSlot(slot);
    if (worker)
        worker->abandon();
    job->serial.reset();
    job->finishWith(GrabStatus::workerWedged);
    // Unlike endsInARow_, this count is not reset by a good result.
    ++abandoned_;
    FileLogService::instance().warning(
        kSchedulerTag, QStringLiteral("headless worker silent for %1s, abandoned (%2/%3)")
                  .arg(std::chrono::duration_cast<std::chrono::seconds>(limits_.wedge).count())
                  .arg(abandoned_)
                  .arg(limits_.abandonedBeforeDisabled));
    if (abandoned_ < limits_.abandonedBeforeDisabled)
        pump();
    else
        disable();
}

void ThumbnailScheduler::afterJob(const std::shared_ptr<Slot>& slot) {
    if (disposed_)
        return;
    pump();
    // pump() may have given this very slot its next job; only a slot left free starts the idle
    // clock.
    if (!slot->job)
        armIdle(slot);
}

void ThumbnailScheduler::armIdle(const std::shared_ptr<Slot>& slot) {
    slot->idleTimer.reset();
    // A slot that lost its worker is dropped at once; pump() makes a new one when a job needs it.
    if (!slot->worker) {
        removeSlot(slot);
        return;
    }
    const std::weak_ptr<bool> alive = alive_;
    slot->idleTimer = timers_(limits_.idle, [this, alive, slot] {
        if (alive.expired() || slot->job)
            return;
        std::shared_ptr<ThumbnailWorker> worker = std::exchange(slot->worker, nullptr);
        removeSlot(slot);
        shutDown(std::move(worker));
    });
}

void ThumbnailScheduler::removeSlot(const std::shared_ptr<Slot>& slot) {
    std::erase(slots_, slot);
}

void ThumbnailScheduler::shutDown(std::shared_ptr<ThumbnailWorker> worker) {
    if (!worker)
        return;
    // The argument lives in the coroutine frame and keeps the worker alive until its shutdown
    // ends. The future is stored so that dispose() can wait for it.
    shutdowns_.push_back(SharedFuture<void>::fromTask(
        [](std::shared_ptr<ThumbnailWorker> held) -> QCoro::Task<> {
            co_await held->shutdown();
        }(std::move(worker))));
}

void ThumbnailScheduler::onGate(bool open) {
    if (open) {
        pump();
        return;
    }
    for (const std::shared_ptr<Slot>& slot : slots_) {
        const std::shared_ptr<Job>& job = slot->job;
        if (job && job->serial && !job->cancelled) {
            // The cancel below only asks: the slot stays busy until the worker's answer comes to
            // onResult(), which reads this flag.
            job->preempted = true;
            if (slot->worker && !slot->worker->closed())
                slot->worker->cancel(*job->serial);
        }
    }
}

void ThumbnailScheduler::disable() {
    if (disabled_)
        return;
    disabled_ = true;
    std::deque<std::shared_ptr<Job>> queued;
    queued.swap(queue_);
    for (const std::shared_ptr<Job>& job : queued)
        job->finishWith(GrabStatus::engineUnavailable);
    // A copy, because removeSlot() erases from slots_. Busy slots keep their worker, and once
    // their job ends the idle timer lets it go.
    const std::vector<std::shared_ptr<Slot>> held = slots_;
    for (const std::shared_ptr<Slot>& slot : held) {
        if (slot->job)
            continue;
        slot->idleTimer.reset();
        removeSlot(slot);
        shutDown(std::exchange(slot->worker, nullptr));
    }
}

bool ThumbnailScheduler::cancel(const QString& key) {
    // The queue is searched first, so with one key both queued and running the queued job goes.
    // Only the first match is cancelled.
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if ((*it)->key == key) {
            const std::shared_ptr<Job> job = *it;
            queue_.erase(it);
            job->finishWith(GrabStatus::cancelled);
            return true;
        }
    }
    for (const std::shared_ptr<Slot>& slot : slots_) {
        if (slot->job && slot->job->key == key) {
            // The answer true means found, not stopped: the job is answered later, by start() if
            // it had no serial yet, otherwise when its run ends.
            slot->job->cancelled = true;
            if (slot->job->serial && slot->worker && !slot->worker->closed())
                slot->worker->cancel(*slot->job->serial);
            return true;
        }
    }
    return false;
}

QCoro::Task<> ThumbnailScheduler::dispose() {
    // A second call returns without waiting for the shutdowns the first one awaits.
    if (disposed_)
        co_return;
    disposed_ = true;
    QObject::disconnect(gateConnection_);
    std::deque<std::shared_ptr<Job>> queued;
    queued.swap(queue_);
    for (const std::shared_ptr<Job>& job : queued)
        job->finishWith(GrabStatus::cancelled);
    std::vector<std::shared_ptr<Slot>> held;
    held.swap(slots_);
    for (const std::shared_ptr<Slot>& slot : held) {
        slot->idleTimer.reset();
        slot->wedgeTimer.reset();
        // With the slot's job taken out, an answer that arrives later no longer matches in
        // onResult() and is ignored.
        if (const std::shared_ptr<Job> job = std::exchange(slot->job, nullptr)) {
            if (job->serial && slot->worker && !slot->worker->closed())
                slot->worker->cancel(*job->serial);
            job->finishWith(GrabStatus::cancelled);
        }
        shutDown(std::exchange(slot->worker, nullptr));
    }
    const std::vector<SharedFuture<void>> shutdowns = shutdowns_;
    for (const SharedFuture<void>& shutdown : shutdowns)
        co_await shutdown;
}

} // namespace kestro

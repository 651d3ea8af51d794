#pragma once

#include <QMetaObject>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/thumbnail/thumbnail_worker.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

class ThumbnailRunGate;

// Owns the thumbnail workers, two at most: thumbnails first in, first out, each still at the head
// of the queue; holds work back and preempts it while the run gate is closed; abandons a worker
// silent for 50 s and turns the headless path off after two of those, after three worker ends in
// a row without a result, or when the engine cannot be made. UI thread only.
struct ThumbnailSchedulerLimits {
    int maxWorkers = 2;
    std::chrono::milliseconds idle{30000};
    std::chrono::milliseconds wedge{50000};
    int abandonedBeforeDisabled = 2;
    int endsInARowBeforeDisabled = 3;
    std::chrono::milliseconds engineReadyWait{30000};
};

class ThumbnailScheduler {
public:
    using Limits = ThumbnailSchedulerLimits;
    using EngineReady = std::function<QCoro::Task<>()>;

    ThumbnailScheduler(ThumbnailWorkerSpawn spawn, ThumbnailRunGate& gate, EngineReady engineReady,
                       CancellableTimerStarter timers = {},
                       ThumbnailSchedulerLimits limits = ThumbnailSchedulerLimits());
    ~ThumbnailScheduler();
    ThumbnailScheduler(const ThumbnailScheduler&) = delete;
    ThumbnailScheduler& operator=(const ThumbnailScheduler&) = delete;

    // The job's result map; urgent jobs go to the head of the queue.
    QCoro::Task<ThumbnailMessage> submit(QString key, ThumbnailMessage job, bool urgent);
    // Whether a queued or running job of that key was found and told to stop.
    bool cancel(const QString& key);
    bool disabled() const { return disabled_; }
    // Completes when every worker has been shut down.
    QCoro::Task<> dispose();

    std::size_t workerCount() const;
    std::size_t queueLength() const { return queue_.size(); }

private:
    struct Job {
        QString key;
        ThumbnailMessage map;
        SharedFuture<ThumbnailMessage>::Promise done;
        bool cancelled = false;
        bool preempted = false;
        std::optional<std::int64_t> serial;
        void finishWith(GrabStatus status) { done.complete(statusOnlyResultMap(status)); }
    };
    struct Slot {
        std::shared_ptr<ThumbnailWorker> worker;
        std::shared_ptr<Job> job;
        std::shared_ptr<void> idleTimer;
        std::shared_ptr<void> wedgeTimer;
    };

    void pump();
    QCoro::Task<> start(std::shared_ptr<Slot> slot, std::shared_ptr<Job> job);
    QCoro::Task<> dispatch(std::shared_ptr<Slot> slot, std::shared_ptr<Job> job, std::int64_t serial);
    QCoro::Task<> awaitEngineReady();
    void onResult(const std::shared_ptr<Slot>& slot, const std::shared_ptr<Job>& job,
                  std::int64_t serial, const ThumbnailMessage& result);
    void onWedged(const std::shared_ptr<Slot>& slot, const std::shared_ptr<Job>& job,
                  std::int64_t serial);
    void afterJob(const std::shared_ptr<Slot>& slot);
    void armIdle(const std::shared_ptr<Slot>& slot);
    void removeSlot(const std::shared_ptr<Slot>& slot);
    void onGate(bool open);
    void disable();
    void shutDown(std::shared_ptr<ThumbnailWorker> worker);

    ThumbnailWorkerSpawn spawn_;
    ThumbnailRunGate& gate_;
    EngineReady engineReady_;
    CancellableTimerStarter timers_;
    Limits limits_;
    QMetaObject::Connection gateConnection_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::vector<std::shared_ptr<Slot>> slots_;
    std::optional<SharedFuture<void>> engineReadyWait_;
    std::int64_t nextSerial_ = 1;
    int abandoned_ = 0;
    int endsInARow_ = 0;
    bool disabled_ = false;
    bool disposed_ = false;
    std::vector<SharedFuture<void>> shutdowns_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kestro

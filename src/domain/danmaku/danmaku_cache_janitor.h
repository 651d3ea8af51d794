#pragma once

#include <QCoroTask>
#include <chrono>
#include <functional>
#include <memory>

#include "toolkit/async/cancellable_timer.h"

namespace kestro {

class Clock;

// Deletes expired comment-cache rows once per start, 30 s after the first drawn frame. At most
// one janitor is scheduled in the process at a time. Lives on the UI thread.
class DanmakuCacheJanitor : public std::enable_shared_from_this<DanmakuCacheJanitor> {
public:
    static constexpr const char* kLogTag = "Danmaku";
    static constexpr std::chrono::milliseconds kDelayAfterFirstFrame{30'000};

    // The rows it deletes and answers the number of.
    using RunOperation = std::function<QCoro::Task<qint64>()>;

    // The process's scheduled janitor; tests replace it through ScopedInstance.
    struct Scheduled {
        std::shared_ptr<DanmakuCacheJanitor> janitor;
        static Scheduled& instance();
    };

    explicit DanmakuCacheJanitor(RunOperation run, CancellableTimerStarter timers = {});

    // Replaces the janitor scheduled so far; the next drawn frame starts this one's delay.
    void scheduleAfterFirstFrame();
    // Cancels the delay and, when this janitor is the scheduled one, unschedules it.
    void cancel();
    // Runs the operation now and answers how many rows it deleted; a failure is logged and
    // answers 0.
    QCoro::Task<qint64> run();

    // The root view tells the scheduled janitor of a drawn frame.
    static void frameDrawn();

private:
    void startDelay();
    void delayEnded();

    RunOperation run_;
    CancellableTimerStarter timers_;
    bool waitingForFrame_ = false;
    std::shared_ptr<void> timer_;
};

} // namespace kestro

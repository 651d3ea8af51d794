#pragma once

#include <QCoroTask>
#include <chrono>
#include <memory>
#include <utility>

#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

// Completes once `duration` has passed on the timers (QTimer ones when none are given).
inline QCoro::Task<> delay(std::chrono::milliseconds duration,
                           CancellableTimerStarter timers = {}) {
    SharedFuture<void>::Promise elapsed;
    const SharedFuture<void> done = elapsed.future();
    const std::shared_ptr<void> timer =
        orQtTimers(std::move(timers))(duration, [elapsed]() mutable { elapsed.complete(); });
    co_await done;
}

} // namespace kestro

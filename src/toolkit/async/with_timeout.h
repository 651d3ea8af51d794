#pragma once

#include <QCoroTask>
#include <chrono>
#include <utility>

#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"

namespace kestro {

class KESTRO_TOOLKIT_EXPORT TimeoutError : public KestroError {
public:
    explicit TimeoutError(std::chrono::milliseconds limit);
    std::chrono::milliseconds limit;
};

// Awaits the task for at most `limit`, then fails with TimeoutError. A coroutine cannot be
// cancelled from outside: on timeout the task keeps running to its end and its outcome is
// dropped, so work that must stop has to watch its own cancellation flag. No timers given:
// QTimer ones.
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit,
                           CancellableTimerStarter timers = {}) {
    typename SharedFuture<T>::Promise promise;
    const SharedFuture<T> outcome = promise.future();
    const std::shared_ptr<void> deadline =
        orQtTimers(std::move(timers))(limit, [promise, limit]() mutable {
            promise.fail(std::make_exception_ptr(TimeoutError(limit)));
        });
    spawn(settleInto(std::move(task), promise), QStringLiteral("withTimeout"));
    co_return co_await outcome;
}

} // namespace kestro

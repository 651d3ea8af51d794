#pragma once

#include <QCoroTask>
#include <chrono>
#include <utility>

#include "toolkit/async/await_signal.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/async/spawn.h"

namespace kestro {

namespace detail {
template <typename T>
QCoro::Task<> markSettled(SharedFuture<T> future, SharedFuture<bool>::Promise settled) {
    try {
        co_await future;
    } catch (...) {
        // Settling by failing counts too; the failure is the future's own awaiters' to handle.
        bestEffort(FailureLevel::debug, QStringLiteral("settlesWithin"),
                   QStringLiteral("A watched future"));
    }
    settled.complete(true);
}
} // namespace detail

// Waits for any of the futures for at most `limit`: true when one settled in time, with a
// value or a failure (read it from the future afterwards), false when the limit passed first.
// A limit of zero or less only looks whether one has settled already.
template <typename... T>
QCoro::Task<bool> settlesWithin(std::chrono::milliseconds limit, CancellableTimerStarter timers,
                                SharedFuture<T>... futures) {
    if ((futures.isFinished() || ...))
        co_return true;
    if (limit <= std::chrono::milliseconds::zero())
        co_return false;
    SharedFuture<bool>::Promise settled;
    (spawn(detail::markSettled<T>(futures, settled), QStringLiteral("settlesWithin")), ...);
    QCoro::Task<bool> waiting =
        awaitOrTimeout(settled, limit, [] { return false; }, std::move(timers));
    co_return co_await std::move(waiting);
}

} // namespace kestro

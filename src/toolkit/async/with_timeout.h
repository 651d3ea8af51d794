#pragma once

#include <QCoroTask>
#include <QTimer>
#include <chrono>

#include "toolkit/kestro_error.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

class KESTRO_TOOLKIT_EXPORT TimeoutError : public KestroError {
public:
    explicit TimeoutError(std::chrono::milliseconds limit);
    std::chrono::milliseconds limit;
};

// Awaits the task for at most `limit`, then fails with TimeoutError. A coroutine cannot be
// cancelled from outside: on timeout the task keeps running to its end and its outcome is
// dropped, so work that must stop has to watch its own cancellation flag.
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit) {
    typename SharedFuture<T>::Promise promise;
    auto outcome = promise.future();
    QTimer::singleShot(limit, [promise, limit]() mutable {
        promise.fail(std::make_exception_ptr(TimeoutError(limit)));
    });
    auto settled = SharedFuture<T>::fromTask(std::move(task));
    auto relay = [](SharedFuture<T> from, typename SharedFuture<T>::Promise to) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await from.wait();
                to.complete();
            } else {
                to.complete(co_await from.wait());
            }
        } catch (...) {
            to.fail(std::current_exception());
        }
    };
    relay(settled, promise);
    co_return co_await outcome.wait();
}

} // namespace kestro

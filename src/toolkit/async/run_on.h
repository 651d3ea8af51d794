#pragma once

#include <QCoroTask>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "toolkit/async/shared_future.h"

namespace kestro {

// Runs `work` on `pool` and resumes the caller on its own thread with the result; what the
// work throws reaches the caller unchanged (QtConcurrent would wrap it).
template <typename F>
auto runOn(QThreadPool& pool, F work) -> QCoro::Task<std::invoke_result_t<F&>> {
    using Result = std::invoke_result_t<F&>;
    // A SharedFuture hands each waiter a copy; this one waiter moves the result out instead,
    // since copying a page of records on the caller's thread cost more than the work itself.
    using Carried = std::conditional_t<std::is_void_v<Result>, void, std::shared_ptr<Result>>;
    typename SharedFuture<Carried>::Promise promise;
    const SharedFuture<Carried> future = promise.future();
    pool.start([promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                promise.complete();
            } else {
                promise.complete(std::make_shared<Result>(work()));
            }
        } catch (...) {
            promise.fail(std::current_exception());
        }
    });
    if constexpr (std::is_void_v<Result>) {
        co_await future;
    } else {
        const std::shared_ptr<Result> result = co_await future;
        co_return std::move(*result);
    }
}

} // namespace kestro

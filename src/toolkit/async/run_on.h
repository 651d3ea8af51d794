#pragma once

#include <QCoroTask>
#include <QThreadPool>
#include <exception>
#include <type_traits>
#include <utility>

#include "toolkit/async/shared_future.h"

namespace kestro {

// Runs `work` on `pool` and resumes the caller on its own thread with the result; what the
// work throws reaches the caller unchanged (QtConcurrent would wrap it).
template <typename F>
auto runOn(QThreadPool& pool, F work) -> QCoro::Task<std::invoke_result_t<F&>> {
    using Result = std::invoke_result_t<F&>;
    typename SharedFuture<Result>::Promise promise;
    const SharedFuture<Result> future = promise.future();
    pool.start([promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                promise.complete();
            } else {
                promise.complete(work());
            }
        } catch (...) {
            promise.fail(std::current_exception());
        }
    });
    co_return co_await future;
}

} // namespace kestro

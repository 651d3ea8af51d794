#pragma once

#include <QCoroTask>
#include <optional>
#include <utility>

#include "toolkit/async/shared_future.h"
#include "toolkit/toolkit_export.h"

namespace kestro {

// A strictly FIFO, non-re-entrant asynchronous lock. A holder that fails still lets the next
// one in, since the lease is released when it is destroyed.
class KESTRO_TOOLKIT_EXPORT AsyncMutex {
public:
    class KESTRO_TOOLKIT_EXPORT Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept : promise_(std::exchange(other.promise_, std::nullopt)) {}
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { release(); }
        void release();

    private:
        friend class AsyncMutex;
        explicit Lease(SharedFuture<void>::Promise promise) : promise_(std::move(promise)) {}
        std::optional<SharedFuture<void>::Promise> promise_;
    };

    // Waits for every earlier holder to release, in call order.
    QCoro::Task<Lease> lock();

private:
    std::optional<SharedFuture<void>> tail_;
};

} // namespace kestro

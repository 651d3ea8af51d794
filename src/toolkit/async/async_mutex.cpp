#include "toolkit/async/async_mutex.h"

namespace kestro {

AsyncMutex::Lease& AsyncMutex::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        release();
        promise_ = std::exchange(other.promise_, std::nullopt);
    }
    return *this;
}

void AsyncMutex::Lease::release() {
    if (promise_) {
        promise_->complete();
        promise_.reset();
    }
}

QCoro::Task<AsyncMutex::Lease> AsyncMutex::lock() {
    SharedFuture<void>::Promise mine;
    std::optional<SharedFuture<void>> previous = std::exchange(tail_, mine.future());
    if (previous)
        co_await *previous;
    co_return Lease(mine);
}

} // namespace kestro

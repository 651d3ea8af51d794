/*
 * Hands out the process clock through one atomic pointer: while it is null, callers get the static
 * system clock, otherwise the installed one. The pointer is not owned, so an installed clock must
 * outlive its use.
 */
#include "toolkit/clock.h"

#include <atomic>

namespace kestro {

namespace {
SystemClock systemClock;
std::atomic<Clock*> installedClock{nullptr};
} // namespace

Clock::~Clock() = default;

Clock& Clock::instance() {
    Clock* clock = installedClock.load(std::memory_order_acquire);
    return clock ? *clock : systemClock;
}

// Release pairs with the acquire in instance(): a thread that sees the new pointer also sees the
// clock's finished construction.
void Clock::setInstance(Clock* clock) { installedClock.store(clock, std::memory_order_release); }

std::chrono::microseconds SystemClock::monotonic() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

Timestamp SystemClock::now() const {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return Timestamp::fromMicros(
        std::chrono::duration_cast<std::chrono::microseconds>(since).count(), false);
}

} // namespace kestro

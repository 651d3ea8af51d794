/*
 * Replaces the process clock with two counters that move only on request. Construction installs it
 * and destruction puts the earlier clock back, so nested clocks must end in reverse order.
 */
#include "support/scripted_clock.h"

namespace kestro::test {

ScriptedClock::ScriptedClock(std::int64_t wallMicros, std::chrono::microseconds monotonicStart)
    : monotonicMicros_(monotonicStart.count()), wallMicros_(wallMicros),
      previous_(&Clock::instance()) {
    Clock::setInstance(this);
}

ScriptedClock::~ScriptedClock() {
    Clock::setInstance(previous_);
}

std::chrono::microseconds ScriptedClock::monotonic() const {
    return std::chrono::microseconds(monotonicMicros_.load());
}

Timestamp ScriptedClock::now() const {
    return Timestamp::fromMicros(wallMicros_.load(), false);
}

void ScriptedClock::advance(std::chrono::microseconds by) {
    // Both counters move by the same amount, so the distance between them stays constant here; the
    // two setters below change it.
    monotonicMicros_ += by.count();
    wallMicros_ += by.count();
}

void ScriptedClock::advanceMonotonic(std::chrono::microseconds by) {
    monotonicMicros_ += by.count();
}

void ScriptedClock::setWallMicros(std::int64_t micros) {
    wallMicros_ = micros;
}

} // namespace kestro::test

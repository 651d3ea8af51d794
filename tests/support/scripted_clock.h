#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "toolkit/clock.h"
#include "toolkit/timestamp.h"

namespace kestro::test {

// A clock that only moves when the test moves it. Installed as the process clock for its
// lifetime; the previous clock is back once it is destroyed.
class ScriptedClock final : public Clock {
public:
    // 2024-01-15T10:00:00Z: a fixed, unremarkable wall time.
    static constexpr std::int64_t kDefaultWallMicros = 1'705'312'800'000'000;
    static constexpr std::chrono::microseconds kDefaultMonotonic = std::chrono::seconds(1000);

    explicit ScriptedClock(std::int64_t wallMicros = kDefaultWallMicros,
                           std::chrono::microseconds monotonicStart = kDefaultMonotonic);
    ~ScriptedClock() override;
    ScriptedClock(const ScriptedClock&) = delete;
    ScriptedClock& operator=(const ScriptedClock&) = delete;

    std::chrono::microseconds monotonic() const override;
    Timestamp now() const override;

    // Moves both the monotonic and the wall clock forward.
    void advance(std::chrono::microseconds by);
    // Moves only the monotonic clock (a wall clock that stood still, or was set back).
    void advanceMonotonic(std::chrono::microseconds by);
    // Sets the wall clock, as the user or NTP would; the monotonic clock does not move.
    void setWallMicros(std::int64_t micros);

private:
    std::atomic<std::int64_t> monotonicMicros_;
    std::atomic<std::int64_t> wallMicros_;
    Clock* previous_;
};

} // namespace kestro::test

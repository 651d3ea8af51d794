#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "support/scripted_clock.h"
#include "toolkit/async/cancellable_timer.h"

namespace kestro::test {

// Timers on a scripted clock: each fires once the test moves the clock past its deadline
// through advance(), in deadline order (start order among equal deadlines). Nothing fires on
// its own, so a test of a deadline waits no real time.
class ScriptedTimers {
public:
    struct Timer {
        std::chrono::milliseconds delay;
        std::chrono::microseconds deadline;
        std::function<void()> fire;
        bool cancelled = false;
        bool fired = false;
        bool live() const { return !cancelled && !fired; }
    };

    explicit ScriptedTimers(ScriptedClock& clock) : clock_(clock) {}
    ScriptedTimers(const ScriptedTimers&) = delete;
    ScriptedTimers& operator=(const ScriptedTimers&) = delete;

    // The seam to hand to the code under test; valid while this object lives.
    CancellableTimerStarter starter();

    // Delays of every timer started so far, in order.
    std::vector<std::chrono::milliseconds> started;

    // The timers neither fired nor cancelled, in deadline order.
    std::vector<std::shared_ptr<const Timer>> live() const;
    int pending() const { return static_cast<int>(live().size()); }

    // Moves the clock forward by `by`, stopping at each deadline on the way to fire its timer;
    // a timer that a fired one starts fires too when it falls inside the step.
    void advance(std::chrono::microseconds by);

private:
    // Fired and cancelled timers go, so a long run of a periodic timer keeps each step short.
    void dropSpent();

    ScriptedClock& clock_;
    std::vector<std::shared_ptr<Timer>> timers_;
};

} // namespace kestro::test

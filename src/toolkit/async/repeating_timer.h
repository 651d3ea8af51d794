#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "toolkit/async/cancellable_timer.h"
#include "toolkit/toolkit_export.h"

namespace kestro {

// A repeating timer on the timer seam: re-armed after each tick; cancel (or destruction)
// stops it, also from inside its own tick.
class KESTRO_TOOLKIT_EXPORT RepeatingTimer {
public:
    void start(const CancellableTimerStarter& timers, std::chrono::milliseconds interval,
               std::function<void()> tick);
    void cancel();
    bool active() const { return state_ != nullptr; }

private:
    struct State;
    static void arm(const std::shared_ptr<State>& state);
    std::shared_ptr<State> state_;
};

} // namespace kestro

#pragma once

#include <functional>

#include "toolkit/async/cancellable_timer.h"

namespace kestro {

// The timer seam of views that QML creates and so cannot be handed one: the kit's long-press,
// guard and entrance delays. Empty means QTimer; tests install scripted timers with
// ScopedInstance<ViewTimers>.
struct ViewTimers {
    CancellableTimerStarter starter;

    static ViewTimers& instance();
    // Starts a one-shot timer on the installed seam; dropping the answer cancels it.
    static std::shared_ptr<void> start(std::chrono::milliseconds delay, std::function<void()> fire);
};

} // namespace kestro

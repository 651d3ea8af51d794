#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "toolkit/toolkit_export.h"

namespace kestro {

// Starts a one-shot timer on the caller's loop that calls `fire` after `delay`; dropping the
// answer cancels it. Code with deadlines takes one of these, so tests can fire them by hand.
using CancellableTimerStarter = std::function<std::shared_ptr<void>(std::chrono::milliseconds delay,
                                                                    std::function<void()> fire)>;

// Timers on QTimer.
KESTRO_TOOLKIT_EXPORT CancellableTimerStarter qtCancellableTimers();

} // namespace kestro

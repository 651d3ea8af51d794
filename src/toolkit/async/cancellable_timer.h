#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "toolkit/toolkit_export.h"

namespace kestro {

// The one timer seam. Starts a one-shot timer on the caller's loop that calls `fire` after
// `delay`; dropping the answer cancels it. Code with deadlines takes one of these, so tests can
// run its timers on a scripted clock (tests/support/scripted_timers.h).
using CancellableTimerStarter = std::function<std::shared_ptr<void>(std::chrono::milliseconds delay,
                                                                    std::function<void()> fire)>;

// Timers on QTimer.
KESTRO_TOOLKIT_EXPORT CancellableTimerStarter qtCancellableTimers();

// The given timers, or the QTimer ones when none were given.
KESTRO_TOOLKIT_EXPORT CancellableTimerStarter orQtTimers(CancellableTimerStarter timers);

} // namespace kestro

#pragma once

#include <QPointer>
#include <QQuickItem>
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

// Runs `work` once the item's window has built its next frame, when layout and scrolling
// positions are settled. A newer request on the same `pending` handle replaces an older one;
// nothing runs once the item is gone.
void afterNextFrame(QQuickItem* item, QMetaObject::Connection& pending, std::function<void()> work);

} // namespace kestro

#pragma once

#include <QCoroTask>
#include <QQuickWindow>
#include <chrono>
#include <utility>

#include "toolkit/async/await_signal.h"
#include "toolkit/async/cancellable_timer.h"

namespace kestro {

// Asks `window` for a frame and completes once it has been drawn: true then, false when
// `limit` passed first or the window went away (a hidden window draws nothing, so the wait is
// bounded), and at once, false, without a window. The awaiter resumes on its event loop,
// after the frame, never inside it.
inline QCoro::Task<bool> afterNextFrame(QQuickWindow* window,
                                        std::chrono::milliseconds limit = std::chrono::seconds(1),
                                        CancellableTimerStarter timers = {}) {
    if (!window)
        co_return false;
    QCoro::Task<bool> drawn =
        awaitSignalOrTimeout(window, &QQuickWindow::frameSwapped, limit, std::move(timers));
    window->update();
    co_return co_await std::move(drawn);
}

} // namespace kestro

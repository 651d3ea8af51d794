#pragma once

// What the window benchmarks measure a frame with: the UI thread's CPU time, an idle wait for
// the next swapped frame, and a wait for a condition.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QQuickWindow>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <functional>

namespace kestro::bench {

// Turns the event loop, waking for each event, until `done` or `limit`; false on the limit.
inline bool turnUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

inline double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Waits, idle, until the window has swapped one more frame.
inline bool waitForFrame(QQuickWindow& window) {
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    bool swapped = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(2000);
    window.update();
    loop.exec();
    return swapped;
}

} // namespace kestro::bench

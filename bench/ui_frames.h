#pragma once

// What the window benchmarks measure a frame with: the UI thread's CPU time, and an idle wait
// for the next swapped frame.

#include <QEventLoop>
#include <QObject>
#include <QQuickWindow>
#include <QTimer>
#include <ctime>

namespace kestro::bench {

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

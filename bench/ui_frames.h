#pragma once

// What the window benchmarks measure a frame with: the UI thread's CPU time, an idle wait for
// the next swapped frame, and a wait for a condition.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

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

// Scrolls `view` (a Flickable) from its top to its end, `step` pixels a frame, and answers
// the UI thread's CPU time of each frame, sorted; `afterFrame(index)` runs after each. None when
// the window stopped drawing.
template <typename AfterFrame>
std::optional<std::vector<double>> scrollFrames(QQuickWindow& window, QQuickItem& view, double step,
                                                AfterFrame afterFrame) {
    std::vector<double> frames;
    const double end = view.property("contentHeight").toDouble() - view.height();
    for (double y = 0; y < end; y += step) {
        const double start = threadCpuMs();
        view.setProperty("contentY", y);
        if (!waitForFrame(window))
            return std::nullopt;
        frames.push_back(threadCpuMs() - start);
        afterFrame(frames.size());
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

} // namespace kestro::bench

#pragma once
// Timing helpers for benchmarks that print their figures against a yardstick of the same run.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

// The fastest of `runs` runs of `work`, in seconds.
inline double bestSeconds(int runs, const std::function<void()>& work) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

// One figure beside its yardstick, the ratio and whether it meets `goal` (ratio ≤ goal).
inline void reportRatio(const char* what, double value, double yardstick, const char* unit,
                        double goal) {
    std::printf("%-44s %10.3f %-3s yardstick %10.3f %-3s ratio %5.3f (goal ≤ %.3f) %s\n", what,
                value, unit, yardstick, unit, value / yardstick, goal,
                value / yardstick <= goal ? "met" : "MISSED");
}

// The longest gap between turns of the UI loop while `work` runs on it, in milliseconds; `work`
// starts and calls the function it is given when it is done.
inline double longestGapMs(const std::function<void(std::function<void()>)>& work) {
    QEventLoop loop;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    sinceTick.start();
    ticker.start();
    work([&] { loop.quit(); });
    loop.exec();
    return double(longest) / 1e6;
}

/*
 * Turns nested event loops until a task, a condition or a time-out ends them.
 */
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QTimer>
#include <string>

namespace kestro::test {

namespace detail {
void waitForRun(TaskRun& run, std::chrono::milliseconds timeout) {
    // A task that never suspended has already called quit(), which has no effect on a loop not yet
    // running; entering exec() then would wait out the whole timeout.
    if (!run.done) {
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &run.loop, &QEventLoop::quit);
        deadline.start(timeout);
        run.loop.exec();
    }
    if (!run.done) {
        throw TaskTimeoutError("the task did not finish within " + std::to_string(timeout.count()) +
                               " ms");
    }
}
} // namespace detail

bool processEventsUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    if (predicate())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (predicate())
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    deadline.start(timeout);
    loop.exec();
    // Asked afresh, so a condition that came true between the last 5 ms poll and the deadline
    // still counts.
    return predicate();
}

void processEventsFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace kestro::test

#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include "toolkit/async/shared_future.h"

namespace kestro::test {

inline constexpr std::chrono::milliseconds kDefaultTaskTimeout{20'000};

// Thrown by runTask when the task does not finish in time; the test fails instead of hanging.
class TaskTimeoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
struct TaskRun {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
};

template <typename T> struct TaskRunOf : TaskRun {
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
};

// The run state is shared with the driving coroutine, so a task that finishes after a
// timeout still has somewhere to put its outcome.
template <typename T>
QCoro::Task<> driveTask(QCoro::Task<T> task, std::shared_ptr<TaskRunOf<T>> run) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            run->value.emplace();
        } else {
            run->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        run->error = std::current_exception();
    }
    run->done = true;
    run->loop.quit();
}

// Runs the event loop until the run is done or the timeout passes; throws TaskTimeoutError.
void waitForRun(TaskRun& run, std::chrono::milliseconds timeout);
} // namespace detail

// Runs the event loop until the task completes and answers its value, or rethrows its failure.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = kDefaultTaskTimeout) {
    auto run = std::make_shared<detail::TaskRunOf<T>>();
    detail::driveTask(std::move(task), run);
    detail::waitForRun(*run, timeout);
    if (run->error)
        std::rethrow_exception(run->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*run->value);
}

// Starts the task now and keeps its outcome, for a test that acts (moves time, answers a
// request) before it looks at the result.
template <typename T> SharedFuture<T> startTask(QCoro::Task<T> task) {
    return SharedFuture<T>::fromTask(std::move(task));
}

// The outcome of a started task, waiting up to `timeout` for it to settle.
template <typename T>
T outcomeOf(const SharedFuture<T>& future,
            std::chrono::milliseconds timeout = kDefaultTaskTimeout) {
    return runTask(future.wait(), timeout);
}

// Runs the task and answers what it threw, or nullptr when it succeeded.
template <typename T>
std::exception_ptr runTaskFailure(QCoro::Task<T> task,
                                  std::chrono::milliseconds timeout = kDefaultTaskTimeout) {
    try {
        runTask(std::move(task), timeout);
    } catch (const TaskTimeoutError&) {
        throw;
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Turns the event loop until `predicate` holds or `timeout` passes; answers the predicate.
bool processEventsUntil(const std::function<bool()>& predicate,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Turns the event loop for `duration`, letting timers and queued calls run.
void processEventsFor(std::chrono::milliseconds duration);

} // namespace kestro::test

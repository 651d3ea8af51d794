/*
 * Lets a plain function wait for a coroutine: await starts drive, which stores the task's value or
 * exception in an Outcome on await's stack, then quits that Outcome's nested event loop.
 */
#pragma once

#include <QEventLoop>
#include <QCoroTask>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace kestro::bench {

template <typename T> struct Outcome {
    QEventLoop loop;
    bool done = false;
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;
};

template <typename T> QCoro::Task<> drive(QCoro::Task<T> task, Outcome<T>* outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value.emplace();
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        // Kept for await to rethrow, since drive's own task is discarded.
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    outcome->loop.quit();
}

// Turns the UI event loop until the task is done, as a caller on the UI thread waits.
template <typename T> T await(QCoro::Task<T> task) {
    Outcome<T> outcome;
    drive(std::move(task), &outcome);
    // A task that finished without suspending has already called quit, which has no effect before
    // exec; entering the loop then would wait forever.
    if (!outcome.done)
        outcome.loop.exec();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

} // namespace kestro::bench

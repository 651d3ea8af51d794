#pragma once

#include <QCoroTask>
#include <QString>
#include <concepts>
#include <exception>
#include <functional>
#include <utility>

#include "toolkit/async/failure_report.h"
#include "toolkit/toolkit_export.h"

namespace kestro {

// Sees what escapes a spawned task, with the exception itself, before it is reported.
using SpawnErrorHook = std::function<void(const QString& tag, std::exception_ptr error)>;
// Installs the hook and answers the one it replaces, which the new one may call on.
KESTRO_TOOLKIT_EXPORT SpawnErrorHook setSpawnErrorHook(SpawnErrorHook hook);

// Hands what escapes a spawned task to the hook, then reports it at FailureLevel::error under
// its tag.
KESTRO_TOOLKIT_EXPORT void reportSpawnError(const QString& tag, std::exception_ptr error);

namespace detail {
template <typename T> QCoro::Task<> runSpawned(QCoro::Task<T> task, QString tag) {
    try {
        co_await std::move(task);
    } catch (...) {
        reportSpawnError(tag, std::current_exception());
    }
}

// The callable is a parameter, so it lives in this frame for as long as its coroutine runs:
// a capturing lambda coroutine would otherwise dangle once the lambda is gone.
template <typename F> QCoro::Task<> runSpawnedCallable(F callable, QString tag) {
    try {
        co_await std::invoke(callable);
    } catch (...) {
        reportSpawnError(tag, std::current_exception());
    }
}
} // namespace detail

// Starts work nobody awaits. Its failure is reported under the tag instead of vanishing.
template <typename T> void spawn(QCoro::Task<T> task, const QString& tag) {
    detail::runSpawned(std::move(task), tag);
}

template <typename F>
    requires std::invocable<F&>
void spawn(F callable, const QString& tag) {
    detail::runSpawnedCallable(std::move(callable), tag);
}

} // namespace kestro

#pragma once

#include <QCoroTask>
#include <QObject>
#include <chrono>
#include <memory>
#include <type_traits>
#include <utility>

#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/delete_later.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

// A race between the endings of some work and a time limit. Each ending (a socket that
// connects, one that fails, a reply) settles `promise`; when `limit` passes first, the promise
// is settled with what `onTimeout()` answers. Answers the first outcome. The timer starts at
// the call, so name the task and start the work before awaiting it:
//     auto waiting = awaitOrTimeout(settled, limit, [] { return false; }, timers);
//     socket->connectToHost(host, port);
//     const bool open = co_await std::move(waiting);
template <typename Promise, typename OnTimeout>
    requires(!std::is_void_v<typename Promise::Value>)
QCoro::Task<typename Promise::Value>
awaitOrTimeout(Promise promise, std::chrono::milliseconds limit, OnTimeout onTimeout,
               CancellableTimerStarter timers = {}) {
    const auto outcome = promise.future();
    const std::shared_ptr<void> deadline =
        orQtTimers(std::move(timers))(limit, [promise, onTimeout]() mutable {
            if (!promise.isDone())
                promise.complete(onTimeout());
        });
    co_return co_await outcome;
}

// Awaits the next emission of `signal` by `sender` for at most `limit`: true when it came,
// false when the limit passed or the sender was destroyed first.
template <typename Sender, typename Signal>
QCoro::Task<bool> awaitSignalOrTimeout(Sender* sender, Signal signal,
                                       std::chrono::milliseconds limit,
                                       CancellableTimerStarter timers = {}) {
    SharedFuture<bool>::Promise emitted;
    // The connections end with this wait: they are made on a receiver of its own.
    const std::unique_ptr<QObject, DeleteLater> receiver(new QObject());
    QObject::connect(sender, signal, receiver.get(),
                     [emitted]() mutable { emitted.complete(true); });
    QObject::connect(sender, &QObject::destroyed, receiver.get(),
                     [emitted]() mutable { emitted.complete(false); });
    QCoro::Task<bool> waiting =
        awaitOrTimeout(emitted, limit, [] { return false; }, std::move(timers));
    co_return co_await std::move(waiting);
}

} // namespace kestro

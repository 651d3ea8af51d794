#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <exception>
#include <memory>
#include <utility>

#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"

namespace kestro {

// What awaiting a SharedFuture throws when its promise was destroyed before it was settled.
class KESTRO_TOOLKIT_EXPORT PromiseAbandonedError : public KestroError {
public:
    PromiseAbandonedError();
};

template <typename T> class SharedFuture;
template <typename T>
QCoro::Task<> settleInto(QCoro::Task<T> task, typename SharedFuture<T>::Promise promise);

// A memoised result that several callers may await (a "ready" future, an in-flight refresh).
// A QCoro::Task has one awaiter; this has any number. Completion may come from any thread;
// awaiters resume on their own thread's event loop.
template <typename T> class SharedFuture {
public:
    // The writing end. Completing twice keeps the first outcome.
    class Promise {
    public:
        using Value = T;
        Promise() : state_(std::make_shared<QPromise<T>>()) { state_->start(); }
        SharedFuture future() const { return SharedFuture(state_->future()); }

        template <typename U = T>
            requires(!std::is_void_v<U>)
        void complete(U value) {
            if (isDone()) return;
            state_->addResult(std::move(value));
            state_->finish();
        }
        void complete()
            requires std::is_void_v<T>
        {
            if (isDone()) return;
            state_->finish();
        }
        void fail(std::exception_ptr error) {
            if (isDone()) return;
            state_->setException(error);
            state_->finish();
        }
        bool isDone() const { return state_->future().isFinished(); }

    private:
        std::shared_ptr<QPromise<T>> state_;
    };

    SharedFuture() = default;
    explicit SharedFuture(QFuture<T> future) : future_(std::move(future)) {}

    // Runs the task now and memoises its outcome.
    static SharedFuture fromTask(QCoro::Task<T> task) {
        Promise promise;
        spawn(settleInto<T>(std::move(task), promise), QStringLiteral("SharedFuture"));
        return promise.future();
    }

    // A template, so that SharedFuture<void> can be instantiated at all.
    template <typename U = T>
        requires(!std::is_void_v<U>)
    static SharedFuture ready(U value) {
        Promise p;
        p.complete(std::move(value));
        return p.future();
    }

    template <typename U = T>
    requires std::is_void_v<U>
    static SharedFuture ready() {
        Promise p;
        p.complete();
        return p.future();
    }

    bool isValid() const { return future_.isValid(); }
    bool isFinished() const { return future_.isFinished(); }
    QFuture<T> qfuture() const { return future_; }

    // Awaits the outcome; rethrows the failure, and fails with PromiseAbandonedError when the
    // promise went away unsettled (Qt then cancels the future, with no result).
    QCoro::Task<T> wait() const {
        QFuture<T> future = future_;
        // Awaited as a void future: QCoro's typed await would read the missing result itself.
        QFuture<void> finishing(future);
        co_await finishing; // rethrows a stored failure
        if (future.isCanceled())
            throw PromiseAbandonedError();
        if constexpr (!std::is_void_v<T>)
            co_return future.result();
    }

    // The awaiter owns the waiting task: a task that finished at once would otherwise be
    // destroyed with its result before the awaiting coroutine reads it.
    auto operator co_await() const { return Awaiter(wait()); }

private:
    class Awaiter {
    public:
        explicit Awaiter(QCoro::Task<T> task)
            : task_(std::move(task)), inner_(task_.operator co_await()) {}
        bool await_ready() { return inner_.await_ready(); }
        void await_suspend(std::coroutine_handle<> awaiting) { inner_.await_suspend(awaiting); }
        decltype(auto) await_resume() { return inner_.await_resume(); }

    private:
        QCoro::Task<T> task_;
        decltype(std::declval<const QCoro::Task<T>&>().operator co_await()) inner_;
    };

    QFuture<T> future_;
};

// Runs the task to its end and settles the promise with its outcome; never fails itself.
template <typename T>
QCoro::Task<> settleInto(QCoro::Task<T> task, typename SharedFuture<T>::Promise promise) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            promise.complete();
        } else {
            promise.complete(co_await std::move(task));
        }
    } catch (...) {
        promise.fail(std::current_exception());
    }
}

} // namespace kestro

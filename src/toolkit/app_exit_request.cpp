#include "toolkit/app_exit_request.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "toolkit/async/spawn.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

int signalPipe[2] = {-1, -1};

extern "C" void onExitSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// Runs one step within its bound; what escapes it is reported under its name.
QCoro::Task<> bounded(QString name, std::chrono::milliseconds bound, AppExitRequest::Step step,
                      CancellableTimerStarter timers) {
    try {
        QCoro::Task<> work = step();
        QCoro::Task<> limited = withTimeout(std::move(work), bound, std::move(timers));
        co_await std::move(limited);
    } catch (...) {
        reportSpawnError(QStringLiteral("exit: ") + name, std::current_exception());
    }
}

} // namespace

AppExitRequest::AppExitRequest(CancellableTimerStarter timers, Quit quit)
    : state_(std::make_shared<State>()) {
    state_->timers = std::move(timers);
    state_->quit = std::move(quit);
}

AppExitRequest& AppExitRequest::instance() {
    static AppExitRequest request;
    return request;
}

std::unique_ptr<Subscription> AppExitRequest::addHandler(QString name,
                                                         std::chrono::milliseconds bound,
                                                         Step handler) {
    const quint64 id = state_->nextId++;
    state_->handlers.emplace(id, Handler{std::move(name), bound, std::move(handler)});
    return std::make_unique<Subscription>(
        [weak = std::weak_ptr<State>(state_), id] {
            if (const auto state = weak.lock())
                state->handlers.erase(id);
        });
}

void AppExitRequest::setFinalStep(std::chrono::milliseconds bound, Step step) {
    state_->finalStep = Handler{QStringLiteral("final step"), bound, std::move(step)};
}

SharedFuture<void> AppExitRequest::request() {
    if (!state_->running)
        state_->running = SharedFuture<void>::fromTask(run(state_));
    return *state_->running;
}

QCoro::Task<> AppExitRequest::run(std::shared_ptr<State> state) {
    // All handlers start before any is awaited, so the exit waits for the longest bound only.
    std::vector<Handler> registered;
    for (const auto& [id, handler] : state->handlers)
        registered.push_back(handler);
    std::vector<SharedFuture<void>> handlers;
    for (const Handler& handler : registered) {
        handlers.push_back(SharedFuture<void>::fromTask(
            bounded(handler.name, handler.bound, handler.step, state->timers)));
    }
    for (const SharedFuture<void>& handler : handlers)
        co_await handler;
    if (state->finalStep) {
        const Handler last = *state->finalStep;
        QCoro::Task<> settling = bounded(last.name, last.bound, last.step, state->timers);
        co_await std::move(settling);
    }
    if (state->quit)
        state->quit(state->exitCode);
    else
        QCoreApplication::exit(state->exitCode);
}

void AppExitRequest::installSignalHandlers() {
    if (signalPipe[0] >= 0)
        return;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw KestroError(QStringLiteral("no pipe for the exit signals"));
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read,
                                         QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        AppExitRequest::instance().request();
    });
    struct sigaction action = {};
    action.sa_handler = onExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace kestro

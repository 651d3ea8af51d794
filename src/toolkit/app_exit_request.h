#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/subscription.h"
#include "toolkit/toolkit_export.h"

namespace kestro {

// The app's one way out: the main window's close and SIGTERM, SIGINT and SIGHUP all become one
// exit request. It lets the registered handlers finish, each within its own bound, then runs
// the final step (the preferences' settle) within its bound, then quits the event loop with
// the exit code (0 unless set). So a logout ends a session as cleanly as the close button.
// UI thread only.
class KESTRO_TOOLKIT_EXPORT AppExitRequest {
public:
    using Step = std::function<QCoro::Task<>()>;
    using Quit = std::function<void(int code)>;

    // Empty timers are QTimer ones; an empty quit is QCoreApplication::exit.
    explicit AppExitRequest(CancellableTimerStarter timers = {}, Quit quit = {});

    static AppExitRequest& instance();

    // Work an exit waits for, at most `bound`; it ends with the subscription. The handlers run
    // side by side; one that fails or overruns is reported under its name and the exit goes on.
    [[nodiscard]] std::unique_ptr<Subscription> addHandler(QString name,
                                                           std::chrono::milliseconds bound,
                                                           Step handler);
    // What runs after the handlers, at most `bound`; a later call replaces it.
    void setFinalStep(std::chrono::milliseconds bound, Step step);
    void setExitCode(int code) { state_->exitCode = code; }
    int exitCode() const { return state_->exitCode; }

    // Starts the exit; a request while one runs joins it.
    SharedFuture<void> request();
    bool requested() const { return state_->running.has_value(); }

    // Turns SIGTERM, SIGINT and SIGHUP into requests of the instance in force: the signal
    // handler writes one byte to a pipe, which a socket notifier on the calling (UI) thread
    // reads. Once per process; later calls do nothing.
    static void installSignalHandlers();

private:
    struct Handler {
        QString name;
        std::chrono::milliseconds bound;
        Step step;
    };
    // Shared with an exit in flight, so a test's instance going away leaves it something to run on.
    struct State {
        CancellableTimerStarter timers;
        Quit quit;
        std::map<quint64, Handler> handlers;
        quint64 nextId = 0;
        std::optional<Handler> finalStep;
        int exitCode = 0;
        std::optional<SharedFuture<void>> running;
    };
    static QCoro::Task<> run(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

} // namespace kestro

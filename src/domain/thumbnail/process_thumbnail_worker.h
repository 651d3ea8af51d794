#pragma once

#include <QPointer>
#include <QProcess>
#include <QString>
#include <chrono>
#include <map>
#include <memory>
#include <optional>

#include "domain/thumbnail/thumbnail_worker.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

class Subscription;

// A thumbnail worker as a child process (kestro-thumbnail-worker beside the app): a crash or a
// hang inside libmpv ends only the child, and a child can be killed where a thread could not.
// The child dies with the app (PR_SET_PDEATHSIG). Killing is SIGKILL, reaped without waiting.
class ProcessThumbnailWorker : public ThumbnailWorker {
public:
    static constexpr std::chrono::milliseconds kReadyBound{10000};
    static constexpr std::chrono::milliseconds kShutdownBound{10000};

    // The worker's program beside the running app.
    static QString defaultProgram();

    // Starts the child and waits for it to say it is ready. Throws when it cannot start.
    static QCoro::Task<std::shared_ptr<ProcessThumbnailWorker>>
    spawn(MpvWorkerConfig config, QString program = defaultProgram(),
          CancellableTimerStarter timers = {});

    ~ProcessThumbnailWorker() override;

    QCoro::Task<ThumbnailMessage> run(std::int64_t id, ThumbnailMessage job) override;
    void cancel(std::int64_t id) override;
    QCoro::Task<> shutdown() override;
    void abandon() override;
    bool closed() const override { return state_->closed; }
    bool ended() const override { return state_->ended; }

    qint64 pid() const { return state_->pid; }
    // Shuts every live worker down (those that answer "bye" within `bound`), then kills the rest
    // and drops their markers: the exit's handler.
    static QCoro::Task<> shutdownAll(std::chrono::milliseconds bound);
    // The exit handler "Thumbnail workers", registered with the first spawn.
    static void registerExitHandler();

private:
    struct State {
        QPointer<QProcess> process;
        qint64 pid = 0;
        std::optional<QString> markerPath;
        CancellableTimerStarter timers;
        ThumbnailFrameReader reader;
        std::map<std::int64_t, SharedFuture<ThumbnailMessage>::Promise> pending;
        SharedFuture<void>::Promise ready;
        SharedFuture<void>::Promise bye;
        bool readySeen = false;
        bool byeSeen = false;
        bool closed = false;
        bool ended = false;
        QByteArray stderrLine;
    };

    explicit ProcessThumbnailWorker(std::shared_ptr<State> state);
    static void onMessage(State& state, const ThumbnailMessage& message);
    static void onExited(const std::shared_ptr<State>& state);
    static void failPending(State& state, GrabStatus status);
    static void kill(State& state);
    static void dropMarker(const State& state, const QString& reason);

    std::shared_ptr<State> state_;
};

} // namespace kestro

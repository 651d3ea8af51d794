/*
 * Runs thumbnail jobs in a child process and exchanges framed messages with it over standard input
 * and output. Spawning sends "boot" and waits for "ready"; each job then parks a promise under its
 * id, which the matching "result" completes. The worker object, its coroutines and the process
 * handlers share one state, which the handlers hold weakly. Once that state is marked closed, no
 * new job is sent, and whatever closes it also answers the jobs still pending. At application
 * exit, the workers still running are shut down together.
 */
#include "domain/thumbnail/process_thumbnail_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

#include "core/logging/file_log_service.h"
#include "core/logging/log_redaction.h"
#include "toolkit/app_exit_request.h"
#include "toolkit/async/await_signal.h"
#include "toolkit/async/settles_within.h"
#include "toolkit/subscription.h"

namespace kestro {

namespace {

const QString kWorkerTag = QStringLiteral("Thumbnail");

// Every worker not yet closed, for the exit's shutdown.
std::vector<std::weak_ptr<void>>& liveWorkers() {
    // Held as void because the state type is private to the class; shutdownAll casts the entries
    // back. Entries whose state is gone are skipped there.
    static std::vector<std::weak_ptr<void>> workers;
    return workers;
}

} // namespace

QString ProcessThumbnailWorker::defaultProgram() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("kestro-thumbnail-worker"));
}

ProcessThumbnailWorker::ProcessThumbnailWorker(std::shared_ptr<State> state)
    : state_(std::move(state)) {}

ProcessThumbnailWorker::~ProcessThumbnailWorker() {
    // A worker nobody holds any more is let go like an abandoned one.
    if (!state_->closed) {
        state_->closed = true;
        // Coroutines waiting in run() hold the state themselves, so they outlive this object and
        // need an answer here.
        failPending(*state_, GrabStatus::cancelled);
        kill(*state_);
    }
}

QCoro::Task<std::shared_ptr<ProcessThumbnailWorker>>
ProcessThumbnailWorker::spawn(MpvWorkerConfig config, QString program,
                              CancellableTimerStarter timers) {
    registerExitHandler();
    auto state = std::make_shared<State>();
    state->markerPath = config.markerPath;
    state->timers = orQtTimers(std::move(timers));
    auto* process = new QProcess();
    state->process = process;
    process->setProgram(program);
    // Log text on standard error must not mix with the message frames on standard output.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // The modifier runs in the child between fork and exec, so it may make only async-signal-safe
    // calls.
    process->setChildProcessModifier([] {
        // A killed app takes its workers along.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    // The handlers hold the state weakly, so a running process does not keep it alive once the
    // worker and its coroutines have let go.
    const std::weak_ptr<State> weak = state;
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [weak, process] {
        const std::shared_ptr<State> s = weak.lock();
        if (!s)
            return;
        s->reader.append(process->readAllStandardOutput());
        try {
            // One read can bring several messages, so the loop goes on until the reader has none
            // left to give.
            while (std::optional<ThumbnailMessage> message = s->reader.next())
                onMessage(*s, *message);
        } catch (const ThumbnailMessageError& error) {
            // A broken stream cannot be trusted again: the worker is let go.
            FileLogService::instance().warning(
                kWorkerTag, QStringLiteral("thumbnail worker stream broken: ") + error.what());
            // Set before the kill, so that onExited takes the coming death as intended: it neither
            // sets ended nor removes the marker.
            s->closed = true;
            failPending(*s, GrabStatus::workerWedged);
            kill(*s);
        }
    });
    QObject::connect(process, &QProcess::readyReadStandardError, process, [weak, process] {
        const std::shared_ptr<State> s = weak.lock();
        if (!s)
            return;
        s->stderrLine.append(process->readAllStandardError());
        qsizetype end = 0;
        // A chunk may end in the middle of a line. After "ab\ncd", "ab" is logged and "cd" waits
        // in stderrLine for its newline.
        while ((end = s->stderrLine.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(s->stderrLine.left(end)).trimmed();
            s->stderrLine.remove(0, end + 1);
            if (!line.isEmpty())
                FileLogService::instance().debug(kWorkerTag, QStringLiteral("worker: ") +
                                                           redactFreeText(line));
        }
    });
    QObject::connect(process, &QProcess::finished, process, [weak, process] {
        if (const std::shared_ptr<State> s = weak.lock())
            onExited(s);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [weak, process](QProcess::ProcessError error) {
                         // QProcess emits no finished signal after FailedToStart, so that case is
                         // handled here. A crash is followed by finished and would otherwise be
                         // handled twice.
                         if (error != QProcess::FailedToStart)
                             return;
                         if (const std::shared_ptr<State> s = weak.lock())
                             onExited(s);
                         process->deleteLater();
                     });
    process->start(QIODevice::ReadWrite);
    // Blocks the calling thread for up to 5000 ms; the wait for "ready" further down suspends
    // instead.
    if (!process->waitForStarted(5000)) {
        const QString reason = process->errorString();
        process->deleteLater();
        throw std::runtime_error("thumbnail worker did not start: " + reason.toStdString());
    }
    state->pid = process->processId();
    // Listed from the start: a quit while it still boots ends it too, not only the app's death.
    liveWorkers().push_back(state);
    process->write(encodeThumbnailFrame(
        ThumbnailMessage::array({"boot", config.toMap(), QCoreApplication::applicationPid()})));

    const SharedFuture<void> ready = state->ready.future();
    const bool answered = co_await settlesWithin(kReadyBound, state->timers, ready);
    // A settled future alone does not prove readiness, since onExited completes it as well. A
    // child that dies while booting is told apart by readySeen still being false.
    if (!answered || !state->readySeen || state->closed) {
        state->closed = true;
        kill(*state);
        throw std::runtime_error("thumbnail worker did not answer");
    }
    // The constructor is private, so std::make_shared could not call it.
    co_return std::shared_ptr<ProcessThumbnailWorker>(new ProcessThumbnailWorker(state));
}

void ProcessThumbnailWorker::onMessage(State& state, const ThumbnailMessage& message) {
    // The shapes understood are ["ready"], ["result", id, payload] and ["bye"]. Anything else is
    // ignored without closing the worker.
    if (!message.is_array() || message.empty() || !message[0].is_string())
        return;
    const std::string tag = message[0].get<std::string>();
    if (tag == "ready") {
        state.readySeen = true;
        state.ready.complete();
    } else if (tag == "result" && message.size() >= 3 && message[1].is_number_integer()) {
        const auto it = state.pending.find(message[1].get<std::int64_t>());
        if (it == state.pending.end())
            return; // no longer pending: a late answer
        // The promise is copied out and its entry erased before completion, so a waiter that
        // resumes at once already finds the id gone.
        SharedFuture<ThumbnailMessage>::Promise promise = it->second;
        state.pending.erase(it);
        promise.complete(message[2]);
    } else if (tag == "bye") {
        state.byeSeen = true;
        state.bye.complete();
    }
}

void ProcessThumbnailWorker::onExited(const std::shared_ptr<State>& state) {
    // Both futures are completed so that no one waits out a full bound for a dead child. Waiters
    // must look at readySeen or byeSeen to learn whether the message really came.
    state->ready.complete();
    state->bye.complete();
    // Must be tested before closed is set below, or an unexpected death would look like an
    // intended one.
    if (!state->byeSeen && !state->closed) {
        // The app lives on: this death says nothing against the engine at the next launch.
        state->ended = true;
        dropMarker(*state, QStringLiteral("worker process ended"));
    }
    state->closed = true;
    failPending(*state, GrabStatus::workerWedged);
}

void ProcessThumbnailWorker::failPending(State& state, GrabStatus status) {
    std::map<std::int64_t, SharedFuture<ThumbnailMessage>::Promise> pending;
    // The map is emptied before any promise completes, so code resumed by a completion can change
    // state.pending without disturbing this loop.
    pending.swap(state.pending);
    for (auto& [id, promise] : pending)
        promise.complete(statusOnlyResultMap(status));
}

void ProcessThumbnailWorker::kill(State& state) {
    // SIGKILL ends even a stopped child at once; QProcess reaps it and deletes itself then.
    if (state.process && state.process->state() != QProcess::NotRunning)
        state.process->kill();
}

void ProcessThumbnailWorker::dropMarker(const State& state, const QString& reason) {
    if (!state.markerPath || !QFile::exists(*state.markerPath))
        return;
    QFile::remove(*state.markerPath);
    FileLogService::instance().info(
        kWorkerTag, QStringLiteral("self-heal: liveness=\"excused:wedged_worker\" marker removed (%1)")
                  .arg(reason));
}

QCoro::Task<ThumbnailMessage> ProcessThumbnailWorker::run(std::int64_t id, ThumbnailMessage job) {
    // A closed worker answers at once with a cancelled result; nothing is written to the child.
    if (state_->closed || !state_->process)
        co_return statusOnlyResultMap(GrabStatus::cancelled);
    SharedFuture<ThumbnailMessage>::Promise promise;
    // Registered before the job is written, so its result finds the entry. The id must not be
    // pending already: emplace keeps the older entry, and this promise would not be stored.
    state_->pending.emplace(id, promise);
    state_->process->write(encodeThumbnailFrame(ThumbnailMessage::array({"job", id, job})));
    const SharedFuture<ThumbnailMessage> result = promise.future();
    // Keeps the state alive across the wait even if the worker object is destroyed meanwhile; its
    // destructor then supplies the answer.
    const std::shared_ptr<State> keep = state_;
    co_return co_await result.wait();
}

// Only asks the child to stop. The entry stays pending, so run() still ends through a result or
// through failPending.
void ProcessThumbnailWorker::cancel(std::int64_t id) {
    if (!state_->closed && state_->process)
        state_->process->write(encodeThumbnailFrame(ThumbnailMessage::array({"cancel", id})));
}

QCoro::Task<> ProcessThumbnailWorker::shutdown() {
    const std::shared_ptr<State> state = state_;
    if (state->closed)
        co_return;
    // Set before the wait, so that a second shutdown, a new job or a cancel returns at once and
    // the child's exit does not count as unexpected.
    state->closed = true;
    if (state->process)
        state->process->write(encodeThumbnailFrame(ThumbnailMessage::array({"shutdown"})));
    const SharedFuture<void> bye = state->bye.future();
    const bool inTime = co_await settlesWithin(kShutdownBound, state->timers, bye);
    // The future also settles when the child dies without a "bye", hence the second test.
    if (!inTime || !state->byeSeen)
        dropMarker(*state, QStringLiteral("shutdown timed out"));
    // Done after the wait: results that arrive before the goodbye still reach their callers, and
    // only the jobs left over are cancelled.
    failPending(*state, GrabStatus::cancelled);
    kill(*state);
}

// Lets the worker go without a goodbye or a wait. Pending jobs get workerWedged here, where
// shutdown answers cancelled.
void ProcessThumbnailWorker::abandon() {
    if (state_->closed)
        return;
    state_->closed = true;
    failPending(*state_, GrabStatus::workerWedged);
    dropMarker(*state_, QStringLiteral("abandoned"));
    kill(*state_);
}

QCoro::Task<> ProcessThumbnailWorker::shutdownAll(std::chrono::milliseconds bound) {
    std::vector<std::shared_ptr<State>> states;
    for (const std::weak_ptr<void>& weak : liveWorkers()) {
        if (std::shared_ptr<void> held = weak.lock()) {
            auto state = std::static_pointer_cast<State>(held);
            // Goes by the running process and not by closed, so a worker in the middle of its own
            // shutdown is included.
            if (state->process && state->process->state() != QProcess::NotRunning)
                states.push_back(state);
        }
    }
    liveWorkers().clear();
    std::vector<SharedFuture<void>> byes;
    // Every child is told before the first wait, so they wind down side by side within the one
    // bound.
    for (const std::shared_ptr<State>& state : states) {
        state->closed = true;
        state->process->write(encodeThumbnailFrame(ThumbnailMessage::array({"shutdown"})));
        byes.push_back(state->bye.future());
    }
    CancellableTimerStarter timers = orQtTimers({});
    QElapsedTimer waited;
    waited.start();
    // One bound for all of them: what has not said goodbye by its end is killed.
    for (const SharedFuture<void>& bye : byes) {
        // With a bound of 900 ms and 300 ms already spent, the next worker gets 600 ms. The first
        // one to miss its share ends the loop, as the time is then used up.
        const auto left = bound - std::chrono::milliseconds(waited.elapsed());
        if (left.count() <= 0 || !(co_await settlesWithin(left, timers, bye)))
            break;
    }
    for (const std::shared_ptr<State>& state : states) {
        // Checked for each worker, so one that said goodbye keeps its marker untouched even if the
        // loop above stopped before reaching it.
        if (!state->byeSeen)
            dropMarker(*state, QStringLiteral("shutdown timed out"));
        failPending(*state, GrabStatus::cancelled);
        kill(*state);
    }
}

// The static is initialised once, so later spawns add no second handler. The shutdown gets 900 ms
// of the handler's 1000, which leaves 100 ms for dropping markers and killing.
void ProcessThumbnailWorker::registerExitHandler() {
    // Kept for the process's life: the exit may run during static destruction's lead-up.
    [[maybe_unused]] static Subscription* handler =
        AppExitRequest::instance()
            .addHandler(QStringLiteral("Thumbnail workers"), std::chrono::milliseconds(1000),
                        [] { return shutdownAll(std::chrono::milliseconds(900)); })
            .release();
}

} // namespace kestro

/*
 * Gives property writes and commands a numbered entry with a promise, which the backend's reply, a
 * timeout or the shutdown completes, whichever comes first. Setters and commands go through
 * queue(); the backend answers through the deliver methods, which find the entry by its id and let
 * the waiting coroutine go on. Reads bypass that table: they await the backend directly and are
 * chained so that one ends before the next starts. Value observation combines change notifications
 * with such reads and adds its own chain and retry wait per registration. A backend has to be set
 * through open() or setBackend() before requests are made, and deliverClosed() is final.
 */
#include "domain/engine/mpv_channel.h"

#include <QTimer>
#include <algorithm>
#include <stdexcept>

#include "core/logging/file_log_service.h"
#include "domain/engine/mpv_channel_weak_client.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

constexpr std::chrono::milliseconds kRetryBase{250};
constexpr int kRetryDoublings = 4;
constexpr std::chrono::seconds kGiveUpAfter{60};

void warn(const QString& message) {
    fileLog().warning(MpvChannel::kLogTag, message);
}

// "0:00:03.000000": hours, minutes and seconds with six decimals.
QString durationText(std::chrono::microseconds duration) {
    // Each unit is cut from the total by integer division. 3,725,000,042 microseconds give 1 hour,
    // 62 % 60 = 2 minutes, 3725 % 60 = 5 seconds and a rest of 42, so "1:02:05.000042". Hours are
    // neither padded nor wrapped.
    const qint64 micros = duration.count();
    const qint64 hours = micros / 3'600'000'000;
    const qint64 minutes = micros / 60'000'000 % 60;
    const qint64 seconds = micros / 1'000'000 % 60;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(micros % 1'000'000, 6, 10, QLatin1Char('0'));
}

// Completes the promise when the scope ends, however it ends.
struct CompleteOnExit {
    // A copy of the chain's promise, sharing its state with the future the next run waits on.
    // Without completion on every exit, an exception or early return would leave the later runs
    // waiting forever.
    SharedFuture<void>::Promise promise;
    ~CompleteOnExit() { promise.complete(); }
};

} // namespace

// State of one observeValue() registration, shared by the observer callback and the runs it
// starts, so a run still suspended keeps it alive after the observers are cleared.
struct MpvChannel::ValueObservation {
    QString name;
    std::function<QCoro::Task<bool>(QString)> onValue;
    // Raised by one on every notification. A run remembers the number it was started with and is
    // outdated as soon as the two differ.
    quint64 generation = 0;
    // The end of the last run; the next run starts after it.
    SharedFuture<void> chain;
    // Cuts the retry wait of the run in progress short.
    std::optional<SharedFuture<void>::Promise> wake;
};

MpvChannel::MpvChannel(CancellableTimerStarter timers, QObject* parent)
    : QObject(parent), timers_(orQtTimers(std::move(timers))) {}

MpvChannel::~MpvChannel() {
    // The entries move to a local map first, so the loop stays valid even if a waiter that goes on
    // reaches back into pending_.
    std::map<quint64, Pending> pending;
    pending.swap(pending_);
    for (auto& [id, entry] : pending)
        entry.promise.complete(kMpvReplyClosed);
    // The backend goes first: its pump must stop posting here.
    backend_.reset();
}

QCoro::Task<> MpvChannel::open(HandleSource handle, FallbackFactory fallback) {
    // The channel can be destroyed while the handle is awaited; members may be touched after that
    // only if this pointer is still set.
    const QPointer<MpvChannel> self(this);
    std::unique_ptr<MpvObservingBackend> backend;
    QString failure;
    try {
        const qint64 address = co_await handle();
        if (!self)
            co_return;
        backend = MpvWeakClientBackend::start(address, *this);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // Also covers a handle source that threw after the channel was gone, since the exception skips
    // the check inside the try block.
    if (!self)
        co_return;
    if (backend) {
        setBackend(std::move(backend), true);
        fileLog().info(kLogTag, QStringLiteral("backend: async weak client"));
        co_return;
    }
    fileLog().error(kLogTag,
                    QStringLiteral("the async weak client failed to open; writes fall back to "
                                   "synchronous calls on the UI loop"),
                    failure);
    // Without a fallback the failure goes to the awaiting caller and backend_ stays empty, so
    // later requests throw std::logic_error until a backend is set.
    if (!fallback)
        throw KestroError(QStringLiteral("the async weak client failed to open: ") + failure);
    setBackend(fallback(*this), false);
    fileLog().info(kLogTag, QStringLiteral("backend: SYNC FALLBACK"));
}

void MpvChannel::setBackend(std::unique_ptr<MpvObservingBackend> backend, bool isAsync) {
    if (backend_)
        throw std::logic_error("MpvChannel: the backend is set once");
    backend_ = std::move(backend);
    isAsync_ = isAsync;
}

// Registers a request and hands it to the backend. `call` runs before this returns, so callers may
// capture their locals by reference. `refusal` is written only when the result is empty.
std::optional<SharedFuture<int>> MpvChannel::queue(const QString& label,
                                                   const std::function<int(quint64 replyId)>& call,
                                                   int* refusal) {
    // Checked before the backend, so a channel closed before it got one answers closed instead of
    // throwing.
    if (closed_) {
        *refusal = kMpvReplyClosed;
        return std::nullopt;
    }
    if (!backend_)
        throw std::logic_error("MpvChannel: used before it was opened");
    const quint64 id = nextReplyId_++;
    SharedFuture<int>::Promise promise;
    // The entry must exist before the call: a backend may deliver the reply from inside it, and
    // deliverReply() drops ids it does not find.
    pending_.emplace(id, Pending{promise, nullptr});
    int code = 0;
    try {
        code = call(id);
    } catch (...) {
        // No reply will be awaited for a call that threw, so its entry must not stay behind.
        pending_.erase(id);
        throw;
    }
    if (code < 0) {
        pending_.erase(id);
        // A client already gone answers closed; the channel closes with the pump's next message.
        if (code != kMpvReplyClosed)
            warn(label + QStringLiteral(" refused: ") + QString::number(code));
        *refusal = code;
        return std::nullopt;
    }
    // The reply may already have come (a backend answering in the call itself).
    if (const auto it = pending_.find(id); it != pending_.end()) {
        // The wait starts once the backend has accepted the request. The callback looks the id up
        // again, because the entry may have been answered in the meantime.
        it->second.timer = timers_(kReplyWait, [this, id, label] {
            const auto found = pending_.find(id);
            if (found == pending_.end())
                return;
            SharedFuture<int>::Promise timedOut = found->second.promise;
            // Removed before the promise completes, so a reply arriving later finds no entry and
            // is ignored. The timeout code therefore does not tell whether the engine carried out
            // the request.
            pending_.erase(found);
            warn(label + QStringLiteral(": no reply in ") + durationText(kReplyWait));
            timedOut.complete(kMpvReplyTimedOut);
        });
    }
    return promise.future();
}

QCoro::Task<int> MpvChannel::set(QString name, QString value) {
    int refusal = 0;
    const std::optional<SharedFuture<int>> reply = queue(
        name + QLatin1Char('=') + value,
        [this, &name, &value](quint64 id) { return backend_->setAsync(id, name, value); },
        &refusal);
    if (!reply)
        co_return refusal;
    const SharedFuture<int> future = *reply;
    co_return co_await future;
}

QCoro::Task<int> MpvChannel::setAll(MpvWrites writes) {
    const MpvSetAllReport report = co_await runSetAll(std::move(writes));
    co_return report.code;
}

QCoro::Task<MpvSetAllReport> MpvChannel::setAllReport(MpvWrites writes) {
    return runSetAll(std::move(writes));
}

// Queues the whole batch without waiting in between, then collects the replies. With writes A, B,
// C where B is refused with -5, C is not sent and queued is 1; the code is -5 if A answers 0, but
// A's own code if that is non-zero. An empty batch gives code 0 and queued 0.
QCoro::Task<MpvSetAllReport> MpvChannel::runSetAll(MpvWrites writes) {
    std::vector<SharedFuture<int>> replies;
    int queued = 0;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const auto& write = writes[i];
        const QString label = write.first + QLatin1Char('=') + write.second;
        int refusal = 0;
        const std::optional<SharedFuture<int>> reply = queue(
            label,
            [this, &write](quint64 id) { return backend_->setAsync(id, write.first, write.second); },
            &refusal);
        if (reply) {
            replies.push_back(*reply);
            ++queued;
            continue;
        }
        // The refusal takes its place in the list as a finished reply, so an earlier write's
        // failure still comes first in the report.
        replies.push_back(SharedFuture<int>::ready(refusal));
        if (const std::size_t later = writes.size() - i - 1; later > 0) {
            warn(label + QStringLiteral(" refused: ") + QString::number(later) +
                 QStringLiteral(" later write(s) of the batch not queued"));
        }
        break;
    }
    int code = 0;
    // Later replies are awaited even after a failure, so the report comes only when every queued
    // write is settled. The reply timers started at queueing and run side by side, so several
    // silent writes do not add up their waits.
    for (const SharedFuture<int>& reply : replies) {
        const SharedFuture<int> awaited = reply;
        const int result = co_await awaited;
        if (code == 0)
            code = result;
    }
    co_return MpvSetAllReport{code, queued};
}

QCoro::Task<int> MpvChannel::command(QStringList args) {
    int refusal = 0;
    const std::optional<SharedFuture<int>> reply = queue(
        args.join(QLatin1Char(' ')),
        [this, &args](quint64 id) { return backend_->commandAsync(id, args); }, &refusal);
    if (!reply)
        co_return refusal;
    const SharedFuture<int> future = *reply;
    co_return co_await future;
}

MpvChannel::CommandFunction MpvChannel::commandFunction() {
    // Holds the channel weakly, so the function may outlive it and then answers closed. The lambda
    // is a plain function returning a task, not a coroutine itself, so its capture is not needed
    // once the task exists.
    return [self = QPointer<MpvChannel>(this)](QStringList args) -> QCoro::Task<int> {
        if (!self)
            return []() -> QCoro::Task<int> { co_return kMpvReplyClosed; }();
        return self->command(std::move(args));
    };
}

QCoro::Task<std::optional<MpvPropertyTexts>> MpvChannel::read(QStringList names,
                                                              std::chrono::milliseconds timeout) {
    if (closed_)
        return []() -> QCoro::Task<std::optional<MpvPropertyTexts>> { co_return std::nullopt; }();
    // The place in the chain is taken here, at the call: this read waits for the former end of the
    // chain and becomes the new end. Reads therefore run in call order.
    SharedFuture<void>::Promise done;
    SharedFuture<void> previous = readChain_;
    readChain_ = done.future();
    return runRead(std::move(names), timeout, std::move(previous), std::move(done));
}

QCoro::Task<std::optional<MpvPropertyTexts>> MpvChannel::runRead(QStringList names,
                                                                 std::chrono::milliseconds timeout,
                                                                 SharedFuture<void> previous,
                                                                 SharedFuture<void>::Promise done) {
    const CompleteOnExit chainStep{done};
    const QPointer<MpvChannel> self(this);
    // The first read of a channel finds a default-constructed future, which has nothing to wait
    // for.
    if (previous.isValid())
        co_await previous;
    // Earlier reads may have taken a while, so the channel can have closed or gone since read()
    // checked.
    if (!self || closed_)
        co_return std::nullopt;
    if (!backend_)
        throw std::logic_error("MpvChannel: used before it was opened");
    std::optional<MpvPropertyTexts> values;
    QString failure;
    try {
        values = co_await backend_->read(names, timeout);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // A backend exception becomes a warning and an empty result; callers see it just like a read
    // that failed as a whole.
    if (!failure.isNull()) {
        warn(QStringLiteral("read ") + names.join(QLatin1Char(',')) + QStringLiteral(" failed: ") +
             failure);
        co_return std::nullopt;
    }
    co_return values;
}

// An empty result means the whole read failed. A single unreadable property comes back as empty
// text, which observeValue() hands to its listener like any other value.
QCoro::Task<std::optional<QString>> MpvChannel::readOne(QString name) {
    QStringList names(name);
    const std::optional<MpvPropertyTexts> values = co_await read(std::move(names), kReadTimeout);
    if (!values)
        co_return std::nullopt;
    co_return values->value(name);
}

QCoro::Task<QString> MpvChannel::readOrEmpty(QString name) {
    const std::optional<QString> value = co_await readOne(std::move(name));
    co_return value.value_or(QString());
}

bool MpvChannel::observe(const QString& name, std::function<void()> onChange) {
    if (closed_)
        return false;
    if (!backend_)
        throw std::logic_error("MpvChannel: used before it was opened");
    const quint64 id = nextObserveId_++;
    // Stored before the backend is asked, so a change reported during that call already finds its
    // callback. An accepted observer stays until the channel closes or is destroyed.
    observers_[id] = std::move(onChange);
    const int code = backend_->observe(id, name);
    if (code < 0) {
        observers_.erase(id);
        warn(QStringLiteral("observe ") + name + QStringLiteral(" refused: ") +
             QString::number(code));
        return false;
    }
    return true;
}

bool MpvChannel::observeValue(const QString& name,
                              std::function<QCoro::Task<bool>(QString value)> onValue) {
    auto observation = std::make_shared<ValueObservation>();
    observation->name = name;
    observation->onValue = std::move(onValue);
    const QPointer<MpvChannel> self(this);
    return observe(name, [self, observation] {
        // The new number outdates the run in progress, and completing its wake promise ends its
        // retry wait at once. Otherwise the new run, which has to wait for the old one, could be
        // held up for up to 4 s.
        const quint64 generation = ++observation->generation;
        if (observation->wake) {
            observation->wake->complete();
            observation->wake.reset();
        }
        SharedFuture<void>::Promise done;
        SharedFuture<void> previous = observation->chain;
        observation->chain = done.future();
        // The run is a static coroutine holding a weak channel pointer and the shared state, so it
        // depends on neither the channel nor this callback staying alive.
        spawn(runValueObservation(self, observation, generation, std::move(previous),
                                  std::move(done)),
              QString::fromLatin1(kLogTag));
    });
}

QCoro::Task<> MpvChannel::runValueObservation(QPointer<MpvChannel> channel,
                                              std::shared_ptr<ValueObservation> observation,
                                              quint64 generation, SharedFuture<void> previous,
                                              SharedFuture<void>::Promise done) {
    const CompleteOnExit chainStep{done};
    if (previous.isValid())
        co_await previous;
    QString failure;
    try {
        co_await valueRun(channel, observation, generation);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // An exception from the listener ends only this run; the next notification starts a fresh one.
    if (!failure.isNull())
        warn(observation->name + QStringLiteral(" listener failed: ") + failure);
}

QCoro::Task<> MpvChannel::valueRun(QPointer<MpvChannel> channel,
                                   std::shared_ptr<ValueObservation> observation,
                                   quint64 generation) {
    // Tested only after an attempt, so a run whose channel still exists reads at least once even
    // if newer notifications are already queued behind it.
    const auto superseded = [&] {
        return !channel || channel->closed_ || observation->generation != generation;
    };
    const std::chrono::microseconds started = Clock::instance().monotonic();
    for (int retries = 0;; ++retries) {
        if (!channel)
            co_return;
        const std::optional<QString> value = co_await channel->readOne(observation->name);
        // A failed read does not reach the listener and is retried in the same way as an answer of
        // false.
        if (value) {
            const bool taken = co_await observation->onValue(*value);
            if (taken)
                co_return;
        }
        if (superseded())
            co_return;
        const auto elapsed = Clock::instance().monotonic() - started;
        // Looked at only between attempts, so the limit can be overrun by one delay. With instant
        // answers the attempts fall at 0, 0.25, 0.75, 1.75, 3.75 s and then every 4 s; the one at
        // 59.75 s still waits, and the one at 63.75 s gives up.
        if (elapsed >= kGiveUpAfter) {
            warn(
                observation->name + QStringLiteral(": no answer for ") +
                QString::number(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()) +
                QStringLiteral(" s, giving up on this notification"));
            co_return;
        }
        // The shift is capped at 4: retries 0 gives 250 ms, 3 gives 2000 ms, and 4 or more gives
        // 4000 ms.
        const std::chrono::milliseconds delay =
            kRetryBase * (1 << std::min(retries, kRetryDoublings));
        SharedFuture<void>::Promise woken;
        // The timer and the next notification complete the same promise, so whichever comes first
        // ends the wait.
        observation->wake = woken;
        const std::shared_ptr<void> timer =
            channel->timers_(delay, [woken]() mutable { woken.complete(); });
        const SharedFuture<void> wait = woken.future();
        co_await wait;
        if (superseded())
            co_return;
        // The wait ended by its timer, so the used promise is withdrawn; a notification during the
        // next read then has nothing to wake.
        observation->wake.reset();
    }
}

void MpvChannel::deliverReply(quint64 replyId, int code) {
    const auto found = pending_.find(replyId);
    // Unknown ids are normal here: the request may have timed out, or been answered when the
    // channel closed.
    if (found == pending_.end())
        return;
    SharedFuture<int>::Promise promise = found->second.promise;
    pending_.erase(found);
    promise.complete(code);
}

void MpvChannel::deliverPropertyChange(quint64 observeId) {
    if (closed_)
        return;
    const auto found = observers_.find(observeId);
    if (found == observers_.end())
        return;
    // A copy, so the function stays alive while it runs even if the observers are cleared
    // meanwhile.
    const std::function<void()> onChange = found->second;
    onChange();
}

void MpvChannel::deliverFileEvent(const MpvFileEvent& event) {
    // Counted before the signal, so directly connected slots already see the new count.
    if (std::holds_alternative<MpvFileStarted>(event))
        ++startFileCount_;
    emit fileEvent(event);
}

void MpvChannel::deliverGlyphFailure(const StampedGlyphFailure& failure) {
    emit subtitleGlyphFailure(failure);
}

void MpvChannel::deliverClosed() {
    // Set before the waiters are answered, so a caller that goes on and sends another request is
    // refused at once instead of adding an entry that nobody would answer.
    closed_ = true;
    observers_.clear();
    std::map<quint64, Pending> pending;
    pending.swap(pending_);
    for (auto& [id, entry] : pending)
        entry.promise.complete(kMpvReplyClosed);
}

} // namespace kestro

/*
 * Runs libmpv property calls on a detached worker thread and brings the answers back to the UI
 * thread as awaitable results. request() queues a numbered request and waits with a time-out; the
 * worker handles it and posts the reply to onReply(), which completes the promise if the number is
 * still the pending one. The Worker object is shared by both sides, and its mutex guards the
 * queue, the stop and done flags and the reply receiver. Stopping can come from the reader or from
 * the core, and only the core's way waits for the thread to end.
 */
#include "domain/diagnostics/mpv_property_reader.h"

#include <QMetaObject>
#include <QPointer>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "mpv/core_clients.h"
#include "mpv/native_library.h"
#include "toolkit/async/await_signal.h"
#include "toolkit/async/failure_report.h"

namespace kestro {

namespace {

// Reads and writes on a libmpv client of the reader's own, destroyed by the worker's thread.
class MpvClientEngine final : public MpvPropertyEngine {
public:
    MpvClientEngine(std::shared_ptr<velune::CoreClients> clients, mpv_handle* client)
        : clients_(std::move(clients)), client_(client) {}

    std::optional<QString> read(const QString& name) override {
        const QByteArray nameUtf8 = name.toUtf8();
        // The returned string belongs to the caller and has to go back through mpv_free, so it is
        // copied into a QString first.
        char* value = mpv().mpv_get_property_string(client_, nameUtf8.constData());
        if (!value)
            return std::nullopt;
        QString text = QString::fromUtf8(value);
        mpv().mpv_free(value);
        return text;
    }

    void write(const QString& name, const QString& value) override {
        const QByteArray nameUtf8 = name.toUtf8();
        const QByteArray valueUtf8 = value.toUtf8();
        mpv().mpv_set_property_string(client_, nameUtf8.constData(), valueUtf8.constData());
    }

    void close() override {
        // The exchange leaves client_ null, so a second close does nothing.
        if (client_)
            mpv().mpv_destroy(std::exchange(client_, nullptr));
    }

private:
    const velune::MPV& mpv() const { return clients_->mpv(); }

    // Keeps the object behind mpv() alive for as long as this engine may call into libmpv.
    std::shared_ptr<velune::CoreClients> clients_;
    mpv_handle* client_;
};

// Only one of names and writes is filled, as isWrite tells. The id lets a reply be matched to its
// request.
struct Request {
    qint64 id = 0;
    bool isWrite = false;
    QStringList names;
    MpvPropertyWrites writes;
};

} // namespace

// Shared by the UI side, the worker thread and the core's stopper; the thread is detached and
// holds it until it ends.
struct MpvPropertyReader::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;
    std::deque<Request> queue;
    bool stop = false;
    bool done = false;
    // Where replies go; cleared by the reader before it goes, so nothing is posted to it after.
    MpvPropertyReader* receiver = nullptr;
    // Set before the thread starts and afterwards used only on it, hence not guarded by the mutex.
    std::unique_ptr<MpvPropertyEngine> engine;
    // Run as the thread ends, after the engine has been closed.
    std::function<void()> onEnded;

    void requestStop() {
        {
            std::lock_guard lock(mutex);
            stop = true;
            receiver = nullptr;
        }
        wake.notify_all();
    }

    // Blocks until finish() has run, including any engine call still in progress. Calling it on
    // the worker's own thread would wait forever.
    void stopAndWait() {
        requestStop();
        std::unique_lock lock(mutex);
        ended.wait(lock, [this] { return done; });
    }

    void post(qint64 id, MpvPropertyTexts values) {
        // The lock is held across the posting, so requestStop() cannot clear the receiver, and the
        // reader cannot be destroyed, between the check and invokeMethod.
        std::lock_guard lock(mutex);
        if (!receiver)
            return;
        MpvPropertyReader* target = receiver;
        QMetaObject::invokeMethod(
            target, [target, id, values = std::move(values)] { target->onReply(id, values); },
            Qt::QueuedConnection);
    }

    MpvPropertyTexts handle(const Request& request) {
        MpvPropertyTexts values;
        // An empty map is still a reply, so the request completes instead of running into its
        // time-out.
        if (!engine)
            return values;
        if (request.isWrite) {
            for (const auto& [name, value] : request.writes) {
                try {
                    engine->write(name, value);
                } catch (...) {
                    // A write that fails is not reported.
                    bestEffort(FailureLevel::debug, QStringLiteral("MpvPropertyReader"),
                               QStringLiteral("Writing an engine property"));
                }
            }
            // The empty map serves as the acknowledgement; writeAll() only looks at whether a
            // reply came.
            return {};
        }
        for (const QString& name : request.names) {
            try {
                values[name] = engine->read(name).value_or(QString());
            } catch (...) {
                // One failing property does not cost the caller the others.
                values[name] = QString();
            }
        }
        return values;
    }

    static void run(std::shared_ptr<Worker> self) {
        for (;;) {
            Request request;
            {
                std::unique_lock lock(self->mutex);
                self->wake.wait(lock, [&] { return self->stop || !self->queue.empty(); });
                // Tested before the queue is touched, so requests still waiting at a stop are
                // abandoned.
                if (self->stop)
                    break;
                request = std::move(self->queue.front());
                self->queue.pop_front();
            }
            // handle() runs without the lock, so a slow engine call holds up neither request() nor
            // requestStop().
            self->post(request.id, self->handle(request));
        }
        self->finish();
    }

    // Releases the engine and tells a waiting stopper that the worker is over.
    void finish() {
        // The order matters: a stopper continues as soon as done is set, so the client must
        // already be closed and onEnded already run by then.
        if (engine)
            engine->close();
        if (onEnded)
            onEnded();
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        ended.notify_all();
    }
};

std::unique_ptr<MpvPropertyReader> MpvPropertyReader::start(qint64 handle, bool poisonOnTimeout,
                                                            CancellableTimerStarter timers) {
    velune::NativeLibrary::path(); // VeluneNotInitializedError before libmpv was found
    auto worker = std::make_shared<Worker>();
    auto* core = reinterpret_cast<mpv_handle*>(static_cast<quintptr>(handle));
    if (std::shared_ptr<velune::CoreClients> clients =
            core ? velune::CoreClients::of(core) : nullptr) {
        int workerId = 0;
        // Held weakly so that the stop callback does not keep a finished worker alive. A running
        // one is always found, because its thread owns a reference.
        std::weak_ptr<Worker> weak = worker;
        mpv_handle* client = clients->createWeakClient(
            "property_reader",
            [weak] {
                if (std::shared_ptr<Worker> w = weak.lock())
                    w->stopAndWait();
            },
            &workerId);
        // Without a client the worker keeps no engine, but the reader is still started.
        if (client) {
            // Nobody waits on this client's events.
            for (int event = MPV_EVENT_LOG_MESSAGE; event < 64; ++event)
                clients->mpv().mpv_request_event(client, static_cast<mpv_event_id>(event), 0);
            worker->engine = std::make_unique<MpvClientEngine>(clients, client);
            worker->onEnded = [clients, workerId] { clients->removeWorker(workerId); };
        }
    }
    return startWorker(std::move(worker), poisonOnTimeout, std::move(timers));
}

std::unique_ptr<MpvPropertyReader>
MpvPropertyReader::startWith(std::unique_ptr<MpvPropertyEngine> engine, bool poisonOnTimeout,
                             CancellableTimerStarter timers) {
    auto worker = std::make_shared<Worker>();
    worker->engine = std::move(engine);
    return startWorker(std::move(worker), poisonOnTimeout, std::move(timers));
}

std::unique_ptr<MpvPropertyReader> MpvPropertyReader::startWorker(std::shared_ptr<Worker> worker,
                                                                  bool poisonOnTimeout,
                                                                  CancellableTimerStarter timers) {
    std::unique_ptr<MpvPropertyReader> reader(
        new MpvPropertyReader(worker, poisonOnTimeout, std::move(timers)));
    // Set before the thread exists, so no lock is needed and the first reply already has a target.
    worker->receiver = reader.get();
    try {
        std::thread(&Worker::run, worker).detach();
    } catch (const std::system_error&) {
        // The thread never ran: end its part here, so that a stopper does not wait for it.
        worker->receiver = nullptr;
        worker->finish();
        reader->disposed_ = true;
        throw;
    }
    return reader;
}

MpvPropertyReader::MpvPropertyReader(std::shared_ptr<Worker> worker, bool poisonOnTimeout,
                                     CancellableTimerStarter timers)
    : worker_(std::move(worker)), poisonOnTimeout_(poisonOnTimeout), timers_(std::move(timers)) {}

MpvPropertyReader::~MpvPropertyReader() {
    stop();
}

// Completing with nothing releases a coroutine waiting in request(). The pending state is cleared
// first, so code run by the completion finds no request in flight. A repeated call finds nothing
// pending and is harmless.
void MpvPropertyReader::stop() {
    disposed_ = true;
    worker_->requestStop();
    if (pending_) {
        auto pending = std::move(*pending_);
        pending_.reset();
        pendingId_.reset();
        pending.complete(std::nullopt);
    }
}

QCoro::Task<std::optional<MpvPropertyTexts>>
MpvPropertyReader::read(QStringList names, std::chrono::milliseconds timeout) {
    return request({}, std::move(names), false, timeout);
}

QCoro::Task<bool> MpvPropertyReader::writeAll(MpvPropertyWrites writes) {
    // Refusal is tested before emptiness: an empty list on a disposed reader gives false, not
    // true.
    if (disposed_ || poisoned_ || pendingId_)
        co_return false;
    if (writes.empty())
        co_return true;
    const std::optional<MpvPropertyTexts> reply =
        co_await request(std::move(writes), {}, true, kWriteTimeout);
    co_return reply.has_value();
}

QCoro::Task<std::optional<MpvPropertyTexts>>
MpvPropertyReader::request(MpvPropertyWrites writes, QStringList names, bool isWrite,
                           std::chrono::milliseconds timeout) {
    if (disposed_ || poisoned_ || pendingId_)
        co_return std::nullopt;
    const qint64 id = nextRequestId_++;
    SharedFuture<std::optional<MpvPropertyTexts>>::Promise completer;
    // pendingId_ marks the single slot as taken until the reply, the time-out or stop() clears it.
    pendingId_ = id;
    pending_ = completer;
    {
        std::lock_guard lock(worker_->mutex);
        worker_->queue.push_back(Request{id, isWrite, std::move(names), std::move(writes)});
    }
    worker_->wake.notify_all();

    // stop() also answers with nothing, so an empty result cannot show a time-out. This flag can,
    // and only a real time-out may poison the reader.
    auto timedOut = std::make_shared<bool>(false);
    QCoro::Task<std::optional<MpvPropertyTexts>> waiting =
        awaitOrTimeout(completer, timeout, [timedOut] {
            *timedOut = true;
            return std::optional<MpvPropertyTexts>();
        }, timers_);
    // The reader can be destroyed while this coroutine is suspended; no member may be touched
    // after the wait until this pointer has been checked.
    const QPointer<MpvPropertyReader> self(this);
    std::optional<MpvPropertyTexts> values = co_await std::move(waiting);
    if (!self)
        co_return std::nullopt;
    if (*timedOut && poisonOnTimeout_)
        poisoned_ = true;
    // After a time-out the id still matches and the slot is freed here. After a reply onReply()
    // has freed it already, and a newer request may hold it: if 4 was answered and 5 has begun, 5
    // is left alone.
    if (pendingId_ == id) {
        pendingId_.reset();
        pending_.reset();
    }
    co_return values;
}

void MpvPropertyReader::onReply(qint64 id, MpvPropertyTexts values) {
    // If request 0 timed out and request 1 is pending, the late reply 0 is only counted and cannot
    // complete request 1.
    if (pendingId_ != id) {
        ++strayReplies_;
        return;
    }
    auto pending = std::move(*pending_);
    pending_.reset();
    pendingId_.reset();
    pending.complete(std::move(values));
}

QCoro::Task<> MpvPropertyReader::dispose() {
    // QCoro tasks start running when called, so the stop takes effect even before the returned
    // task is awaited.
    if (!disposed_)
        stop();
    co_return;
}

} // namespace kestro

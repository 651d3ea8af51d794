/*
 * Runs blocking libmpv reads on a detached worker thread and brings the answers back to the UI
 * loop as awaitable results. A call to ask queues a request, pump hands the front one to the
 * current worker, and the thread posts its answer through the mailbox to onAnswer, which completes
 * the promise and pumps again. Queue and helpers belong to the UI side and have no lock; a
 * thread's job, stop flag and clients are shared under its mutex. Watchdog timers replace a worker
 * that stays silent, while a core's shutdown calls into the worker to have its client released.
 */
#include "video/utils/mpv_read_workers.h"

#include <QByteArray>
#include <QMetaObject>
#include <QTimer>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "mpv/core_clients.h"
#include "mpv/mpv.h"
#include "mpv/native_library.h"

namespace kestro {

namespace {

std::optional<QString> bindingLibraryPath() {
    if (std::optional<QString> path = velune::NativeLibrary::pathIfFound())
        return path;
    // An exception from the search becomes nothing, so ask gives an empty result instead of
    // throwing to its caller.
    try {
        velune::NativeLibrary::ensureInitialized();
    } catch (...) {
        return std::nullopt;
    }
    return velune::NativeLibrary::pathIfFound();
}

std::optional<QString> nodeString(const mpv_node& node) {
    if (node.format != MPV_FORMAT_STRING || !node.u.string)
        return std::nullopt;
    return QString::fromUtf8(node.u.string);
}

// A null from libmpv means the read failed and gives the empty result, which differs from a
// property whose text is empty. The returned string belongs to the caller, so it is copied into a
// QString before mpv_free.
MpvReadResult readText(const velune::MPV& mpv, mpv_handle* client, const QString& name) {
    const QByteArray cName = name.toUtf8();
    char* value = mpv.mpv_get_property_string(client, cName.constData());
    if (!value)
        return std::monostate{};
    QString text = QString::fromUtf8(value);
    mpv.mpv_free(value);
    return text;
}

MpvReadResult readDecoderNames(const velune::MPV& mpv, mpv_handle* client) {
    // Zeroed, so its format is MPV_FORMAT_NONE until a read fills it; freeing the contents of such
    // a node does nothing.
    mpv_node node{};
    // A failed read leaves the node empty, which gives the empty list.
    mpv.mpv_get_property(client, "decoder-list", MPV_FORMAT_NODE, &node);
    QStringList names;
    // The node's memory comes from libmpv and has to be freed on both paths. A rethrown exception
    // ends in the catch of Thread::loop, which answers with nothing.
    try {
        names = decoderNamesOfNode(node);
    } catch (...) {
        mpv.mpv_free_node_contents(&node);
        throw;
    }
    mpv.mpv_free_node_contents(&node);
    return names;
}

} // namespace

// Where worker threads post to the UI loop; closed when the workers' owner goes, so that a
// late answer of a thread that outlives it goes nowhere.
struct MpvReadWorkers::Mailbox {
    std::mutex mutex;
    QObject* receiver = nullptr;

    // The lock is held while posting, so close cannot return between the check and the
    // invokeMethod call, and the receiver still exists when the message is queued. Messages
    // already queued when the receiver is destroyed are dropped by Qt.
    void post(std::function<void()> message) {
        std::lock_guard lock(mutex);
        if (receiver)
            QMetaObject::invokeMethod(receiver, std::move(message), Qt::QueuedConnection);
    }
    void close() {
        std::lock_guard lock(mutex);
        receiver = nullptr;
    }
};

QStringList decoderNamesOfNode(const mpv_node& node) {
    QStringList names;
    if (node.format != MPV_FORMAT_NODE_ARRAY || !node.u.list)
        return names;
    const mpv_node_list& elements = *node.u.list;
    for (int i = 0; i < elements.num; ++i) {
        const mpv_node& element = elements.values[i];
        if (element.format != MPV_FORMAT_NODE_MAP || !element.u.list)
            continue;
        const mpv_node_list& map = *element.u.list;
        // The first matching key with a string value wins. A map with codec "h264" and driver "x"
        // gives "h264"; if the codec value were not a string, the search would go on and give "x".
        // A map without a usable key adds nothing, and repeated names are kept.
        for (int k = 0; k < map.num; ++k) {
            const char* key = map.keys ? map.keys[k] : nullptr;
            if (!key || (std::strcmp(key, "codec") != 0 && std::strcmp(key, "driver") != 0))
                continue;
            if (std::optional<QString> name = nodeString(map.values[k])) {
                names.append(*name);
                break;
            }
        }
    }
    return names;
}

// The worker thread with the clients it holds, one per core it has read from. The UI side
// hands it one job at a time; the core's shutdown stopper releases that core's client.
struct MpvReadWorkers::Thread {
    struct Job {
        std::int64_t id = 0;
        MpvReadRequest request;
    };
    // A weak client of one core. While inUse is set, the worker is calling libmpv without the
    // mutex, so others may only set releaseRequested and must leave the handle alone.
    struct Client {
        std::shared_ptr<velune::CoreClients> owner;
        mpv_handle* client = nullptr;
        int workerId = 0;
        bool inUse = false;
        bool releaseRequested = false;
    };

    // The mailbox and both callbacks are set before the thread starts and are not changed
    // afterwards, so the thread reads them without the mutex.
    std::shared_ptr<Mailbox> mailbox;
    std::function<void()> ready;
    std::function<void(std::int64_t id, MpvReadResult result)> answer;

    // Guards job, stopping and clients. The condition variable has two kinds of waiter, the
    // worker's loop and a release waiting for a client to go, which is why it is signalled with
    // notify_all.
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Job> job;
    bool stopping = false;
    // Keyed by the core's own handle, not by the weak client's.
    std::map<mpv_handle*, Client> clients;

    // Overwrites the job slot without looking, so the previous job must have been taken. pump
    // ensures this by sending only when nothing is in flight.
    void send(Job next) {
        {
            std::lock_guard lock(mutex);
            job = std::move(next);
        }
        changed.notify_all();
    }

    // Only sets a flag: a call already running in libmpv finishes first, and its answer is still
    // posted.
    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
    }

    // Holds a shared pointer for as long as the loop runs, so the detached thread keeps its own
    // state alive after the helper has let go of it.
    static void run(std::shared_ptr<Thread> self) { self->loop(self); }

    void loop(const std::shared_ptr<Thread>& self) {
        ready();
        std::unique_lock lock(mutex);
        while (true) {
            changed.wait(lock, [this] { return stopping || job.has_value(); });
            // Checked before the job, so a job sent but not yet taken is dropped on a stop.
            if (stopping)
                break;
            const Job current = std::move(*job);
            job.reset();
            auto* core =
                reinterpret_cast<mpv_handle*>(static_cast<quintptr>(current.request.handle));
            Client* client = clientFor(core, self);
            if (!client) {
                lock.unlock();
                answer(current.id, std::monostate{});
                lock.lock();
                continue;
            }
            // Marked before the mutex is given up: release then waits instead of destroying the
            // client, and the map entry that holds the owner, and with it the mpv reference, stays
            // in place during the call.
            client->inUse = true;
            mpv_handle* handle = client->client;
            const velune::MPV& mpv = client->owner->mpv();
            // The read may block for long. Without the unlock, send and stop would block the UI
            // thread for the same time.
            lock.unlock();

            MpvReadResult result;
            try {
                result = current.request.kind == MpvReadKind::decoders
                             ? readDecoderNames(mpv, handle)
                             : readText(mpv, handle, current.request.name);
            } catch (...) {
                result = std::monostate{};
            }

            lock.lock();
            // The stopper only marks a client in use; it is released here, after the call.
            if (const auto it = clients.find(core); it != clients.end()) {
                it->second.inUse = false;
                if (it->second.releaseRequested) {
                    destroy(it->second);
                    clients.erase(it);
                    changed.notify_all();
                }
            }
            // Unlocked again so that this mutex is not held while the mailbox's is taken.
            lock.unlock();
            answer(current.id, std::move(result));
            lock.lock();
        }
        // Ended: every client goes with the thread.
        for (auto& [core, client] : clients) {
            destroy(client);
            client.owner->removeWorker(client.workerId);
        }
        clients.clear();
        changed.notify_all();
    }

    // The client of `core`, taken from the core's owner on first use while the core is alive;
    // null when the core is unknown or shutting down. Called with the mutex held.
    Client* clientFor(mpv_handle* core, const std::shared_ptr<Thread>& self) {
        if (const auto it = clients.find(core); it != clients.end())
            return it->second.releaseRequested ? nullptr : &it->second;
        std::shared_ptr<velune::CoreClients> owner = core ? velune::CoreClients::of(core) : nullptr;
        if (!owner)
            return nullptr;
        // Weak, so that the stopper stored with the core does not keep this thread's state alive.
        const std::weak_ptr<Thread> weak = self;
        int workerId = 0;
        // The mutex stays held from here until the entry is stored. A shutdown that calls the
        // stopper in between waits for it in release and then finds the client in the map.
        mpv_handle* handle = owner->createWeakClient(
            kWorkerName, [weak, core] { release(weak, core); }, &workerId);
        if (!handle)
            return nullptr;
        Client& client = clients[core];
        client.owner = std::move(owner);
        client.client = handle;
        client.workerId = workerId;
        return &client;
    }

    static void destroy(Client& client) {
        client.owner->mpv().mpv_destroy(client.client);
        client.client = nullptr;
    }

    // The core's shutdown: releases this thread's client of it, waiting while a call on it
    // runs. Runs on the shutting-down thread.
    static void release(const std::weak_ptr<Thread>& weak, mpv_handle* core) {
        const std::shared_ptr<Thread> thread = weak.lock();
        if (!thread)
            return; // the thread has ended and destroyed its clients
        std::unique_lock lock(thread->mutex);
        const auto it = thread->clients.find(core);
        if (it == thread->clients.end())
            return;
        if (!it->second.inUse) {
            destroy(it->second);
            thread->clients.erase(it);
            return;
        }
        // The wait gives up the mutex, so the worker can finish its call, see the mark, destroy
        // the client and erase the entry. Returning earlier would let the core's shutdown go on
        // while the call still runs.
        it->second.releaseRequested = true;
        thread->changed.wait(lock, [&] { return !thread->clients.contains(core); });
    }
};

// The UI-side state of one read worker.
struct MpvReadWorkers::Helper {
    std::shared_ptr<Thread> thread;
    bool portReady = false;
    std::int64_t nextId = 0;
    std::shared_ptr<Pending> inFlight;
    std::int64_t inFlightId = -1;
    std::shared_ptr<void> watchdog;
    bool disposed = false;
};

MpvReadWorkers& MpvReadWorkers::instance() {
    // Lives for the rest of the process, as its current worker does.
    static auto* workers = new MpvReadWorkers();
    return *workers;
}

MpvReadWorkers::MpvReadWorkers(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    options_.timers = orQtTimers(std::move(options_.timers));
    if (!options_.libraryPath)
        options_.libraryPath = bindingLibraryPath;
    mailbox_ = std::make_shared<Mailbox>();
    mailbox_->receiver = this;
}

MpvReadWorkers::~MpvReadWorkers() {
    // Closed first, so that running threads post nothing more to this object. The open requests
    // are then completed with nothing, as no answer can reach them any longer.
    mailbox_->close();
    for (const std::shared_ptr<Helper>& helper : {current_, retired_}) {
        if (!helper)
            continue;
        if (helper->inFlight)
            helper->inFlight->promise.complete(MpvReadResult{});
        dispose(helper);
    }
    for (const std::shared_ptr<Pending>& pending : queue_)
        pending->promise.complete(MpvReadResult{});
}

// Queues the request and waits for whichever comes first, the worker's answer or the deadline. The
// deadline counts from here, so time spent in the queue is part of it. The timer handle lives in
// the coroutine until the result is there.
QCoro::Task<MpvReadResult> MpvReadWorkers::ask(MpvReadRequest request,
                                               std::chrono::milliseconds deadline) {
    if (!options_.libraryPath())
        co_return MpvReadResult{};
    auto pending = std::make_shared<Pending>();
    pending->request = std::move(request);
    const SharedFuture<MpvReadResult> outcome = pending->promise.future();
    queue_.push_back(pending);
    pump();
    SharedFuture<MpvReadResult>::Promise promise = pending->promise;
    const std::shared_ptr<void> timer =
        options_.timers(deadline, [promise]() mutable { promise.complete(MpvReadResult{}); });
    pending.reset();
    MpvReadResult result = co_await outcome;
    co_return result;
}

void MpvReadWorkers::pump() {
    // Requests whose deadline passed while they were queued are dropped unsent, so the worker
    // spends no time on them.
    while (!queue_.empty() && queue_.front()->promise.isDone())
        queue_.pop_front();
    if (queue_.empty())
        return;
    if (!current_) {
        current_ = createHelper();
        // No thread could be started: the request stays queued, and the next pump tries again.
        if (!current_)
            return;
    }
    const std::shared_ptr<Helper> helper = current_;
    if (!helper->portReady || helper->inFlight)
        return;
    helper->inFlight = queue_.front();
    queue_.pop_front();
    // Ids count per helper and let onAnswer tell the answer to the current job from others.
    helper->inFlightId = helper->nextId++;
    helper->thread->send(Thread::Job{helper->inFlightId, helper->inFlight->request});
    const std::weak_ptr<Helper> weak = helper;
    helper->watchdog = options_.timers(kAbandonAfter, [this, weak] {
        if (const std::shared_ptr<Helper> h = weak.lock())
            stuck(h);
    });
}

std::shared_ptr<MpvReadWorkers::Helper> MpvReadWorkers::createHelper() {
    auto helper = std::make_shared<Helper>();
    // The callbacks are stored in the thread, which the helper owns; a strong pointer here would
    // close a cycle and neither would be freed.
    const std::weak_ptr<Helper> weak = helper;
    // Bounds the start-up as well.
    helper->watchdog = options_.timers(kAbandonAfter, [this, weak] {
        if (const std::shared_ptr<Helper> h = weak.lock())
            stuck(h);
    });
    auto thread = std::make_shared<Thread>();
    const std::shared_ptr<Mailbox> mailbox = mailbox_;
    thread->mailbox = mailbox;
    // Runs on the worker thread and only posts. The message is queued, so onReady runs after pump
    // has stored the new helper in current_.
    thread->ready = [mailbox, this, weak] {
        mailbox->post([this, weak] {
            if (const std::shared_ptr<Helper> h = weak.lock())
                onReady(h);
        });
    };
    thread->answer = [mailbox, this, weak](std::int64_t id, MpvReadResult result) {
        mailbox->post([this, weak, id, result = std::move(result)]() mutable {
            if (const std::shared_ptr<Helper> h = weak.lock())
                onAnswer(h, id, std::move(result));
        });
    };
    try {
        std::thread(&Thread::run, thread).detach();
    } catch (const std::system_error&) {
        // The helper has no thread yet at this point, which is why dispose checks for one. It also
        // cancels the start-up watchdog.
        dispose(helper);
        return nullptr;
    }
    helper->thread = std::move(thread);
    ++workersStarted_;
    return helper;
}

void MpvReadWorkers::dispose(const std::shared_ptr<Helper>& helper) {
    helper->disposed = true;
    helper->watchdog.reset();
    if (helper->thread)
        helper->thread->stop();
}

// Called when a watchdog runs out. A worker that never became ready holds no request, so it is
// simply stopped. One stuck in a read is retired but keeps its inFlight entry, so that onAnswer
// can recognise its late answer and end it. In both cases pump then starts a new worker for the
// queue.
void MpvReadWorkers::stuck(const std::shared_ptr<Helper>& helper) {
    if (helper != current_)
        return;
    if (!helper->portReady) {
        dispose(helper);
    } else if (!retired_) {
        helper->watchdog.reset();
        retired_ = helper;
    } else {
        // One abandoned worker at most: this one stays and the queue waits behind it.
        return;
    }
    current_ = nullptr;
    pump();
}

void MpvReadWorkers::onReady(const std::shared_ptr<Helper>& helper) {
    if (helper->disposed)
        return;
    helper->watchdog.reset();
    helper->portReady = true;
    pump();
}

void MpvReadWorkers::onAnswer(const std::shared_ptr<Helper>& helper, std::int64_t id,
                              MpvReadResult result) {
    // Drops answers from a stopped helper and any that do not belong to the job in flight.
    if (helper->disposed || id != helper->inFlightId)
        return;
    const std::shared_ptr<Pending> answered = std::move(helper->inFlight);
    // The helper is cleared before the promise completes and before pump, which would otherwise
    // take it for busy. Resetting the watchdog after pump would cancel the one set for the next
    // job.
    helper->inFlight.reset();
    helper->inFlightId = -1;
    helper->watchdog.reset();
    answered->promise.complete(std::move(result));
    // A retired worker has now paid its debt: its thread is told to end, and the place is free for
    // another stuck worker.
    if (helper == retired_) {
        dispose(helper);
        retired_ = nullptr;
    }
    pump();
}

} // namespace kestro

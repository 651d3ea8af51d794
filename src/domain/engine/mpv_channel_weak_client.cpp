/*
 * Runs a weak libmpv client whose requests leave from the UI loop while a detached thread waits
 * for its events. start() creates the client, subscribes it and launches Pump::run, which turns
 * events into messages that post() queues to the channel. Both sides share the Pump: its mutex
 * guards the client and receiver pointers, and the stop cell ends the loop. On the way out the
 * thread clears the client, destroys it, posts the closing message, deregisters and only then
 * reports itself done. Property reads bypass the pump and use a separate reader.
 */
#include "domain/engine/mpv_channel_weak_client.h"

#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "core/logging/file_log_service.h"
#include "mpv/core_clients.h"
#include "mpv/native_library.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

// The events the pump handles; every other one is switched off on the weak client.
constexpr mpv_event_id kPumpEvents[] = {
    MPV_EVENT_SHUTDOWN,        MPV_EVENT_LOG_MESSAGE, MPV_EVENT_SET_PROPERTY_REPLY,
    MPV_EVENT_COMMAND_REPLY,   MPV_EVENT_START_FILE,  MPV_EVENT_END_FILE,
    MPV_EVENT_PROPERTY_CHANGE,
};

struct ReplyMessage {
    quint64 replyId;
    int error;
};
struct ChangedMessage {
    quint64 observeId;
};
struct ClosedMessage {};
using PumpMessage =
    std::variant<ReplyMessage, ChangedMessage, MpvFileEvent, StampedGlyphFailure, ClosedMessage>;

} // namespace

// The window opens at a reported failure, not at a line that was merely looked at. After a report
// at 5.0 s, a line at 5.9 s is refused and one at 6.0 s is examined again, because the difference
// is no longer below kWindow.
std::optional<LibassGlyphFailure> MpvGlyphReportGate::admit(const QString& prefix,
                                                            const QString& text,
                                                            std::chrono::microseconds now) {
    if (!prefix.startsWith(QLatin1String("sub")))
        return std::nullopt;
    if (windowStart_ && now - *windowStart_ < kWindow)
        return std::nullopt;
    std::optional<LibassGlyphFailure> failure = libassGlyphFailure(prefix, text);
    if (failure)
        windowStart_ = now;
    return failure;
}

// Shared by the UI side, the pump thread and the core's stopper; the detached thread holds it
// until it ends.
struct MpvWeakClientBackend::Pump {
    std::shared_ptr<velune::CoreClients> clients;
    int workerId = 0;
    // Atomic because the pump loop reads it without taking the mutex.
    std::shared_ptr<std::atomic<int>> stopCell = std::make_shared<std::atomic<int>>(0);

    std::mutex mutex;
    // Null once the pump has destroyed it; UI-loop calls on it hold the mutex, so none is in
    // progress when it goes.
    mpv_handle* client = nullptr;
    // The receive end on the UI loop; cleared once "closed" was posted or the backend went.
    MpvChannel* receiver = nullptr;
    // Set at the end of run, or by start() when no thread could be made. Without it stopAndWait
    // would never return.
    bool done = false;
    std::condition_variable ended;

    const velune::MPV& mpv() const { return clients->mpv(); }

    // Sets the stop cell and wakes a waiting mpv_wait_event.
    void requestStop() {
        // The lock keeps the pump from destroying the client between the test and the wakeup. A
        // wakeup sent while nobody waits is not lost: libmpv makes the next mpv_wait_event return
        // at once.
        std::lock_guard lock(mutex);
        stopCell->store(1);
        if (client)
            mpv().mpv_wakeup(client);
    }

    // requestStop must release the mutex before it is locked again here, as std::mutex is not
    // recursive. Never call this on the pump thread, which would then wait for itself.
    void stopAndWait() {
        requestStop();
        std::unique_lock lock(mutex);
        ended.wait(lock, [this] { return done; });
    }

    // Holding the mutex while queuing means that once the destructor has cleared receiver, no
    // further message can be queued. Queued delivery does not wait for the UI loop, so the pump
    // can finish even while that loop's thread is blocked in stopAndWait.
    void post(PumpMessage message) {
        std::lock_guard lock(mutex);
        MpvChannel* channel = receiver;
        if (!channel)
            return;
        // Closing is the last message: with receiver cleared, later posts return early.
        if (std::holds_alternative<ClosedMessage>(message))
            receiver = nullptr;
        QMetaObject::invokeMethod(
            channel,
            [channel, message = std::move(message)] {
                std::visit(
                    [channel](const auto& m) {
                        using M = std::decay_t<decltype(m)>;
                        if constexpr (std::is_same_v<M, ReplyMessage>)
                            channel->deliverReply(m.replyId, m.error);
                        else if constexpr (std::is_same_v<M, ChangedMessage>)
                            channel->deliverPropertyChange(m.observeId);
                        else if constexpr (std::is_same_v<M, MpvFileEvent>)
                            channel->deliverFileEvent(m);
                        else if constexpr (std::is_same_v<M, StampedGlyphFailure>)
                            channel->deliverGlyphFailure(m);
                        else
                            channel->deliverClosed();
                    },
                    message);
            },
            Qt::QueuedConnection);
    }

    static void run(std::shared_ptr<Pump> self) {
        mpv_handle* client = nullptr;
        {
            std::lock_guard lock(self->mutex);
            client = self->client; // only this thread ever clears it
        }
        const velune::MPV& mpv = self->mpv();
        int startFileCount = 0;
        std::optional<QString> sid;
        MpvGlyphReportGate glyphGate;
        while (self->stopCell->load() == 0) {
            // The event and its data belong to libmpv and last only until the next wait on this
            // client, so each case copies what it needs into the message.
            mpv_event* event = mpv.mpv_wait_event(client, kWaitSeconds);
            if (!event)
                continue;
            if (event->event_id == MPV_EVENT_SHUTDOWN)
                break;
            switch (event->event_id) {
            case MPV_EVENT_SET_PROPERTY_REPLY:
            case MPV_EVENT_COMMAND_REPLY:
                // reply_userdata is the replyId that was given to the asynchronous call, which is
                // how the channel matches reply to request.
                self->post(ReplyMessage{event->reply_userdata, event->error});
                break;
            case MPV_EVENT_START_FILE:
                if (const auto* data = static_cast<mpv_event_start_file*>(event->data)) {
                    self->post(MpvFileEvent(MpvFileStarted{data->playlist_entry_id}));
                    ++startFileCount;
                }
                break;
            case MPV_EVENT_END_FILE:
                if (const auto* data = static_cast<mpv_event_end_file*>(event->data)) {
                    self->post(MpvFileEvent(MpvFileEnded{
                        data->playlist_entry_id, static_cast<int>(data->reason), data->error}));
                }
                break;
            case MPV_EVENT_PROPERTY_CHANGE:
                // The pump's own observation is kept back from the channel. Its value is
                // remembered only to stamp glyph failures; when no integer arrives, no subtitle id
                // is known and sid is emptied.
                if (event->reply_userdata == kSidObserveId) {
                    const auto* property = static_cast<mpv_event_property*>(event->data);
                    if (property && property->format == MPV_FORMAT_INT64 && property->data)
                        sid = QString::number(*static_cast<const int64_t*>(property->data));
                    else
                        sid.reset();
                } else {
                    self->post(ChangedMessage{event->reply_userdata});
                }
                break;
            case MPV_EVENT_LOG_MESSAGE:
                if (const auto* log = static_cast<mpv_event_log_message*>(event->data);
                    log && log->prefix && log->text) {
                    // Invalid UTF-8 decodes with replacement characters; it never ends the pump.
                    const QString prefix = QString::fromUtf8(log->prefix);
                    // The gate makes the same test, but doing it here first spares other log lines
                    // the text decoding and the clock read.
                    if (!prefix.startsWith(QLatin1String("sub")))
                        break;
                    // The report carries the number of file starts seen so far and the current
                    // sid, both as they stood when the line was handled, since the UI loop may
                    // receive it after either has changed.
                    if (std::optional<LibassGlyphFailure> failure = glyphGate.admit(
                            prefix, QString::fromUtf8(log->text), Clock::instance().monotonic()))
                        self->post(StampedGlyphFailure{std::move(*failure), startFileCount, sid});
                }
                break;
            // Reached among others when the wait times out with no event; the loop then tests the
            // stop cell again.
            default:
                break;
            }
        }
        {
            // Clear first, destroy afterwards: callers use the client only under this mutex, so
            // after this block they see null and answer kMpvReplyClosed instead of touching a
            // destroyed handle.
            std::lock_guard lock(self->mutex);
            self->client = nullptr;
        }
        mpv.mpv_destroy(client);
        self->post(ClosedMessage{});
        self->clients->removeWorker(self->workerId);
        {
            // Set after the client is destroyed and the worker removed, so a stopper that waits
            // for it returns only when both have happened.
            std::lock_guard lock(self->mutex);
            self->done = true;
        }
        self->ended.notify_all();
    }
};

std::unique_ptr<MpvWeakClientBackend> MpvWeakClientBackend::start(qint64 handle,
                                                                  MpvChannel& channel) {
    velune::NativeLibrary::path(); // VeluneNotInitializedError before libmpv was found
    auto* core = reinterpret_cast<mpv_handle*>(static_cast<quintptr>(handle));
    std::shared_ptr<velune::CoreClients> clients = core ? velune::CoreClients::of(core) : nullptr;
    if (!clients)
        throw KestroError(QStringLiteral("the core has no client owner (unknown or shut down)"));

    auto pump = std::make_shared<Pump>();
    pump->clients = clients;
    // The stopper holds the pump weakly. The pump owns the CoreClients, so a strong reference kept
    // there would make the two keep each other alive.
    std::weak_ptr<Pump> weak = pump;
    mpv_handle* client = clients->createWeakClient(
        "kestro",
        [weak] {
            if (std::shared_ptr<Pump> p = weak.lock())
                p->stopAndWait();
        },
        &pump->workerId);
    if (!client)
        throw KestroError(QStringLiteral("mpv_create_weak_client returned null"));
    {
        // The stopper may already run on the shutting-down thread.
        std::lock_guard lock(pump->mutex);
        // If the stopper ran before this, it found no client to wake but did set the stop cell.
        // The thread started below then skips its loop, cleans up and releases the waiting
        // stopper.
        pump->client = client;
        pump->receiver = &channel;
    }

    const velune::MPV& mpv = clients->mpv();
    // Ids from 0 to 63 are tried without looking at the result, so one that libmpv refuses changes
    // nothing.
    for (int id = 0; id < 64; ++id) {
        const auto event = static_cast<mpv_event_id>(id);
        if (std::find(std::begin(kPumpEvents), std::end(kPumpEvents), event) ==
            std::end(kPumpEvents))
            mpv.mpv_request_event(client, event, 0);
    }
    mpv.mpv_request_log_messages(client, "info");
    mpv.mpv_observe_property(client, kSidObserveId, "sid", MPV_FORMAT_INT64);

    try {
        std::thread(&Pump::run, pump).detach();
    } catch (const std::system_error& error) {
        // The pump never ran: its client and registration end here.
        {
            std::lock_guard lock(pump->mutex);
            pump->client = nullptr;
            pump->receiver = nullptr;
            // A stopper may already be waiting; no thread will set this for it.
            pump->done = true;
        }
        mpv.mpv_destroy(client);
        clients->removeWorker(pump->workerId);
        pump->ended.notify_all();
        throw KestroError(QStringLiteral("the reply pump could not start: ") +
                          QString::fromLocal8Bit(error.what()));
    }
    return std::unique_ptr<MpvWeakClientBackend>(new MpvWeakClientBackend(handle, pump));
}

MpvWeakClientBackend::~MpvWeakClientBackend() {
    {
        // The receiver is a raw pointer, so it is cleared before anything else. The inner block
        // must end before requestStop, which takes the same mutex.
        std::lock_guard lock(pump_->mutex);
        pump_->receiver = nullptr;
    }
    pump_->requestStop();
}

int MpvWeakClientBackend::setAsync(quint64 replyId, const QString& name, const QString& value) {
    const QByteArray nameUtf8 = name.toUtf8();
    const QByteArray valueUtf8 = value.toUtf8();
    const char* valuePointer = valueUtf8.constData();
    // Text is converted before locking to keep the pump's posts from waiting on it.
    std::lock_guard lock(pump_->mutex);
    if (!pump_->client)
        return kMpvReplyClosed;
    return pump_->mpv().mpv_set_property_async(pump_->client, replyId, nameUtf8.constData(),
                                               MPV_FORMAT_STRING, &valuePointer);
}

int MpvWeakClientBackend::commandAsync(quint64 replyId, const QStringList& args) {
    std::vector<QByteArray> strings;
    strings.reserve(args.size());
    for (const QString& arg : args)
        strings.push_back(arg.toUtf8());
    std::vector<const char*> argv;
    argv.reserve(strings.size() + 1);
    for (const QByteArray& s : strings)
        argv.push_back(s.constData());
    // libmpv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    std::lock_guard lock(pump_->mutex);
    if (!pump_->client)
        return kMpvReplyClosed;
    return pump_->mpv().mpv_command_async(pump_->client, replyId, argv.data());
}

int MpvWeakClientBackend::observe(quint64 observeId, const QString& name) {
    const QByteArray nameUtf8 = name.toUtf8();
    std::lock_guard lock(pump_->mutex);
    if (!pump_->client)
        return kMpvReplyClosed;
    // With MPV_FORMAT_NONE the event tells only that the property changed, without its value.
    return pump_->mpv().mpv_observe_property(pump_->client, observeId, nameUtf8.constData(),
                                             MPV_FORMAT_NONE);
}

QCoro::Task<std::optional<MpvPropertyTexts>>
MpvWeakClientBackend::read(QStringList names, std::chrono::milliseconds timeout) {
    // A reader that failed to start is not tried again for the life of this backend; each later
    // read answers nullopt at once, without another warning.
    if (readerFailed_)
        co_return std::nullopt;
    if (!reader_) {
        try {
            reader_ = MpvPropertyReader::start(handle_, false);
        } catch (...) {
            fileLog().warning(MpvChannel::kLogTag,
                              QStringLiteral("could not start the property reader: ") +
                                  describeException(std::current_exception()));
            readerFailed_ = true;
            co_return std::nullopt;
        }
    }
    MpvPropertyReader& reader = *reader_;
    co_return co_await reader.read(std::move(names), timeout);
}

} // namespace kestro

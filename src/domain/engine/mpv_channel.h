#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "domain/diagnostics/mpv_property_reader.h"
#include "domain/engine/mpv_file_event.h"
#include "domain/subtitle/libass_glyph_failure.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"

namespace kestro::velune {
class NativePlayer;
class Player;
} // namespace kestro::velune

namespace kestro {

// Reply codes of channel requests besides libmpv's own (0 accepted, -1 .. -20 refused).
inline constexpr int kMpvReplyAccepted = 0;
// The synchronous fallback's call failed.
inline constexpr int kMpvReplyFallbackFailed = -1;
// No reply within the reply wait.
inline constexpr int kMpvReplyTimedOut = -1000;
// The channel is closed: the engine has shut down.
inline constexpr int kMpvReplyClosed = -1001;

// Property writes in order: (name, value).
using MpvWrites = MpvPropertyWrites;

// What setAllReport answers: the first non-zero reply code in write order (0 when every write
// succeeded) and how many writes were queued.
struct MpvSetAllReport {
    int code = 0;
    int queued = 0;
    bool operator==(const MpvSetAllReport&) const = default;
};

// Where a channel's requests go. A negative answer means refused at once; zero or more means
// the reply follows through the channel's deliverReply (or deliverPropertyChange for changes).
class MpvObservingBackend {
public:
    virtual ~MpvObservingBackend() = default;
    virtual int setAsync(quint64 replyId, const QString& name, const QString& value) = 0;
    virtual int commandAsync(quint64 replyId, const QStringList& args) = 0;
    virtual int observe(quint64 observeId, const QString& name) = 0;
    // The names as text (an unreadable one gives the empty text); nothing when the read failed
    // as a whole.
    virtual QCoro::Task<std::optional<MpvPropertyTexts>>
    read(QStringList names, std::chrono::milliseconds timeout) = 0;
};

// The app's asynchronous path to libmpv for one native player: property writes and commands
// answered with reply codes, reads, property observation, and the file and glyph-failure
// events. Normally a weak libmpv client whose reply pump posts to the UI loop; when that cannot
// be set up, the player's own synchronous calls behind the same interface. It closes for good
// when the engine shuts down: requests then answer kMpvReplyClosed, reads nothing and
// observations false. Lives and is used on the UI thread.
class MpvChannel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kLogTag = "MpvChannel";
    static constexpr std::chrono::milliseconds kReplyWait{3000};
    static constexpr std::chrono::milliseconds kReadTimeout{1500};

    using FallbackFactory = std::function<std::unique_ptr<MpvObservingBackend>(MpvChannel&)>;
    using HandleSource = std::function<QCoro::Task<qint64>()>;
    using CommandFunction = std::function<QCoro::Task<int>(QStringList args)>;

    // The player's one channel, opened on the first call and shared by every later caller; it
    // lives as long as the player object.
    static SharedFuture<MpvChannel*> ofNative(velune::NativePlayer& player);
    // The same for a player front; its platform player must be the native one
    // (std::invalid_argument otherwise).
    static SharedFuture<MpvChannel*> of(velune::Player& player);

    // A channel without a backend yet: open() or setBackend() gives it one.
    explicit MpvChannel(CancellableTimerStarter timers = {}, QObject* parent = nullptr);
    // Answers every request still waiting with kMpvReplyClosed.
    ~MpvChannel() override;

    // Awaits the handle address and sets up the weak client on that core; when any of it fails
    // the error is logged and `fallback` makes the backend. Logs the backend chosen.
    QCoro::Task<> open(HandleSource handle, FallbackFactory fallback);
    // Sets the backend, once; isAsync says whether it is the weak client.
    void setBackend(std::unique_ptr<MpvObservingBackend> backend, bool isAsync);

    // Writes one property as text.
    QCoro::Task<int> set(QString name, QString value);
    // Queues the writes in order, stopping at the first one refused; the first non-zero reply
    // code in write order, or 0.
    QCoro::Task<int> setAll(MpvWrites writes);
    QCoro::Task<MpvSetAllReport> setAllReport(MpvWrites writes);
    // Runs one libmpv command.
    QCoro::Task<int> command(QStringList args);
    CommandFunction commandFunction();

    // Reads run one after another. Nothing when closed or when the read failed as a whole.
    QCoro::Task<std::optional<MpvPropertyTexts>>
    read(QStringList names, std::chrono::milliseconds timeout = kReadTimeout);
    QCoro::Task<std::optional<QString>> readOne(QString name);
    // readOne with the empty text for nothing.
    QCoro::Task<QString> readOrEmpty(QString name);

    // Calls onChange (without a value) whenever the property changes. False when closed or
    // refused by the backend.
    bool observe(const QString& name, std::function<void()> onChange);
    // Observes the property and hands each changed value to onValue; an answer of false asks for
    // the value again, after 250 ms doubling up to 4 s, until 60 s have passed or a newer change
    // comes.
    bool observeValue(const QString& name, std::function<QCoro::Task<bool>(QString value)> onValue);

    bool isAsync() const { return isAsync_; }
    bool isClosed() const { return closed_; }
    // MpvFileStarted events received.
    int startFileCount() const { return startFileCount_; }

    // Entry points of the backend and its reply pump (UI loop).
    void deliverReply(quint64 replyId, int code);
    void deliverPropertyChange(quint64 observeId);
    void deliverFileEvent(const MpvFileEvent& event);
    void deliverGlyphFailure(const StampedGlyphFailure& failure);
    void deliverClosed();

signals:
    // Broadcasts: subscribers that connect late miss earlier events.
    void fileEvent(const kestro::MpvFileEvent& event);
    void subtitleGlyphFailure(const kestro::StampedGlyphFailure& failure);

private:
    struct Pending {
        SharedFuture<int>::Promise promise;
        std::shared_ptr<void> timer;
    };
    struct ValueObservation;

    // Queues one request; the answer is the reply code, or nothing when it was not queued
    // (the code it answers instead is in `refusal`).
    std::optional<SharedFuture<int>>
    queue(const QString& label, const std::function<int(quint64 replyId)>& call, int* refusal);
    QCoro::Task<MpvSetAllReport> runSetAll(MpvWrites writes);
    QCoro::Task<std::optional<MpvPropertyTexts>> runRead(QStringList names,
                                                         std::chrono::milliseconds timeout,
                                                         SharedFuture<void> previous,
                                                         SharedFuture<void>::Promise done);
    static QCoro::Task<> runValueObservation(QPointer<MpvChannel> channel,
                                             std::shared_ptr<ValueObservation> observation,
                                             quint64 generation, SharedFuture<void> previous,
                                             SharedFuture<void>::Promise done);
    static QCoro::Task<> valueRun(QPointer<MpvChannel> channel,
                                  std::shared_ptr<ValueObservation> observation,
                                  quint64 generation);

    CancellableTimerStarter timers_;
    std::unique_ptr<MpvObservingBackend> backend_;
    quint64 nextReplyId_ = 1;
    std::map<quint64, Pending> pending_;
    bool closed_ = false;
    int startFileCount_ = 0;
    bool isAsync_ = false;
    SharedFuture<void> readChain_;
    quint64 nextObserveId_ = 1;
    std::map<quint64, std::function<void()>> observers_;
};

} // namespace kestro

Q_DECLARE_METATYPE(kestro::StampedGlyphFailure)

#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "mpv/mpv.h"
#include "player/platform_player.h"
#include "toolkit/async/async_mutex.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/kestro_error.h"

namespace kestro::velune {

class CoreClients;

// An operation reached a player after its disposal ("[Player] has been disposed").
class PlayerDisposedError : public KestroError {
public:
    PlayerDisposedError();
};

// An argument the player refuses: `name` is the argument ("rate", "property"), the message
// says why ("Must be greater than 0.0") and `value` shows what was given.
class PlayerArgumentError : public KestroError {
public:
    PlayerArgumentError(QString name, QString reason, QString value);
    QString name;
    QString reason;
    QString value;
};

// A request header that would let its value start another header line (CR or LF in a name or
// a value); the media is not opened and nothing reaches libmpv.
class RequestHeaderError : public KestroError {
public:
    explicit RequestHeaderError(QString headerName);
    QString headerName;
};

// libmpv answered a request with an error code (below zero); `context` names the request.
class MpvRequestError : public KestroError {
public:
    MpvRequestError(int code, QString errorText, QString context);
    int code;
    QString context;
};

// The libmpv player: one instance owns one libmpv core, configures it at creation and turns
// its events into PlayerState updates and stream events. The public operations of every player
// of the process run one at a time under one lock (lock()); the raw access (command,
// observeProperty, getProperty, setProperty, handle) does not take it. Used on the UI thread.

// How long a disposed player's engine core lives on before it is destroyed: five seconds, in
// which a last screenshot or property read still reaches it. Process-wide; tests that dispose
// players shorten it with ScopedInstance.
struct CoreLifeAfterDisposal {
    std::chrono::milliseconds value = std::chrono::seconds(5);
    static CoreLifeAfterDisposal& instance();
};

class NativePlayer : public PlatformPlayer {
public:
    using PropertyListener = std::function<QCoro::Task<>(QString value)>;
    using Hook = std::function<QCoro::Task<>()>;

    // Starts the creation of the libmpv core under lock() without waiting for it.
    // VeluneNotInitializedError before Velune::ensureInitialized found libmpv.
    explicit NativePlayer(PlayerConfiguration configuration);
    // A player that was never disposed detaches its events and destroys its core off the UI
    // thread at once.
    ~NativePlayer() override;

    // Loads the one media (paused unless `play`) as libmpv's only playlist entry. Fails with
    // RequestHeaderError for a header holding CR or LF. A media with request headers that is
    // redirected to another host is opened at the final address without its headers.
    QCoro::Task<> open(Media media, bool play = true) override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> seek(std::chrono::microseconds position) override;
    // `synchronized` false runs without the lock (from inside another locked operation).
    QCoro::Task<> seek(std::chrono::microseconds position, bool synchronized);
    // PlayerArgumentError "rate" for 0 or less; nothing is written then.
    QCoro::Task<> setRate(double rate) override;
    QCoro::Task<> setAudioTrack(AudioTrack track) override;
    QCoro::Task<> setVideoTrack(VideoTrack track) override;
    QCoro::Task<> setSubtitleTrack(SubtitleTrack track) override;
    QCoro::Task<> stop() override;
    // Empties libmpv's playlist and resets the state (volume, rate and the audio devices kept).
    // `notify` emits the reset values; `open` leaves out the empty playlist.
    QCoro::Task<> stop(bool notify, bool open, bool synchronized);
    // Stops, refuses every later operation, closes the streams, runs the release callbacks and
    // detaches the events; the core is destroyed five seconds later off the UI thread.
    QCoro::Task<> dispose() override;

    // One libmpv command, awaited until its reply; a refused or failed command is logged on the
    // log stream and does not fail the caller.
    QCoro::Task<> command(QStringList arguments, bool waitForInitialization = true);
    // Calls `listener` with the property's text value on each change. PlayerArgumentError
    // "property" for a name observed before.
    QCoro::Task<> observeProperty(QString name, PropertyListener listener);
    // Synchronous reads and writes on the UI thread; the empty text for a property without a
    // value.
    QCoro::Task<QString> getProperty(QString name);
    QCoro::Task<> setProperty(QString name, QString value);
    // The core's address, once the player is initialised; still answered after disposal.
    QCoro::Task<qint64> handle() override;

    // Run at the start of the "on_load" and "on_unload" hooks, in order. libmpv's "on_load"
    // hook holds each file back for a trip through the UI loop, so it is added only once it is
    // needed: by the first load hook, or by the first open of a media with request headers.
    void addLoadHook(Hook hook);
    void addUnloadHook(Hook hook) { unloadHooks_.push_back(std::move(hook)); }
    // Starts the updates of the state's audio devices from libmpv's "audio-device-list"; until
    // then the state keeps the default list. Its first read makes libmpv probe every audio
    // output, so no player asks for it at creation. Once per player; later calls do nothing.
    QCoro::Task<> observeAudioDevices();

    // Completes when the creation sequence has ended.
    SharedFuture<void> creation() const { return creation_; }
    // Completes once the core has been destroyed after disposal.
    SharedFuture<void> coreDestroyed() const { return coreDestroyed_.future(); }
    bool isDisposed() const { return disposed_; }

    // Serialises the creation and the public operations of every native player.
    static AsyncMutex& lock();
    // Audio bitrate by media URI, shared by every player; an entry is never replaced.
    static std::map<QString, double>& audioBitrateCache();
    // The folder handed to libmpv as its configuration folder; it holds only "fonts", where
    // subtitle fonts for libass go. Created on demand under the cache root.
    static QCoro::Task<QString> engineConfigDirectory();
    // The delay between disposal and the core's destruction (`CoreLifeAfterDisposal`).
    static std::chrono::milliseconds coreDestroyDelay();

private:
    QCoro::Task<> create();
    QCoro::Task<> handler(mpv_event* event);
    QCoro::Task<> guard();
    QCoro::Task<> openUnlocked(Media media, bool play);
    QCoro::Task<> playUnlocked();
    QCoro::Task<> pauseUnlocked();
    QCoro::Task<> seekUnlocked(std::chrono::microseconds position);
    QCoro::Task<> setRateUnlocked(double rate);
    QCoro::Task<> setAudioTrackUnlocked(AudioTrack track);
    QCoro::Task<> setVideoTrackUnlocked(VideoTrack track);
    QCoro::Task<> setSubtitleTrackUnlocked(SubtitleTrack track);
    QCoro::Task<> stopUnlocked(bool notify, bool open);
    QCoro::Task<> disposeUnlocked();

    // A request sent to libmpv; its reply completes it.
    struct Reply;
    struct Request {
        std::shared_ptr<Reply> reply;
        QString context;
    };
    Request sendSetProperty(const QString& name, mpv_format format, void* data);
    Request sendSetPropertyString(const QString& name, const QString& value);
    // Writes "pause" as a flag.
    Request sendSetPause(bool value);
    // Writes "playlist-pos" as an integer.
    Request sendSetPlaylistPosition(std::int64_t value);
    Request sendSetPropertyDouble(const QString& name, double value);
    Request sendCommand(const QStringList& arguments);
    // Waits for the reply; a refusal becomes a log entry, never a failure.
    QCoro::Task<> finish(Request request);
    // Like finish, and throws MpvRequestError when libmpv refused the request.
    QCoro::Task<> finishOrThrow(Request request);
    QCoro::Task<> commandAsync(QStringList arguments);
    std::vector<Request> sendStopCommands();
    QCoro::Task<> finishStop(std::vector<Request> requests, bool notify, bool open);
    void logError(int code, const QString& context);

    QCoro::Task<> handlePropertyChange(mpv_event_property* property);
    void handleLogMessage(const mpv_event_log_message* message);
    QCoro::Task<> handleHook(const mpv_event_hook* hook);
    QCoro::Task<> runHooks(const std::vector<Hook>& hooks, const char* kind);
    void addLoadHookToCore();
    void writeRequestHeaders();
    void clearLoadedFileSettings();
    QCoro::Task<> updateFileBitrate();
    void updateStreamBitrate(double reported);
    QCoro::Task<QString> resolveForOpen(Media media);
    void scheduleCoreDestruction(std::chrono::milliseconds delay);
    void failPendingReplies();

    std::int64_t requestCounter_ = 0;
    std::map<std::int64_t, std::shared_ptr<Reply>> setPropertyReplies_;
    std::map<std::int64_t, std::shared_ptr<Reply>> commandReplies_;
    const MPV* mpv_ = nullptr;
    mpv_handle* handle_ = nullptr;
    std::shared_ptr<CoreClients> clients_;
    SharedFuture<void> creation_;
    bool disposed_ = false;
    bool isPlayingChangeAllowed_ = false;
    bool isBufferingStateChangeAllowed_ = true;
    bool loadHookAdded_ = false;
    bool audioDevicesObserved_ = false;
    std::vector<Media> openedMedias_;
    // What libmpv was given for each opened media (the final address after redirects): held so
    // that the media cache keeps the headers the load hook looks up.
    std::vector<Media> loadedMedias_;
    std::map<QString, PropertyListener> observedCallbacks_;
    std::vector<Hook> loadHooks_;
    std::vector<Hook> unloadHooks_;
    SharedFuture<void>::Promise coreDestroyed_;
    // Cleared when this object goes; a handler resumed after that stops at once.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kestro::velune

/*
 * Drives one libmpv core as an asynchronous player: operations send property writes and commands,
 * and the events that come back update the player's state and its streams. Construction starts
 * creation_, which makes and configures the core, and operations wait for it in guard(). Playback
 * operations such as open, play and seek take a lock shared by all players and hand over to an
 * "Unlocked" twin that does the work. Each request has a numbered Reply, whose waiting coroutine
 * is resumed from handler() when the matching reply event arrives. Disposal detaches the events,
 * releases the remaining waiters and has the core destroyed later on a worker thread.
 */
#include "player/native/native_player.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <coroutine>

#include "core/logging/debug_console.h"
#include "core/network/http_client.h"
#include "core/storage/app_storage.h"
#include "core/storage/bundled_subtitle_fonts.h"
#include "mpv/core_clients.h"
#include "mpv/mpv_node.h"
#include "player/native/core/fallback_bitrate_handler.h"
#include "player/native/core/initializer.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/thread_pools.h"

namespace kestro::velune {

namespace {

using std::chrono::microseconds;

// libmpv's argument vector holds the arguments and the null that ends them.
constexpr std::size_t kCommandSlots = 128;

// Error lines of these modules say why a file does not play; the session shows them.
const QSet<QString> kErrorPrefixes = {
    QStringLiteral("file"),    QStringLiteral("vd"),     QStringLiteral("ad"),
    QStringLiteral("cplayer"), QStringLiteral("stream"),
};

// With no audio output to open libmpv plays on without sound: no reason the file fails.
const QLatin1String kNoAudioOutputLine("Could not open/initialize audio device");

// Cuts toward zero instead of rounding: 1.2345678 s becomes 1,234,567 microseconds.
microseconds secondsToMicros(double seconds) {
    return microseconds(static_cast<std::int64_t>(std::trunc(seconds * 1'000'000.0)));
}

// The number libmpv attaches to a property's change events. The event code here matches on the
// property's name and not on this number, so two names with the same hash are still told apart.
std::uint64_t observationId(const QString& name) {
    return std::uint64_t(qHash(name));
}

// HTTP ends a header line at a line break, so one inside a name or value would split a single
// header into two.
bool hasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// The first header whose name or value holds CR or LF.
std::optional<QString> unsafeHeader(const std::optional<TextMap>& headers) {
    if (!headers)
        return std::nullopt;
    for (const auto& [name, value] : headers->entries()) {
        if (hasLineBreak(name) || hasLineBreak(value))
            return name;
    }
    return std::nullopt;
}

// Gives the form of an address that libmpv is handed: a local path cleaned and without trailing
// slashes, a network URL fully percent-encoded, anything else as it came. The local path
// "/music//a/" becomes "/music/a".
QString sanitizeUri(const QString& uri) {
    const UriClass kind = classifyUri(uri);
    switch (kind.kind) {
    case UriKind::localFile:
    case UriKind::localDirectory: {
        QString path = QDir::cleanPath(kind.localPath);
        // The size test keeps the root "/" from being cut down to an empty path.
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        return path;
    }
    case UriKind::networkUrl:
        return QUrl(uri).toString(QUrl::FullyEncoded);
    case UriKind::other:
        break;
    }
    return uri;
}

// Answers a missing key, a value of another type and an empty string all with empty text; where
// the difference matters, optionalText() keeps it.
QString nodeText(const MpvValue& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> optionalText(const MpvValue& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<int> optionalInt(const MpvValue& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number_integer())
        return std::nullopt;
    return int(it->get<std::int64_t>());
}

// Strict about the number's type: an integer 25 counts as absent here, just as a floating-point
// value does in optionalInt(). A field of the wrong type therefore stays unset instead of being
// converted.
std::optional<double> optionalDouble(const MpvValue& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number_float())
        return std::nullopt;
    return it->get<double>();
}

std::optional<bool> optionalFlag(const MpvValue& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

// Sorts libmpv's one track list into video, audio and subtitle tracks, keeping libmpv's order
// within each kind. Entries that are not maps, or whose "type" is none of the three, are left out.
Tracks tracksFrom(const MpvValue& list) {
    Tracks tracks;
    for (const MpvValue& element : list) {
        if (!element.is_object())
            continue;
        TrackInfo info;
        // Ids arrive as integers but are kept as text, which is how "aid", "vid" and "sid" are
        // written when a track is selected. Without an integer id the default of TrackInfo stays.
        if (const auto id = element.find("id"); id != element.end() && id->is_number_integer())
            info.id = QString::number(id->get<std::int64_t>());
        info.title = optionalText(element, "title");
        info.language = optionalText(element, "lang");
        info.codec = optionalText(element, "codec");
        info.decoder = optionalText(element, "decoder-desc");
        info.w = optionalInt(element, "demux-w");
        info.h = optionalInt(element, "demux-h");
        info.channelscount = optionalInt(element, "demux-channel-count");
        info.channels = optionalText(element, "demux-channels");
        info.samplerate = optionalInt(element, "demux-samplerate");
        info.bitrate = optionalInt(element, "demux-bitrate");
        info.rotate = optionalInt(element, "demux-rotate");
        info.audiochannels = optionalInt(element, "audio-channels");
        info.fps = optionalDouble(element, "demux-fps");
        info.par = optionalDouble(element, "demux-par");
        info.image = optionalFlag(element, "image");
        info.albumart = optionalFlag(element, "albumart");
        info.isDefault = optionalFlag(element, "default");
        const QString type = nodeText(element, "type");
        if (type == QLatin1String("video")) {
            VideoTrack track;
            // Assigns the shared base part alone, so a member that the derived track type adds
            // keeps its own default. The other two kinds do the same.
            static_cast<TrackInfo&>(track) = info;
            tracks.video.push_back(track);
        } else if (type == QLatin1String("audio")) {
            AudioTrack track;
            static_cast<TrackInfo&>(track) = info;
            tracks.audio.push_back(track);
        } else if (type == QLatin1String("sub")) {
            SubtitleTrack track;
            static_cast<TrackInfo&>(track) = info;
            tracks.subtitle.push_back(track);
        }
    }
    return tracks;
}

// A node that is not a map gives parameters with nothing set, so the caller needs no check and
// publishes emptied parameters. videoParamsFrom() keeps the same rule.
AudioParams audioParamsFrom(const MpvValue& map) {
    AudioParams params;
    if (!map.is_object())
        return params;
    params.format = optionalText(map, "format");
    params.sampleRate = optionalInt(map, "samplerate");
    params.channels = optionalText(map, "channels");
    params.channelCount = optionalInt(map, "channel-count");
    params.hrChannels = optionalText(map, "hr-channels");
    return params;
}

VideoParams videoParamsFrom(const MpvValue& map) {
    VideoParams params;
    if (!map.is_object())
        return params;
    params.pixelformat = optionalText(map, "pixelformat");
    params.hwPixelformat = optionalText(map, "hw-pixelformat");
    params.w = optionalInt(map, "w");
    params.h = optionalInt(map, "h");
    params.dw = optionalInt(map, "dw");
    params.dh = optionalInt(map, "dh");
    params.aspect = optionalDouble(map, "aspect");
    params.par = optionalDouble(map, "par");
    params.colormatrix = optionalText(map, "colormatrix");
    params.colorlevels = optionalText(map, "colorlevels");
    params.primaries = optionalText(map, "primaries");
    params.gamma = optionalText(map, "gamma");
    params.sigPeak = optionalDouble(map, "sig-peak");
    params.light = optionalText(map, "light");
    params.chromaLocation = optionalText(map, "chroma-location");
    params.rotate = optionalInt(map, "rotate");
    params.stereoIn = optionalText(map, "stereo-in");
    params.averageBpp = optionalInt(map, "average-bpp");
    params.alpha = optionalText(map, "alpha");
    return params;
}

// Compares host and effective port, where a missing port counts as the scheme's default. Under
// http a host without a port equals the same host with port 80, while a move from http to https on
// default ports is a different place (80 against 443).
bool sameHost(const QUrl& a, const QUrl& b) {
    const auto defaultPort = [](const QUrl& url) {
        const QString scheme = url.scheme().toLower();
        return url.port(scheme == QLatin1String("https") ? 443 : 80);
    };
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && defaultPort(a) == defaultPort(b);
}

HttpHeaders httpHeadersOf(const TextMap& headers) {
    HttpHeaders result;
    for (const auto& [name, value] : headers.entries())
        result.set(name, value);
    return result;
}

// The address a request for `url` with these headers finally lands on, following redirects
// with our own client (which keeps secret headers on the source's origin). A server that
// refuses HEAD is asked for its first byte instead.
QCoro::Task<QUrl> finalAddress(QUrl url, TextMap headers) {
    HttpClientOptions options;
    options.connectTimeout = std::chrono::seconds(5);
    options.receiveTimeout = std::chrono::seconds(5);
    // Accepts every status: an error answer still tells where the redirects led, and the test for
    // 405 and 501 below has to see the status itself.
    options.validateStatus = [](int) { return true; };
    HttpClient client(options);
    HttpRequest head;
    head.method = "HEAD";
    head.url = url;
    head.headers = httpHeadersOf(headers);
    // Marks all of the media's headers as secret, so that none of them is treated as fit for
    // another origin.
    head.secretHeaders = head.headers.names();
    const HttpResponse answer = co_await client.send(head);
    // 405 and 501 are the answers to a method the server does not support. Any other status
    // settles the address, and the URL asked for stands in when the answer names none.
    if (answer.status != 405 && answer.status != 501)
        co_return answer.url.isEmpty() ? url : answer.url;

    CancelToken cancel;
    QUrl landed = url;
    HttpRequest ranged;
    ranged.url = url;
    ranged.headers = httpHeadersOf(headers);
    // The names are read before Range is set, so Range itself is not marked secret.
    ranged.secretHeaders = ranged.headers.names();
    ranged.headers.set(QStringLiteral("Range"), QStringLiteral("bytes=0-0"));
    ranged.cancelToken = cancel;
    // The address is known as soon as the headers are in, so the transfer is cancelled there; a
    // server that ignores Range would otherwise go on to send the whole file. landed can be
    // captured by reference because it lives in this coroutine's frame, which lasts through the
    // awaited send.
    ranged.onHeaders = [&landed, cancel](const HttpResponse& response) {
        if (!response.url.isEmpty())
            landed = response.url;
        cancel.cancel(QStringLiteral("address resolved"));
    };
    ranged.onChunk = [](const QByteArray&) {};
    try {
        const HttpResponse ignored = co_await client.send(ranged);
        if (!ignored.url.isEmpty())
            landed = ignored.url;
    } catch (const HttpException& e) {
        // The cancellation made in onHeaders can come back as this exception and then means
        // success, with landed already filled in. Other kinds of failure go on to the caller.
        if (e.kind != HttpErrorKind::cancel)
            throw;
    }
    co_return landed;
}

// Where libmpv's handle goes away: never on the UI thread, since terminating waits for every
// client of the core.
void shutDownCore(std::shared_ptr<CoreClients> clients, SharedFuture<void>::Promise destroyed) {
    // The task holds its own reference to the clients, so they exist until shutdown() has
    // returned. The promise is completed after that, which lets those waiting on it rely on the
    // shutdown having run.
    threadPool(QStringLiteral("EngineShutdown"), 2).start([clients, destroyed]() mutable {
        clients->shutdown();
        destroyed.complete();
    });
}

// Tests alive before the player pointer is used, because a drain may still deliver an event after
// the player was destroyed. Everything needed is passed as a parameter: parameters are copied into
// the coroutine's frame, whereas the captures of a lambda last only as long as the lambda object.
QCoro::Task<> dispatchEvent(NativePlayer* player, std::shared_ptr<bool> alive, mpv_event* event,
                            std::function<QCoro::Task<>(NativePlayer*, mpv_event*)> handle) {
    if (!*alive)
        co_return;
    QCoro::Task<> handled = handle(player, event);
    co_await std::move(handled);
}

} // namespace

PlayerDisposedError::PlayerDisposedError()
    : KestroError(QStringLiteral("[Player] has been disposed")) {}

// The base class is initialised first, so the message is built while the three parameters are
// still intact; only then are they moved into the members. MpvRequestError and RequestHeaderError
// rely on the same order.
PlayerArgumentError::PlayerArgumentError(QString name_, QString reason_, QString value_)
    : KestroError(QStringLiteral("Invalid argument (%1): %2: %3").arg(name_, reason_, value_)),
      name(std::move(name_)), reason(std::move(reason_)), value(std::move(value_)) {}

MpvRequestError::MpvRequestError(int code_, QString errorText, QString context_)
    : KestroError(QStringLiteral("error: %1 %2").arg(errorText, context_)), code(code_),
      context(std::move(context_)) {}

// simplified() turns a line break inside the name into a space, which keeps the message on one
// line, while headerName keeps the name as it was given.
RequestHeaderError::RequestHeaderError(QString headerName_)
    : KestroError(QStringLiteral("Request header %1 holds a line break and is refused")
                      .arg(headerName_.simplified())),
      headerName(std::move(headerName_)) {}

// One mutex for all players of the process: an operation on one player waits for the running
// operation of another, and the making of a core queues here too. The "Unlocked" methods leave the
// locking to their caller, which lets them call one another without queuing a second time.
AsyncMutex& NativePlayer::lock() {
    static AsyncMutex mutex;
    return mutex;
}

// Shared by all players and kept until the process ends, with the media's address as the key.
// updateFileBitrate() stores estimates and updateStreamBitrate() stores the first value libmpv
// reports; neither replaces an entry that is already there.
std::map<QString, double>& NativePlayer::audioBitrateCache() {
    static std::map<QString, double> cache;
    return cache;
}

CoreLifeAfterDisposal& CoreLifeAfterDisposal::instance() {
    static CoreLifeAfterDisposal life;
    return life;
}

// Read at the time of each disposal, so a changed value counts from the next disposed player on.
std::chrono::milliseconds NativePlayer::coreDestroyDelay() {
    return CoreLifeAfterDisposal::instance().value;
}

QCoro::Task<QString> NativePlayer::engineConfigDirectory() {
    QString root;
    try {
        // A cache root that cannot be determined does not stop the player from being made; the
        // platform's own cache directory takes its place.
        root = co_await AppStorage::cacheRoot();
    } catch (...) {
        root = AppStorage::platformCacheDirectory();
    }
    const QString folder = QDir(root).filePath(QStringLiteral("engine_config"));
    // A first link or copy of the fonts is file work: off the UI thread.
    QCoro::Task<std::optional<QString>> mirroring =
        runOn(threadPool(QStringLiteral("EngineConfig"), 1),
              [folder, bundled = bundledSubtitleFontsDirectory()] {
                  return mirrorBundledSubtitleFonts(folder, bundled);
              });
    // A failure to mirror the fonts is only logged. The folder is returned all the same and the
    // core is made with it, though subtitle fonts may then be lacking.
    if (const std::optional<QString> failure = co_await std::move(mirroring))
        debugConsole(QStringLiteral("engine config folder %1: %2").arg(folder, *failure));
    co_return folder;
}

NativePlayer::NativePlayer(PlayerConfiguration configuration)
    : PlatformPlayer(std::move(configuration)) {
    // The shared initializer is reached in the constructor itself, so a failure to open libmpv is
    // thrown to whoever constructs the player and not delivered through creation_.
    mpv_ = &Initializer::instance().mpv();
    // The player and the alive flag are parameters and not captures, because the lambda object is
    // a temporary that is gone by the time its coroutine resumes.
    creation_ = SharedFuture<void>::fromTask(
        [](NativePlayer* self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
            // Creation has to get the lock ahead of this player's operations: an operation holds
            // the lock while guard() waits for creation_, so in the opposite order each would wait
            // for the other.
            AsyncMutex::Lease lease = co_await lock().lock();
            // A player dropped while it waited for its turn makes no core.
            if (*alive)
                co_await self->create();
        }(this, alive_));
}

// Clears the shared alive flag before anything else. Suspended coroutines that hold a copy of the
// flag test it when they resume and leave without touching the player.
NativePlayer::~NativePlayer() {
    *alive_ = false;
    // Without a handle no core was made, and after disposal the events are already detached and
    // the destruction is scheduled, so in both cases nothing is left to do.
    if (!handle_ || disposed_)
        return;
    // Waiters of unanswered requests are not resumed: they would run on a destroyed player.
    Initializer::instance().dispose(handle_);
    // Goes to the shutdown pool at once, without the delay that disposeUnlocked() grants. The
    // clients and the promise are passed as shared objects that outlast the player.
    shutDownCore(clients_, coreDestroyed_);
}

// Builds the core in a fixed order: options that libmpv needs before initialisation, then the
// remaining settings, then the observed properties, the log level and the hooks. creation_
// completes when this returns, and guard() lets operations through only after that.
QCoro::Task<> NativePlayer::create() {
    // Copied before the first wait, since reading the member afterwards would already touch a
    // player that may be gone.
    const std::shared_ptr<bool> alive = alive_;
    const QString configDir = co_await engineConfigDirectory();
    // The player may have been destroyed while the folder was prepared. No core exists at this
    // point, so there is nothing to undo.
    if (!*alive)
        co_return;
    // Takes the parent of the configuration folder, which puts the cache next to it:
    // "root/engine_config" leads to "root/engine_cache".
    const QString cacheDir =
        QDir(QFileInfo(configDir).path()).filePath(QStringLiteral("engine_cache"));
    QDir().mkpath(cacheDir);
    // Scripts (the built-in stats, console and auto-profiles ones too: their script thread
    // would build libass's font set at start), youtube-dl and the user's own mpv settings stay
    // out; the configuration folder is ours and holds only the subtitle fonts libass reads.
    const MpvOptions options = {
        {QStringLiteral("vid"), QStringLiteral("no")},
        {QStringLiteral("load-scripts"), QStringLiteral("no")},
        {QStringLiteral("load-stats-overlay"), QStringLiteral("no")},
        {QStringLiteral("load-osd-console"), QStringLiteral("no")},
        {QStringLiteral("load-auto-profiles"), QStringLiteral("no")},
        {QStringLiteral("ytdl"), QStringLiteral("no")},
        {QStringLiteral("config"), QStringLiteral("yes")},
        {QStringLiteral("config-dir"), configDir},
        {QStringLiteral("cache-dir"), cacheDir},
    };
    // The callback carries its own copy of the alive flag, because a running drain keeps the event
    // registration, and this callback with it, even after the player has gone.
    MpvEventHandler eventHandler = [this, alive](mpv_event* event) {
        return dispatchEvent(this, alive, event,
                             [](NativePlayer* player, mpv_event* e) { return player->handler(e); });
    };
    // Wakeups may come from libmpv as soon as this returns, but they are only posted to the UI
    // loop, so no event is handled before this coroutine next gives up control.
    handle_ = Initializer::instance().create(std::move(eventHandler), options);
    // From here on the core is shut down through clients_: the destructor and the scheduled
    // destruction both hand it to shutDownCore().
    clients_ = CoreClients::adopt(*mpv_, handle_);

    const PlayerConfiguration& config = configuration();
    const QString subtitles = config.renderSubtitles ? QStringLiteral("yes") : QStringLiteral("no");
    const QString bufferSize = QString::number(config.bufferSize);
    // libmpv splits this option at commas, and the square brackets hold the protocol list together
    // as one value. With "file" and "https" the option ends in "protocol_whitelist=[file,https]".
    const QString lavfOptions =
        QStringLiteral("seg_max_retry=5,strict=experimental,allowed_extensions=ALL,"
                       "protocol_whitelist=[%1]")
            .arg(config.protocolWhitelist.join(QLatin1Char(',')));
    // "idle" keeps the core running with nothing to play, which is its condition between files.
    // "keep-open" holds a file open at its end, and the "eof-reached" branch of
    // handlePropertyChange() depends on that to see the end.
    const std::vector<std::pair<QString, QString>> writes = {
        {QStringLiteral("idle"), QStringLiteral("yes")},
        {QStringLiteral("pause"), QStringLiteral("yes")},
        {QStringLiteral("keep-open"), QStringLiteral("yes")},
        {QStringLiteral("audio-display"), QStringLiteral("no")},
        {QStringLiteral("network-timeout"), QStringLiteral("5")},
        {QStringLiteral("scale"), QStringLiteral("bilinear")},
        {QStringLiteral("dscale"), QStringLiteral("bilinear")},
        {QStringLiteral("dither"), QStringLiteral("no")},
        {QStringLiteral("cache"), QStringLiteral("yes")},
        {QStringLiteral("cache-on-disk"), QStringLiteral("yes")},
        {QStringLiteral("hr-seek"), QStringLiteral("yes")},
        {QStringLiteral("hr-seek-framedrop"), QStringLiteral("no")},
        {QStringLiteral("correct-downscaling"), QStringLiteral("no")},
        {QStringLiteral("linear-downscaling"), QStringLiteral("no")},
        {QStringLiteral("sigmoid-upscaling"), QStringLiteral("no")},
        {QStringLiteral("hdr-compute-peak"), QStringLiteral("no")},
        // libmpv 0.35.1 has no "subs-fallback"; writing it would only log an error.
        {QStringLiteral("subs-with-matching-audio"), QStringLiteral("yes")},
        {QStringLiteral("osc"), QStringLiteral("no")},
        {QStringLiteral("osd-level"), QStringLiteral("0")},
        {QStringLiteral("title"), config.title},
        {QStringLiteral("demuxer-max-bytes"), bufferSize},
        {QStringLiteral("demuxer-max-back-bytes"), bufferSize},
        {QStringLiteral("vo"), config.videoOutput},
        {QStringLiteral("demuxer-lavf-o"), lavfOptions},
        {QStringLiteral("sub-ass"), subtitles},
        {QStringLiteral("sub-visibility"), subtitles},
        {QStringLiteral("secondary-sub-visibility"), subtitles},
    };
    // Issued at once, awaited together: each costs one reply event.
    std::vector<Request> pending;
    pending.reserve(writes.size());
    for (const auto& [name, value] : writes)
        pending.push_back(sendSetPropertyString(name, value));
    // finish() logs a refused setting and returns normally, so one that this libmpv does not know
    // does not keep the player from being made.
    for (Request& write : pending)
        co_await finish(std::move(write));

    // Comes after the last awaited reply on purpose: handler() stops at "idle-active" until
    // creation_ is done, and a reply awaited past this point could be stuck behind that event for
    // good. The formats have to match those the event branches test for, since a change that
    // arrives in another format is passed over.
    const std::pair<const char*, mpv_format> observed[] = {
        {"pause", MPV_FORMAT_FLAG},
        {"time-pos", MPV_FORMAT_DOUBLE},
        {"duration", MPV_FORMAT_DOUBLE},
        {"playlist-playing-pos", MPV_FORMAT_INT64},
        {"volume", MPV_FORMAT_DOUBLE},
        // Watched though no branch reads it: the rate in the state changes only through setRate.
        {"speed", MPV_FORMAT_DOUBLE},
        {"core-idle", MPV_FORMAT_FLAG},
        {"paused-for-cache", MPV_FORMAT_FLAG},
        {"demuxer-cache-time", MPV_FORMAT_DOUBLE},
        {"cache-buffering-state", MPV_FORMAT_DOUBLE},
        {"audio-params", MPV_FORMAT_NODE},
        {"audio-bitrate", MPV_FORMAT_DOUBLE},
        {"audio-device", MPV_FORMAT_NODE},
        {"video-params", MPV_FORMAT_NODE},
        {"track-list", MPV_FORMAT_NODE},
        {"eof-reached", MPV_FORMAT_FLAG},
        {"idle-active", MPV_FORMAT_FLAG},
        {"sub-text", MPV_FORMAT_NODE},
        {"secondary-sub-text", MPV_FORMAT_NODE},
    };
    // Left out until asked for: "audio-device-list", whose first read makes libmpv probe every
    // audio output (observeAudioDevices).
    for (const auto& [name, format] : observed)
        mpv_->mpv_observe_property(handle_, observationId(QString::fromLatin1(name)), name, format);

    // libmpv sends no log messages until they are requested, so an empty level name leaves the log
    // stream without lines from the engine.
    const QByteArray level = mpvLevelName(config.logLevel).toUtf8();
    if (!level.isEmpty())
        mpv_->mpv_request_log_messages(handle_, level.constData());

    // Makes up for load hooks that were added before the core existed, when addLoadHookToCore()
    // had no handle to work on.
    if (!loadHooks_.empty())
        addLoadHookToCore();
    // Unlike the load hook this one is added to every core, because clearLoadedFileSettings() has
    // to run after each file even when nobody added an unload hook.
    mpv_->mpv_hook_add(handle_, "on_unload");
}

// Can be called any number of times and adds the hook once. A second registration would make
// libmpv announce "on_load" twice per file, and every stored hook would run twice.
void NativePlayer::addLoadHookToCore() {
    // Before creation the hook goes in with the core; after disposal the core may be gone.
    if (loadHookAdded_ || !handle_ || disposed_)
        return;
    loadHookAdded_ = true;
    mpv_->mpv_hook_add(handle_, "on_load");
}

// Hooks run in the order they were added. One that is added while others are running waits for the
// next file, because runHooks() works on a copy of the list.
void NativePlayer::addLoadHook(Hook hook) {
    loadHooks_.push_back(std::move(hook));
    addLoadHookToCore();
}

// ---- request bookkeeping

// The reply's waiter resumes inside the event handler, before the next event is fetched, so
// an operation sees the engine's events in the same order relative to its own replies as it
// would with every request sent after the previous reply.
struct NativePlayer::Reply {
    // Empty until the answer is known. A coroutine that starts waiting after that reads the code
    // without suspending, which happens often when several requests are sent first and awaited
    // later.
    std::optional<int> code;
    // The call itself answered an error, which is logged already.
    bool refused = false;
    // Room for one waiter: a second wait on the same reply would overwrite the first, which would
    // then not be resumed.
    std::coroutine_handle<> waiter;
    // The argument copies of a command, kept until its reply.
    std::vector<QByteArray> arguments;

    // Stores the code before resuming, since await_resume() reads it, and empties waiter so that
    // it is resumed once. The waiting operation runs inside this call and may even destroy the
    // player, so the caller must hold its own reference to the Reply.
    void complete(int result) {
        code = result;
        if (std::coroutine_handle<> resumed = std::exchange(waiter, {}))
            resumed.resume();
    }

    struct Awaiter {
        Reply& reply;
        bool await_ready() const { return reply.code.has_value(); }
        void await_suspend(std::coroutine_handle<> awaiting) { reply.waiter = awaiting; }
        int await_resume() const { return *reply.code; }
    };
};

NativePlayer::Request NativePlayer::sendSetProperty(const QString& name, mpv_format format,
                                                    void* data) {
    // Writes and commands draw from the same counter, so a number stands in at most one of the two
    // reply maps.
    const std::int64_t id = requestCounter_++;
    // The context identifies the request in log lines: a pause write reads "_setProperty(pause,
    // 3)", where 3 is libmpv's number for the flag format.
    Request request{std::make_shared<Reply>(),
                    QStringLiteral("_setProperty(%1, %2)").arg(name).arg(int(format))};
    // libmpv returns the number with the reply event, where handler() uses it to find this entry.
    setPropertyReplies_.emplace(id, request.reply);
    const QByteArray nameUtf8 = name.toUtf8();
    // libmpv copies the value before the call returns.
    const int code = mpv_->mpv_set_property_async(handle_, std::uint64_t(id), nameUtf8.constData(),
                                                  format, data);
    // A negative result means the request was not accepted and no reply event will follow. The
    // entry is therefore removed again and the code stored at once, or finish() would wait for
    // ever.
    if (code < 0) {
        setPropertyReplies_.erase(id);
        request.reply->refused = true;
        request.reply->code = code;
        logError(code, request.context);
    }
    return request;
}

// For the string format libmpv expects a pointer to a char pointer, hence the address of text. The
// buffer behind it has to last only until the call returns.
NativePlayer::Request NativePlayer::sendSetPropertyString(const QString& name,
                                                          const QString& value) {
    QByteArray utf8 = value.toUtf8();
    char* text = utf8.data();
    return sendSetProperty(name, MPV_FORMAT_STRING, &text);
}

NativePlayer::Request NativePlayer::sendSetPause(bool value) {
    int flag = value ? 1 : 0;
    return sendSetProperty(QStringLiteral("pause"), MPV_FORMAT_FLAG, &flag);
}

NativePlayer::Request NativePlayer::sendSetPlaylistPosition(std::int64_t value) {
    return sendSetProperty(QStringLiteral("playlist-pos"), MPV_FORMAT_INT64, &value);
}

NativePlayer::Request NativePlayer::sendSetPropertyDouble(const QString& name, double value) {
    return sendSetProperty(name, MPV_FORMAT_DOUBLE, &value);
}

NativePlayer::Request NativePlayer::sendCommand(const QStringList& arguments) {
    // The 128 slots hold at most 127 arguments; with 128 there would be no null left to end the
    // vector. The test comes before a number is taken or an entry made, so the exception leaves
    // nothing to clean up.
    if (std::size_t(arguments.size()) >= kCommandSlots) {
        throw PlayerArgumentError(QStringLiteral("arguments"),
                                  QStringLiteral("At most %1 arguments").arg(kCommandSlots - 1),
                                  QString::number(arguments.size()));
    }
    Request request{std::make_shared<Reply>(),
                    QStringLiteral("_command(%1)").arg(arguments.join(QStringLiteral(", ")))};
    std::vector<QByteArray>& copies = request.reply->arguments;
    // Reserved in advance so that the copies stay in place while argv is being filled with
    // pointers to their text.
    copies.reserve(std::size_t(arguments.size()));
    std::vector<const char*> argv(kCommandSlots, nullptr);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        copies.push_back(arguments[i].toUtf8());
        argv[std::size_t(i)] = copies.back().constData();
    }
    const std::int64_t id = requestCounter_++;
    commandReplies_.emplace(id, request.reply);
    const int code = mpv_->mpv_command_async(handle_, std::uint64_t(id), argv.data());
    // The same rule as for writes: a command that was not accepted gets no reply event, so its
    // entry is dropped and its code filled in here.
    if (code < 0) {
        commandReplies_.erase(id);
        request.reply->refused = true;
        request.reply->code = code;
        logError(code, request.context);
    }
    return request;
}

// Waits for the answer and logs an error code without throwing. A refused request returns at once,
// since its error is logged already and no event would ever wake the waiter.
QCoro::Task<> NativePlayer::finish(Request request) {
    if (request.reply->refused)
        co_return;
    // The awaiter holds a plain reference, which stays valid because request, and with it the
    // Reply, lives in this coroutine's frame until the wait is over.
    Reply::Awaiter answered{*request.reply};
    const int code = co_await answered;
    logError(code, request.context);
}

// Keeps the reply and the context before request is moved into finish(). A refused request passes
// through finish() without waiting but has its code set, so it ends in the exception below just
// like one that failed later.
QCoro::Task<> NativePlayer::finishOrThrow(Request request) {
    const std::shared_ptr<Reply> reply = request.reply;
    const QString context = request.context;
    QCoro::Task<> finishing = finish(std::move(request));
    co_await std::move(finishing);
    if (reply->code && *reply->code < 0)
        throw MpvRequestError(*reply->code, QString::fromUtf8(mpv_->mpv_error_string(*reply->code)),
                              context);
}

// An error reaches the log and not the caller; a caller that has to react to it goes through
// finishOrThrow() with its own request.
QCoro::Task<> NativePlayer::commandAsync(QStringList arguments) {
    co_await finish(sendCommand(arguments));
}

// Codes from zero up mean success in libmpv, so callers can pass every result here without testing
// it first.
void NativePlayer::logError(int code, const QString& context) {
    if (code >= 0 || controllers().log.isClosed())
        return;
    const QString text = QStringLiteral("error: %1 %2")
                             .arg(QString::fromUtf8(mpv_->mpv_error_string(code)), context);
    controllers().log.add(PlayerLog{QStringLiteral("velune"), QStringLiteral("error"), text});
}

void NativePlayer::failPendingReplies() {
    // With the events detached no reply can arrive any more; waiting callers are released
    // with libmpv's "not initialised" code instead of waiting for ever.
    auto writes = std::exchange(setPropertyReplies_, {});
    auto commands = std::exchange(commandReplies_, {});
    // Both maps were emptied before the first waiter is released. complete() runs the waiting
    // operation immediately, and if that changed a map still being walked, the loop would break.
    for (auto* pending : {&writes, &commands}) {
        for (auto& [id, reply] : *pending)
            reply->complete(int(MPV_ERROR_UNINITIALIZED));
    }
}

// ---- events

QCoro::Task<> NativePlayer::handler(mpv_event* event) {
    // Works in two stages. Readiness, audio devices and replies are dealt with even before the
    // player is initialised, because create() itself waits for replies; everything after the
    // initialized() test is for a player that is ready. The drain fetches the next event only when
    // this has finished.
    const std::shared_ptr<bool> alive = alive_;
    if (event->event_id == MPV_EVENT_PROPERTY_CHANGE && event->data) {
        const auto* property = static_cast<const mpv_event_property*>(event->data);
        const QLatin1String name(property->name);
        if (name == QLatin1String("idle-active") && property->format == MPV_FORMAT_FLAG) {
            // The event can arrive while create() is still suspended or not yet marked done, so
            // readiness is declared only after the whole configuration has gone through. If
            // creation failed, the wait throws and the player is not declared ready.
            co_await creation_;
            if (!*alive)
                co_return;
            completeInitialized();
        } else if (name == QLatin1String("audio-device") && property->format == MPV_FORMAT_NODE) {
            const MpvValue value = mpvNodeToValue(*static_cast<const mpv_node*>(property->data));
            if (value.is_string()) {
                // This property carries the device's name alone, so the description stays empty;
                // the device list further down supplies both.
                const AudioDevice device{QString::fromStdString(value.get<std::string>()), {}};
                setState(state().copyWith({.audioDevice = device}));
                controllers().audioDevice.add(device);
            }
        } else if (name == QLatin1String("audio-device-list") &&
                   property->format == MPV_FORMAT_NODE) {
            const MpvValue value = mpvNodeToValue(*static_cast<const mpv_node*>(property->data));
            if (value.is_array()) {
                std::vector<AudioDevice> devices;
                for (const MpvValue& element : value) {
                    if (element.is_object())
                        devices.push_back(AudioDevice{nodeText(element, "name"),
                                                      nodeText(element, "description")});
                }
                setState(state().copyWith({.audioDevices = devices}));
                controllers().audioDevices.add(devices);
            }
        }
    }
    if (event->event_id == MPV_EVENT_SET_PROPERTY_REPLY) {
        const auto it = setPropertyReplies_.find(std::int64_t(event->reply_userdata));
        if (it == setPropertyReplies_.end()) {
            debugConsole(
                QStringLiteral(
                    "Warning: Received MPV_EVENT_SET_PROPERTY_REPLY with unregistered ID %1")
                    .arg(event->reply_userdata));
        } else {
            // The entry is taken out of the map and held locally before it is completed: the
            // operation resumed by complete() may send new requests into the same map or bring the
            // player to its end.
            const std::shared_ptr<Reply> reply = it->second;
            setPropertyReplies_.erase(it);
            reply->complete(event->error);
            // The operation resumed here may have ended the player's life.
            if (!*alive)
                co_return;
        }
    }
    if (event->event_id == MPV_EVENT_COMMAND_REPLY) {
        const auto it = commandReplies_.find(std::int64_t(event->reply_userdata));
        if (it == commandReplies_.end()) {
            debugConsole(
                QStringLiteral("Warning: Received MPV_EVENT_COMMAND_REPLY with unregistered ID %1")
                    .arg(event->reply_userdata));
        } else {
            // Holding the reply here also keeps the command's argument copies until the resumed
            // operation has returned control.
            const std::shared_ptr<Reply> reply = it->second;
            commandReplies_.erase(it);
            reply->complete(event->error);
            // The operation resumed here may have ended the player's life.
            if (!*alive)
                co_return;
        }
    }
    // What follows changes the published state, reports log lines or answers hooks. Such events
    // are dropped while the player is not ready, and they are not kept for later.
    if (!initialized().isFinished())
        co_return;

    logError(event->error, QStringLiteral("event:%1 0x%2")
                               .arg(int(event->event_id))
                               .arg(quintptr(event->data), 0, 16));

    if (event->event_id == MPV_EVENT_START_FILE) {
        // openUnlocked() clears this flag and sets it again only when playback was asked for. A
        // file that is loaded paused thus reports buffering here, but not playing.
        if (isPlayingChangeAllowed_) {
            setState(state().copyWith({.playing = true, .completed = false}));
            controllers().playing.add(true);
            controllers().completed.add(false);
        }
        setState(state().copyWith({.buffering = true}));
        controllers().buffering.add(true);
    }
    if (event->event_id == MPV_EVENT_PROPERTY_CHANGE && event->data) {
        co_await handlePropertyChange(static_cast<mpv_event_property*>(event->data));
        if (!*alive)
            co_return;
    }
    if (event->event_id == MPV_EVENT_LOG_MESSAGE && event->data)
        handleLogMessage(static_cast<const mpv_event_log_message*>(event->data));
    if (event->event_id == MPV_EVENT_HOOK && event->data)
        co_await handleHook(static_cast<const mpv_event_hook*>(event->data));
}

// Turns one property change into a new state and a stream event. The branches here store the state
// first, so that state() already holds the value by the time the stream carries it.
QCoro::Task<> NativePlayer::handlePropertyChange(mpv_event_property* property) {
    const std::shared_ptr<bool> alive = alive_;
    const QString name = QString::fromUtf8(property->name);
    const mpv_format format = property->format;
    PlayerStreamControllers& c = controllers();
    // These readers trust the format, so a branch calls them only after testing both the format
    // and hasData. libmpv stores a flag as an int, which is why flag() reads one.
    const auto flag = [property] { return *static_cast<const int*>(property->data); };
    const auto number = [property] { return *static_cast<const double*>(property->data); };
    const auto node = [property] {
        return mpvNodeToValue(*static_cast<const mpv_node*>(property->data));
    };
    // Format none carries no data: never read it then.
    const bool hasData = format != MPV_FORMAT_NONE && property->data;

    if (name == QLatin1String("pause") && format == MPV_FORMAT_FLAG && hasData) {
        // While the flag is off, the pause and resume that the player writes itself, as in
        // openUnlocked(), do not show up as a change of playing.
        if (isPlayingChangeAllowed_) {
            const bool playing = flag() == 0;
            setState(state().copyWith({.playing = playing}));
            c.playing.add(playing);
        }
    } else if (name == QLatin1String("core-idle") && format == MPV_FORMAT_FLAG && hasData) {
        // An idle core counts as buffering, except for the first such event after a stop or pause
        // cleared isBufferingStateChangeAllowed_, since those idle the core as well. Whatever the
        // value, one "core-idle" event switches the flag back on, so the next idle event counts
        // again.
        if (flag() != 1) {
            setState(state().copyWith({.buffering = false}));
            c.buffering.add(false);
        } else if (isBufferingStateChangeAllowed_) {
            setState(state().copyWith({.buffering = true}));
            c.buffering.add(true);
        }
        isBufferingStateChangeAllowed_ = true;
    } else if (name == QLatin1String("paused-for-cache") && format == MPV_FORMAT_FLAG && hasData) {
        const bool buffering = flag() == 1;
        setState(state().copyWith({.buffering = buffering}));
        c.buffering.add(buffering);
    } else if (name == QLatin1String("demuxer-cache-time") && format == MPV_FORMAT_DOUBLE &&
               hasData) {
        const microseconds buffer = secondsToMicros(number());
        setState(state().copyWith({.buffer = buffer}));
        c.buffer.add(buffer);
    } else if (name == QLatin1String("cache-buffering-state") && format == MPV_FORMAT_DOUBLE &&
               hasData) {
        const double percentage = number();
        setState(state().copyWith({.bufferingPercentage = percentage}));
        c.bufferingPercentage.add(percentage);
    } else if (name == QLatin1String("time-pos") && format == MPV_FORMAT_DOUBLE && hasData) {
        const microseconds position = secondsToMicros(number());
        setState(state().copyWith({.position = position}));
        c.position.add(position);
    } else if (name == QLatin1String("duration") && format == MPV_FORMAT_DOUBLE && hasData) {
        const microseconds duration = secondsToMicros(number());
        setState(state().copyWith({.duration = duration}));
        c.duration.add(duration);
        // Has to follow the setState() above, because the estimate divides the file's size by the
        // duration found in the state.
        co_await updateFileBitrate();
        if (!*alive)
            co_return;
    } else if (name == QLatin1String("playlist-playing-pos") && format == MPV_FORMAT_INT64 &&
               hasData) {
        const std::int64_t index = *static_cast<const std::int64_t*>(property->data);
        // A negative index means that no entry is playing; the playlist published last then stays
        // as it is.
        if (index >= 0) {
            const Playlist playlist{openedMedias_, int(index)};
            setState(state().copyWith({.playlist = playlist}));
            c.playlist.add(playlist);
        }
    } else if (name == QLatin1String("volume") && format == MPV_FORMAT_DOUBLE && hasData) {
        const double volume = number();
        setState(state().copyWith({.volume = volume}));
        c.volume.add(volume);
    } else if (name == QLatin1String("audio-params") && format == MPV_FORMAT_NODE && hasData) {
        setState(state().copyWith({.audioParams = audioParamsFrom(node())}));
        c.audioParams.add(state().audioParams);
    } else if (name == QLatin1String("audio-bitrate") && format == MPV_FORMAT_DOUBLE && hasData) {
        updateStreamBitrate(number());
    } else if (name == QLatin1String("track-list") && format == MPV_FORMAT_NODE && hasData) {
        const MpvValue list = node();
        if (list.is_array()) {
            setState(state().copyWith({.tracks = tracksFrom(list)}));
            c.tracks.add(state().tracks);
        }
    } else if (name == QLatin1String("sub-text") && format == MPV_FORMAT_NODE && hasData) {
        const MpvValue text = node();
        if (text.is_string()) {
            // The two subtitle lines are separate properties but share one pair in the state, the
            // primary at 0 and the secondary at 1. Each branch replaces its own half and carries
            // the other over.
            const std::array<QString, 2> subtitle = {
                QString::fromStdString(text.get<std::string>()), state().subtitle[1]};
            setState(state().copyWith({.subtitle = subtitle}));
            c.subtitle.add(subtitle);
        }
    } else if (name == QLatin1String("secondary-sub-text") && format == MPV_FORMAT_NODE &&
               hasData) {
        const MpvValue text = node();
        if (text.is_string()) {
            const std::array<QString, 2> subtitle = {
                state().subtitle[0], QString::fromStdString(text.get<std::string>())};
            setState(state().copyWith({.subtitle = subtitle}));
            c.subtitle.add(subtitle);
        }
    } else if (name == QLatin1String("eof-reached") && format == MPV_FORMAT_FLAG && hasData) {
        // Only arriving at the end counts. When the value goes back to 0 nothing happens here;
        // completed is withdrawn by seekUnlocked(), finishStop() or the start of the next file.
        if (flag() != 0) {
            if (isPlayingChangeAllowed_) {
                setState(state().copyWith({.playing = false, .completed = true}));
                c.playing.add(false);
                c.completed.add(true);
            }
            setState(state().copyWith({.buffering = false, .track = Track{}, .tracks = Tracks{}}));
            c.buffering.add(false);
            c.tracks.add(Tracks{});
            c.track.add(Track{});
        }
    } else if (name == QLatin1String("video-params") && format == MPV_FORMAT_NODE && hasData) {
        const VideoParams params = videoParamsFrom(node());
        setState(state().copyWith({.videoParams = params}));
        c.videoParams.add(params);
        if (params.dw && params.dh) {
            // The size is published as seen after rotation: 1920 by 1080 with a rotation of 90
            // becomes 1080 wide and 1920 high. Every angle other than 0 and 180 swaps the sides,
            // and a missing angle counts as 0.
            const int rotate = params.rotate.value_or(0);
            const bool upright = rotate == 0 || rotate == 180;
            const int width = upright ? *params.dw : *params.dh;
            const int height = upright ? *params.dh : *params.dw;
            setState(state().copyWith({.width = width, .height = height}));
            c.width.add(width);
            c.height.add(height);
        }
    } else if (format == MPV_FORMAT_NONE && observedCallbacks_.contains(name)) {
        // Format none only announces that something changed, so the text is fetched with a read of
        // its own. A property that is unavailable at that moment gives null, and the listener is
        // not called.
        char* value = mpv_->mpv_get_property_string(handle_, property->name);
        if (value) {
            const QString text = QString::fromUtf8(value);
            // The string belongs to libmpv and has to be released with its own function, after the
            // text has been copied.
            mpv_->mpv_free(value);
            // Works on a copy of the listener, so the callable exists for as long as its coroutine
            // is waited for, whatever happens to the map meanwhile. An exception from it is logged
            // and does not end the handling of events.
            const PropertyListener listener = observedCallbacks_.at(name);
            try {
                QCoro::Task<> called = listener(text);
                co_await std::move(called);
            } catch (const std::exception& e) {
                debugConsole(QStringLiteral("[NativePlayer] listener of %1 failed: %2")
                                 .arg(name, QString::fromUtf8(e.what())));
            } catch (...) {
                debugConsole(QStringLiteral("[NativePlayer] listener of %1 failed").arg(name));
            }
        }
    }
}

void NativePlayer::handleLogMessage(const mpv_event_log_message* message) {
    PlayerStreamControllers& c = controllers();
    if (c.log.isClosed())
        return;
    const QString prefix = QString::fromUtf8(message->prefix).trimmed();
    const QString level = QString::fromUtf8(message->level).trimmed();
    const QString text = QString::fromUtf8(message->text).trimmed();
    // Every line goes to the log stream; the tests below then pick the few that are also sent to
    // the error stream.
    c.log.add(PlayerLog{prefix, level, text});
    // libmpv 0.35 prints some of the lines that say why a file fails at level fatal.
    if (level != QLatin1String("error") && level != QLatin1String("fatal"))
        return;
    if (prefix == QLatin1String("cplayer") && text.startsWith(kNoAudioOutputLine))
        return;
    // Errors from the "ffmpeg" module count only if the line begins with "tcp:"; its other errors
    // stay in the log stream alone.
    if (kErrorPrefixes.contains(prefix) ||
        (prefix == QLatin1String("ffmpeg") && text.startsWith(QLatin1String("tcp:"))))
        c.error.add(text);
}

QCoro::Task<> NativePlayer::runHooks(const std::vector<Hook>& hooks, const char* kind) {
    // A hook may add another one while it is waited for, which could move the vector's elements
    // under the loop; the copy is unaffected.
    const std::vector<Hook> copy = hooks;
    for (const Hook& hook : copy) {
        // Exceptions stop here so that the remaining hooks still run and handleHook() gets to the
        // point where it lets libmpv go on.
        try {
            QCoro::Task<> ran = hook();
            co_await std::move(ran);
        } catch (const std::exception& e) {
            debugConsole(QStringLiteral("[NativePlayer] %1 hook failed: %2")
                             .arg(QLatin1String(kind), QString::fromUtf8(e.what())));
        } catch (...) {
            debugConsole(QStringLiteral("[NativePlayer] %1 hook failed").arg(QLatin1String(kind)));
        }
    }
}

void NativePlayer::writeRequestHeaders() {
    // "path" is the address libmpv is opening, which after a redirect is the one resolveForOpen()
    // returned and not the one the caller gave.
    char* path = mpv_->mpv_get_property_string(handle_, "path");
    if (!path)
        return;
    const QString uri = QString::fromUtf8(path);
    mpv_->mpv_free(path);
    // Built from the address alone, this relies on Media giving back the headers that belong to
    // that address.
    const Media media(uri);
    const std::optional<TextMap>& headers = media.httpHeaders();
    if (!headers || headers->isEmpty())
        return;
    // Checked again where the headers are written. openUnlocked() refuses the whole call in this
    // case, while here the file is loaded with no headers at all.
    if (const std::optional<QString> unsafe = unsafeHeader(headers)) {
        debugConsole(QStringLiteral("[NativePlayer] request header %1 holds a line break; no "
                                    "headers are sent")
                         .arg(unsafe->simplified()));
        return;
    }
    QStringList fields;
    for (const auto& [name, value] : headers->entries())
        fields << name + QStringLiteral(": ") + value;
    // A direct write instead of a numbered request: the option is set when the call returns, and
    // so before handleHook() lets the loading continue.
    withStringArrayNode(fields, [this](mpv_node* node) {
        mpv_->mpv_set_property(handle_, "http-header-fields", node);
    });
}

// These options stay set in the core from one file to the next, so without the clearing one file's
// headers would also go out with requests for the following file.
void NativePlayer::clearLoadedFileSettings() {
    try {
        // libmpv refuses a none node for this list option; the empty list clears it.
        const MpvNodeTree empty = MpvNodeTree::stringList({});
        mpv_->mpv_set_property(handle_, "http-header-fields", empty.node());
    } catch (const std::exception& e) {
        debugConsole(QStringLiteral("[NativePlayer] clearing request headers failed: %1")
                         .arg(QString::fromUtf8(e.what())));
    }
    // Each option has its own try block, so a failure with "start" does not leave "end" unreset.
    for (const char* name : {"start", "end"}) {
        try {
            mpv_->mpv_set_property_string(handle_, name, "none");
        } catch (const std::exception& e) {
            debugConsole(QStringLiteral("[NativePlayer] resetting %1 failed: %2")
                             .arg(QLatin1String(name), QString::fromUtf8(e.what())));
        }
    }
}

// libmpv holds the loading or unloading of the file until the hook is continued with its id. As
// long as the player exists, both named branches therefore have to arrive at the last line, even
// when something in them failed.
QCoro::Task<> NativePlayer::handleHook(const mpv_event_hook* hook) {
    const std::shared_ptr<bool> alive = alive_;
    const QLatin1String name(hook->name);
    const std::uint64_t id = hook->id;
    if (name == QLatin1String("on_load")) {
        co_await runHooks(loadHooks_, "on_load");
        if (!*alive)
            co_return;
        // An exception that escaped from here would skip the continue call and leave the file
        // waiting; it is logged and the load goes on.
        try {
            writeRequestHeaders();
        } catch (const std::exception& e) {
            debugConsole(QStringLiteral("[NativePlayer] writing request headers failed: %1")
                             .arg(QString::fromUtf8(e.what())));
        }
    } else if (name == QLatin1String("on_unload")) {
        co_await runHooks(unloadHooks_, "on_unload");
        if (!*alive)
            co_return;
        clearLoadedFileSettings();
    }
    // Also reached for a hook with any other name, which is simply continued.
    mpv_->mpv_hook_continue(handle_, id);
}

QCoro::Task<> NativePlayer::updateFileBitrate() {
    const PlayerState& current = state();
    const int index = current.playlist.index;
    // The state may hold no current media, as it does after a stop, when there is no address to
    // make an estimate for.
    if (index < 0 || std::size_t(index) >= current.playlist.medias.size())
        co_return;
    const QString uri = current.playlist.medias[std::size_t(index)].uri();
    if (!FallbackBitrateHandler::supported(uri))
        co_return;
    std::map<QString, double>& cache = audioBitrateCache();
    // A stored bitrate is reused without looking at the file again. While the duration is under a
    // second there is no estimate and nothing is stored, so a later duration change tries again.
    if (!cache.contains(uri)) {
        const std::optional<double> estimate =
            co_await FallbackBitrateHandler::calculateBitrate(uri, state().duration);
        // The second look at the cache covers an entry made during the wait, for instance by
        // another player; the value already there is kept.
        if (estimate && !cache.contains(uri))
            cache.emplace(uri, *estimate);
    }
    const auto it = cache.find(uri);
    if (it == cache.end())
        co_return;
    const double bitrate = it->second;
    setState(state().copyWith({.audioBitrate = bitrate}));
    controllers().audioBitrate.add(bitrate);
}

void NativePlayer::updateStreamBitrate(double reported) {
    PlayerStreamControllers& c = controllers();
    const PlayerState& current = state();
    const int index = current.playlist.index;
    if (index < 0 || std::size_t(index) >= current.playlist.medias.size()) {
        if (!c.audioBitrate.isClosed()) {
            c.audioBitrate.add(std::nullopt);
            PlayerState cleared = state();
            // Emptied on a copy of the state, because a field left unset in copyWith() stands for
            // "unchanged".
            cleared.audioBitrate.reset();
            setState(std::move(cleared));
        }
        return;
    }
    const QString uri = current.playlist.medias[std::size_t(index)].uri();
    // For these files the estimate from updateFileBitrate() is the one published, and libmpv's own
    // figure is ignored.
    if (FallbackBitrateHandler::supported(uri))
        return;
    std::map<QString, double>& cache = audioBitrateCache();
    // The first report for an address stays. If libmpv says 128000 and later 131000, the lookup
    // gives 128000 both times, and the comparison below keeps it from being announced again.
    cache.try_emplace(uri, reported);
    const double bitrate = cache.at(uri);
    if (!c.audioBitrate.isClosed() && state().audioBitrate != bitrate) {
        c.audioBitrate.add(bitrate);
        setState(state().copyWith({.audioBitrate = bitrate}));
    }
}

// ---- operations

QCoro::Task<> NativePlayer::guard() {
    // Each operation passes through here before it touches the core. The order follows the
    // player's life: not disposed, core made, core ready and, if a video controller is attached,
    // that one ready too.
    if (disposed_)
        throw PlayerDisposedError();
    // A core that could not be made fails every operation instead of leaving it waiting.
    const SharedFuture<void> created = creation_;
    co_await created;
    // The future is copied into this coroutine's frame, so the wait does not depend on the member.
    const SharedFuture<void> ready = initialized();
    co_await ready;
    if (videoControllerAttached()) {
        const SharedFuture<void> controllerReady = videoControllerReady();
        co_await controllerReady;
    }
}

QCoro::Task<> NativePlayer::open(Media media, bool play) {
    AsyncMutex::Lease lease = co_await lock().lock();
    co_await openUnlocked(std::move(media), play);
}

// Decides which address libmpv gets and records the matching media. Each return has added one
// entry to loadedMedias_, which openUnlocked() then reads with back().
QCoro::Task<QString> NativePlayer::resolveForOpen(Media media) {
    const QString uri = sanitizeUri(media.uri());
    const std::optional<TextMap>& headers = media.httpHeaders();
    const QUrl source(uri);
    const QString scheme = source.scheme().toLower();
    const bool http = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    // Only an http address with headers is looked up beforehand. Anything else is opened as it is,
    // which saves a request.
    if (!headers || headers->isEmpty() || !http) {
        loadedMedias_.push_back(media);
        co_return uri;
    }
    QUrl landed = source;
    bool keepHeaders = true;
    // A server that cannot be reached does not fail the call here: landed is still the source and
    // the headers are kept, so the problem comes up when libmpv opens the address itself. A
    // refused redirect is the exception.
    try {
        landed = co_await finalAddress(source, *headers);
    } catch (const HttpException& e) {
        // A redirect our client refused to follow would be followed by FFmpeg, headers and all.
        if (e.response && e.response->status >= 300 && e.response->status < 400)
            keepHeaders = false;
    }
    // A redirect within the same host and port keeps the headers. One that leads elsewhere drops
    // them, and libmpv is given the final address so that it has no need to follow the redirect
    // itself.
    keepHeaders = keepHeaders && sameHost(source, landed);
    const QString target = landed.toString(QUrl::FullyEncoded);
    if (target == uri && keepHeaders) {
        loadedMedias_.push_back(media);
        co_return uri;
    }
    // The load hook finds the headers by the address libmpv opens; a media for that address
    // carries them there, or carries none when the address leaves the source's host.
    if (keepHeaders)
        loadedMedias_.emplace_back(target, headers);
    else
        loadedMedias_.emplace_back(target, TextMap{});
    co_return target;
}

QCoro::Task<> NativePlayer::openUnlocked(Media media, bool play) {
    co_await guard();
    // Tested before anything is stopped, so a refused header leaves the current file playing.
    if (const std::optional<QString> unsafe = unsafeHeader(media.httpHeaders()))
        throw RequestHeaderError(*unsafe);
    // Emptied first, so that the entry read with back() below belongs to this media and not to an
    // earlier file.
    loadedMedias_.clear();
    const QString target = co_await resolveForOpen(media);
    // Added before the load goes out: libmpv runs the hook for every file loaded after it.
    if (const std::optional<TextMap>& headers = loadedMedias_.back().httpHeaders();
        headers && !headers->isEmpty())
        addLoadHookToCore();

    // The published playlist shows the media as the caller gave it, while loadedMedias_ holds the
    // one with the address libmpv really opens. The two differ after a redirect.
    openedMedias_ = {media};
    const Playlist playlist{openedMedias_, 0};
    setState(state().copyWith({.playlist = playlist}));
    controllers().playlist.add(playlist);

    // The stop, the pause, the load and the start go out at once: libmpv runs its requests in
    // the order they arrive, and the replies resume this in that order, so the outcome is that
    // of sending each after the last reply, without a trip through the UI loop for each.
    isPlayingChangeAllowed_ = false;
    // Both flags are off before the first request goes out, since the stop and the pause make the
    // core report pausing and idling that no user asked for.
    isBufferingStateChangeAllowed_ = false;
    std::vector<Request> stopping = sendStopCommands();
    Request paused = sendSetPause(true);
    // Each media is its own "loadfile ... append": mpv refuses many kinds of address (av://,
    // udp://, tcp://) when they come from a playlist file.
    const QStringList load{QStringLiteral("loadfile"), target, QStringLiteral("append")};
    Request loaded = sendCommand(load);
    // Stays empty when play is false; the file is then loaded and remains paused.
    std::optional<Request> resumed;
    if (play)
        resumed = sendSetPause(false);
    // "append" only puts the file on the list, and selecting a position is what starts it. The
    // list has just been cleared, so the new entry is number 0.
    Request positioned = sendSetPlaylistPosition(0);

    // The last argument keeps finishStop() from sending an empty playlist after the new one has
    // already been announced.
    co_await finishStop(std::move(stopping), true, true);
    co_await finish(std::move(paused));
    co_await finish(std::move(loaded));
    if (resumed) {
        // Allowed again only now, after the stop and the load are answered. Playing is then
        // published below, since finishStop() has reset it to false and an earlier announcement
        // would be lost.
        isPlayingChangeAllowed_ = true;
        co_await finish(std::move(*resumed));
        setState(state().copyWith({.playing = true}));
        controllers().playing.add(true);
    }
    co_await finish(std::move(positioned));
}

QCoro::Task<> NativePlayer::play() {
    AsyncMutex::Lease lease = co_await lock().lock();
    co_await playUnlocked();
}

QCoro::Task<> NativePlayer::playUnlocked() {
    co_await guard();
    // Published before libmpv has answered, so that those who listen see the change at once.
    setState(state().copyWith({.playing = true}));
    controllers().playing.add(true);
    isPlayingChangeAllowed_ = true;
    // At its end the file is held open with nothing left to play, so unpausing alone would not
    // start it again. It is taken back to the start first, with seekUnlocked() because play()
    // already holds the lock.
    if (state().completed) {
        co_await seekUnlocked(microseconds(0));
        co_await finish(sendSetPlaylistPosition(0));
    }
    co_await finish(sendSetPause(false));
}

QCoro::Task<> NativePlayer::pause() {
    AsyncMutex::Lease lease = co_await lock().lock();
    co_await pauseUnlocked();
}

QCoro::Task<> NativePlayer::pauseUnlocked() {
    co_await guard();
    setState(state().copyWith({.playing = false}));
    controllers().playing.add(false);
    // The state was set to not playing just above, so this turns the flag off and the pause event
    // caused by the write below changes nothing.
    isPlayingChangeAllowed_ = state().playing;
    // A paused core goes idle; with the flag off, the next idle event is not taken for buffering.
    isBufferingStateChangeAllowed_ = false;
    co_await finish(sendSetPause(true));
}

QCoro::Task<> NativePlayer::seek(microseconds position) {
    return seek(position, true);
}

// With synchronized false the lock is not taken and the order relative to other operations is the
// caller's concern. stop() has the same switch.
QCoro::Task<> NativePlayer::seek(microseconds position, bool synchronized) {
    if (!synchronized) {
        co_await seekUnlocked(position);
        co_return;
    }
    AsyncMutex::Lease lease = co_await lock().lock();
    co_await seekUnlocked(position);
}

QCoro::Task<> NativePlayer::seekUnlocked(microseconds position) {
    co_await guard();
    // The position is cut to whole milliseconds and written in seconds with a decimal point in
    // every locale: 1,234,567 microseconds become 1234 ms and then "1.2340".
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(position).count();
    const QString seconds = QString::number(double(millis) / 1000.0, 'f', 4);
    const QStringList seekCommand{QStringLiteral("seek"), seconds, QStringLiteral("absolute")};
    co_await commandAsync(seekCommand);
    setState(state().copyWith({.completed = false}));
    controllers().completed.add(false);
}

QCoro::Task<> NativePlayer::setRate(double rate) {
    AsyncMutex::Lease lease = co_await lock().lock();
    co_await setRateUnlocked(rate);
}

QCoro::Task<> NativePlayer::setRateUnlocked(double rate) {
    co_await guard();
    // Written as a negation so that NaN is refused too; a test for "rate <= 0.0" would let it
    // pass.
    if (!(rate > 0.0)) {
        throw PlayerArgumentError(QStringLiteral("rate"),
                                  QStringLiteral("Must be greater than 0.0"),
                                  QString::number(rate));
    }
    setState(state().copyWith({.rate = rate}));
    controllers().rate.add(state().rate);
    co_await finish(sendSetPropertyDouble(QStringLiteral("speed"), rate));
}

QCoro::Task<> NativePlayer::setAudioTrack(AudioTrack track) {
    AsyncMutex::Lease lease = co_await lock().lock();
    co_await setAudioTrackUnlocked(std::move(track));
}

QCoro::Task<> NativePlayer::setAudioTrackUnlocked(AudioTrack track) {
    co_await guard();
    // finish() only logs a refusal, and the state then shows the chosen track all the same. Video
    // tracks are treated alike, while setSubtitleTrackUnlocked() throws instead.
    co_await finish(sendSetPropertyString(QStringLiteral("aid"), track.id));
    setState(state().copyWith({.track = state().track.copyWith({.audio = track})}));
    controllers().track.add(state().track);
}

QCoro::Task<> NativePlayer::setVideoTrack(VideoTrack track) {
    AsyncMutex::Lease lease = co_await lock().lock();
    co_await setVideoTrackUnlocked(std::move(track));
}

QCoro::Task<> NativePlayer::setVideoTrackUnlocked(VideoTrack track) {
    co_await guard();
    co_await finish(sendSetPropertyString(QStringLiteral("vid"), track.id));
    setState(state().copyWith({.track = state().track.copyWith({.video = track})}));
    controllers().track.add(state().track);
}

QCoro::Task<> NativePlayer::setSubtitleTrack(SubtitleTrack track) {
    AsyncMutex::Lease lease = co_await lock().lock();
    co_await setSubtitleTrackUnlocked(std::move(track));
}

QCoro::Task<> NativePlayer::setSubtitleTrackUnlocked(SubtitleTrack track) {
    co_await guard();
    // A refused "sid" or "sub-add" fails the call and leaves the state as it was.
    if (!track.uri) {
        QCoro::Task<> writing = finishOrThrow(sendSetPropertyString(QStringLiteral("sid"), track.id));
        co_await std::move(writing);
    } else {
        // For a track with a uri, id is the address or path that "sub-add" loads. "select"
        // switches to it at once, and title and language fall back to "external" and "auto"
        // because the arguments go by position.
        const QStringList addSubtitle{QStringLiteral("sub-add"), track.id, QStringLiteral("select"),
                                      track.title.value_or(QStringLiteral("external")),
                                      track.language.value_or(QStringLiteral("auto"))};
        QCoro::Task<> adding = finishOrThrow(sendCommand(addSubtitle));
        co_await std::move(adding);
    }
    // The lines on display belong to the track before, so both are emptied until the new one
    // delivers text.
    const std::array<QString, 2> cleared = {QString(), QString()};
    setState(state().copyWith({.subtitle = cleared}));
    controllers().subtitle.add(cleared);
    setState(state().copyWith({.track = state().track.copyWith({.subtitle = track})}));
    controllers().track.add(state().track);
}

QCoro::Task<> NativePlayer::stop() {
    return stop(true, false, true);
}

QCoro::Task<> NativePlayer::stop(bool notify, bool open, bool synchronized) {
    if (!synchronized) {
        co_await stopUnlocked(notify, open);
        co_return;
    }
    AsyncMutex::Lease lease = co_await lock().lock();
    co_await stopUnlocked(notify, open);
}

QCoro::Task<> NativePlayer::stopUnlocked(bool notify, bool open) {
    co_await guard();
    // Switched off before the commands go out, so that the core's reaction to them is not reported
    // as the user pausing or as buffering.
    isPlayingChangeAllowed_ = false;
    isBufferingStateChangeAllowed_ = false;
    std::vector<Request> requests = sendStopCommands();
    co_await finishStop(std::move(requests), notify, open);
}

// Sends the three commands without waiting and returns them, which lets openUnlocked() queue its
// load right behind them. libmpv takes them in this order, ending with no entry selected.
std::vector<NativePlayer::Request> NativePlayer::sendStopCommands() {
    const QStringList commands[] = {
        {QStringLiteral("stop")},
        {QStringLiteral("playlist-clear")},
        {QStringLiteral("playlist-play-index"), QStringLiteral("none")},
    };
    std::vector<Request> requests;
    for (const QStringList& command : commands)
        requests.push_back(sendCommand(command));
    return requests;
}

// Second half of a stop, shared by stopUnlocked() and openUnlocked(). The replies are awaited
// before the state is reset, so events queued ahead of them can no longer write the old file's
// values over it.
QCoro::Task<> NativePlayer::finishStop(std::vector<Request> requests, bool notify, bool open) {
    for (Request& request : requests)
        co_await finish(std::move(request));

    const PlayerState previous = state();
    // Starts from a fresh state and carries over what belongs to the player and not to the file:
    // volume, rate and the audio devices.
    PlayerState reset;
    reset.volume = previous.volume;
    reset.rate = previous.rate;
    reset.audioDevice = previous.audioDevice;
    reset.audioDevices = previous.audioDevices;
    setState(reset);
    // disposeUnlocked() passes false, and the state is then reset without a word to the streams.
    if (!notify)
        co_return;
    PlayerStreamControllers& c = controllers();
    if (!open)
        c.playlist.add(Playlist{});
    c.playing.add(false);
    c.completed.add(false);
    c.position.add(microseconds(0));
    c.duration.add(microseconds(0));
    c.buffering.add(false);
    c.buffer.add(microseconds(0));
    c.shuffle.add(false);
    c.videoParams.add(VideoParams{});
    c.track.add(Track{});
    c.tracks.add(Tracks{});
    c.width.add(std::nullopt);
    c.height.add(std::nullopt);
    c.subtitle.add({QString(), QString()});
}

QCoro::Task<> NativePlayer::dispose() {
    AsyncMutex::Lease lease = co_await lock().lock();
    co_await disposeUnlocked();
}

// The order counts. The stop needs its replies, so the events must still be attached; disposed_
// then turns new operations away; only after the events are detached are the leftover waiters
// released, since no reply can come any more. A second call ends in guard() with
// PlayerDisposedError.
QCoro::Task<> NativePlayer::disposeUnlocked() {
    co_await guard();
    co_await stopUnlocked(false, false);
    disposed_ = true;
    co_await PlatformPlayer::dispose();
    Initializer::instance().dispose(handle_);
    failPendingReplies();
    scheduleCoreDestruction(coreDestroyDelay());
}

void NativePlayer::scheduleCoreDestruction(std::chrono::milliseconds delay) {
    // Both are copied out of the members, so the timer's callback needs nothing from the player.
    std::shared_ptr<CoreClients> clients = clients_;
    SharedFuture<void>::Promise destroyed = coreDestroyed_;
    // Not tied to this object: the core goes even when the player is gone by then. The timer
    // holds its own handle until it fires.
    auto handle = std::make_shared<std::shared_ptr<void>>();
    *handle = qtCancellableTimers()(delay, [clients, destroyed, handle]() mutable {
        shutDownCore(clients, destroyed);
        // The callback owns the handle and the handle keeps the timer with its callback; without
        // this reset the two would hold each other for ever.
        handle->reset();
    });
}

// ---- raw access

QCoro::Task<> NativePlayer::command(QStringList arguments, bool waitForInitialization) {
    if (disposed_)
        throw PlayerDisposedError();
    // Even an early command needs the core made and configured.
    const SharedFuture<void> created = creation_;
    co_await created;
    // Without this wait a command can go out before the core has reported that it is idle. It also
    // spares the caller the wait for the video controller, which code that still has to make the
    // controller ready could not get through.
    if (waitForInitialization) {
        const SharedFuture<void> ready = initialized();
        co_await ready;
        if (videoControllerAttached()) {
            const SharedFuture<void> controllerReady = videoControllerReady();
            co_await controllerReady;
        }
    }
    // Tested a second time because the player may have been disposed during the waits. With the
    // events detached, the reply to this command would not arrive.
    if (disposed_)
        throw PlayerDisposedError();
    co_await commandAsync(std::move(arguments));
}

QCoro::Task<> NativePlayer::observeProperty(QString name, PropertyListener listener) {
    co_await guard();
    // The map holds one listener per name, so a second one is refused instead of replacing the
    // first.
    if (observedCallbacks_.contains(name))
        throw PlayerArgumentError(QStringLiteral("property"), QStringLiteral("Already observed"),
                                  name);
    // Stored before the property is observed. libmpv reports an observed property once at the
    // start, so the listener also receives the present value and not just later changes.
    observedCallbacks_.emplace(name, std::move(listener));
    const QByteArray nameUtf8 = name.toUtf8();
    mpv_->mpv_observe_property(handle_, observationId(name), nameUtf8.constData(), MPV_FORMAT_NONE);
}

QCoro::Task<> NativePlayer::observeAudioDevices() {
    co_await guard();
    // Further calls do nothing, as observing the list twice would deliver every change twice. The
    // list itself arrives in handler().
    if (audioDevicesObserved_)
        co_return;
    audioDevicesObserved_ = true;
    mpv_->mpv_observe_property(handle_, observationId(QStringLiteral("audio-device-list")),
                               "audio-device-list", MPV_FORMAT_NODE);
}

QCoro::Task<QString> NativePlayer::getProperty(QString name) {
    co_await guard();
    const QByteArray nameUtf8 = name.toUtf8();
    char* value = mpv_->mpv_get_property_string(handle_, nameUtf8.constData());
    // A property that is unavailable or unknown gives empty text, which the caller cannot tell
    // from an empty value.
    if (!value)
        co_return QString();
    const QString text = QString::fromUtf8(value);
    mpv_->mpv_free(value);
    co_return text;
}

QCoro::Task<> NativePlayer::setProperty(QString name, QString value) {
    co_await guard();
    const QByteArray nameUtf8 = name.toUtf8();
    const QByteArray valueUtf8 = value.toUtf8();
    // A direct call instead of a numbered request, so it is finished when the call returns and no
    // reply event is waited for.
    mpv_->mpv_set_property_string(handle_, nameUtf8.constData(), valueUtf8.constData());
}

// Waits for the core but, unlike guard(), not for the video controller, so code that is still
// setting the controller up can ask for the handle. The number is the pointer's value, and the
// player goes on owning the handle.
QCoro::Task<qint64> NativePlayer::handle() {
    const SharedFuture<void> created = creation_;
    co_await created;
    const SharedFuture<void> ready = initialized();
    co_await ready;
    co_return qint64(reinterpret_cast<quintptr>(handle_));
}

} // namespace kestro::velune

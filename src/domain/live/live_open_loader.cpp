/*
 * Opens a live source by letting a detached run and several timers compete for one result slot.
 * The run loads a playlist through the source's adapter, or probes a direct stream's URL to learn
 * whether it serves media, a channel list or a list of variants. Meanwhile a watchdog looks for
 * stalls, a deadline limits the whole load, and the caller's token can cancel it. Whatever answers
 * the slot wakes load(), which stops the timers and tells a run that is still working to give up.
 * For a direct stream, a failed or slow probe still ends in playing the URL as it is.
 */
#include "domain/live/live_open_loader.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>

#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "core/network/http_client.h"
#include "data/models/m3u8_config.h"
#include "domain/live/live_channel_aggregator.h"
#include "domain/sources/m3u8/caching_m3u8_adapter.h"
#include "domain/sources/m3u8/m3u8_adapter.h"
#include "domain/sources/m3u8/m3u8_type_detector.h"
#include "domain/sources/m3u8/playlist_charset.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

using std::chrono::seconds;

// Named as well, since a unity build batches this file with others of like helpers.
namespace live_open_loading {
namespace {

const QString kLiveTag = QStringLiteral("Live");

LiveOpenResult failed(LiveOpenFailure failure, std::exception_ptr detail = nullptr) {
    return LiveOpenFailed{failure, std::move(detail)};
}

// Runs `onDone` on this thread's loop once the token is cancelled, while the watcher lives.
std::unique_ptr<QFutureWatcher<void>> whenCancelled(const OpenCancelToken& token,
                                                    std::function<void()> onDone) {
    // The handler is connected before the future is set, so a token that is already cancelled is
    // noticed too. Destroying the watcher ends the listening, so the caller must hold on to it.
    auto watcher = std::make_unique<QFutureWatcher<void>>();
    QObject::connect(watcher.get(), &QFutureWatcherBase::finished, watcher.get(),
                     std::move(onDone));
    watcher->setFuture(token.whenCancelled().qfuture());
    return watcher;
}

// A probe that stops early on purpose, or has to give up.
class ProbeTimeoutError : public KestroError {
public:
    using KestroError::KestroError;
};

bool looksLikeMedia(const QString& contentType) {
    const QString type = contentType.trimmed().toLower();
    // Playlists are often served as audio/mpegurl or audio/x-mpegurl, so the audio prefix alone
    // does not mean media.
    return !type.contains(u"mpegurl") && (type.startsWith(u"video/") || type.startsWith(u"audio/"));
}

bool looksLikePlaylist(const QString& contentType) {
    const QString type = contentType.trimmed().toLower();
    return type.contains(u"mpegurl") || type.startsWith(u"text/") || type.contains(u"json");
}

bool isBinaryByte(char byte) {
    // Plain char may be signed, in which case a byte such as 0xE4 would be negative and count as a
    // control byte. Bytes from 0x80 up must pass, since UTF-8 and older charsets use them in
    // channel names.
    const auto value = static_cast<unsigned char>(byte);
    // Tab, line breaks and their neighbours, and escape, occur in text; the other control bytes
    // mark the body as binary.
    return value < 0x20 && !(value >= 0x07 && value <= 0x0D) && value != 0x1B;
}

std::optional<TextMap> headersOf(const M3u8Config& config) {
    if (!config.userAgent && !config.headers)
        return std::nullopt;
    TextMap headers;
    // The User-Agent goes in first, so a configured header of the same name replaces it.
    if (config.userAgent)
        headers.insert(QStringLiteral("User-Agent"), *config.userAgent);
    if (config.headers) {
        for (const auto& [name, value] : config.headers->entries())
            headers.insert(name, value);
    }
    return headers;
}

// The state one probe shares with its request's callbacks.
struct ProbeRun {
    // A verdict of media or noList is reached early and cancels the request; list is set only once
    // the whole body has arrived. A request that fails while the verdict is still open has told
    // nothing.
    enum class Verdict { open, media, noList, list };
    LiveOpenLoadWatch& watch;
    CancelToken request;
    std::shared_ptr<void> cap;
    // These two flags record why the request was cancelled, which its error alone would not tell
    // probe().
    bool capReached = false;
    bool abandoned = false;
    Verdict verdict = Verdict::open;
    bool readingText = false;
    qsizetype inspected = 0;
    std::optional<qint64> expectedTotal;
    LiveStreamProbe answer;

    void settle(Verdict settled, const QString& reason) {
        // The verdict is stored before the cancel, so the error that follows is taken as an answer
        // and not as a failure.
        verdict = settled;
        request.cancel(reason);
    }
    void readAsText() {
        // Called for the headers and again for each later chunk, but only the first call may act;
        // otherwise every chunk would put the watch back to waiting for a first byte.
        if (readingText)
            return;
        readingText = true;
        // The cap only limits the time to a verdict. A long list may take longer to arrive, so
        // from here the stall watchdog takes over.
        cap.reset();
        watch.waiting(true);
    }
    void onHeaders(const HttpResponse& response) {
        answer.status = response.status;
        answer.redirects = response.redirects;
        answer.contentType = response.headers.value(QStringLiteral("content-type"));
        const QString type = answer.contentType.value_or(QString());
        if (looksLikeMedia(type)) {
            settle(Verdict::media, QStringLiteral("Direct-stream probe: the headers say media"));
            return;
        }
        if (looksLikePlaylist(type))
            readAsText();
        bool isNumber = false;
        const qint64 length = response.headers.value(QStringLiteral("content-length"))
                                  .value_or(QString())
                                  .toLongLong(&isNumber);
        // A missing or malformed length leaves the total unknown.
        if (isNumber)
            expectedTotal = length;
    }
    void onChunk(const QByteArray& chunk) {
        // Chunks may still come in after the request was cancelled.
        if (verdict != Verdict::open)
            return;
        // The count runs on across chunks, so a body that arrives in small pieces is examined just
        // as far as one that comes at once.
        for (qsizetype i = 0; i < chunk.size() && inspected < kInspected; ++i, ++inspected) {
            if (isBinaryByte(chunk.at(i))) {
                settle(Verdict::noList,
                       QStringLiteral("Direct-stream probe: the body is no playlist"));
                return;
            }
        }
        // Enough leading bytes without a binary one count as text, even when the content type said
        // nothing useful.
        if (inspected >= kInspected)
            readAsText();
        answer.bytes.append(chunk);
        // An endless stream that looks like text would otherwise fill memory. The chunk is added
        // before the test, so the buffer can pass the limit by up to one chunk before it is given
        // up.
        if (answer.bytes.size() > SourceLiveOpenLoader::kMaxProbeBytes) {
            settle(Verdict::noList, QStringLiteral("Direct-stream probe: the body is no playlist"));
            return;
        }
        if (readingText) {
            // Each chunk restarts the idle timeout. Before the body is known to be text the cap is
            // the limit, and no progress is shown. A total of 0 or less is reported as unknown.
            watch.waiting(false);
            watch.report({answer.bytes.size(),
                          expectedTotal && *expectedTotal >= 1 ? expectedTotal : std::nullopt});
        }
    }
    static constexpr qsizetype kInspected = SourceLiveOpenLoader::kInspectedBytes;
};

// Asks the stream URL what it is; see LiveStreamProbe. Fails with ProbeTimeoutError when the
// cap is reached or the load was answered meanwhile, and with the request's error otherwise.
QCoro::Task<LiveStreamProbe> probe(QString url, std::optional<TextMap> headers,
                                   QStringList secretHeaders, LiveOpenLoadWatch* watch,
                                   CancellableTimerStarter timers) {
    HttpClientOptions options;
    options.connectTimeout = SourceLiveOpenLoader::kProbeConnectTimeout;
    if (headers) {
        for (const auto& [name, value] : headers->entries())
            options.defaultHeaders.set(name, value);
    }
    // As the playlist adapter: stream hosts commonly move https to http.
    options.allowInsecureRedirects = true;
    // Every status is accepted as an answer here; loadDirectStream decides what to do with one
    // other than 200.
    options.validateStatus = [](int) { return true; };
    HttpClient client(options);
    auto run = std::make_shared<ProbeRun>(ProbeRun{
        *watch, {}, {}, false, false, ProbeRun::Verdict::open, false, 0, std::nullopt, {}});
    // The callbacks hold the run weakly, since the run owns the cap timer and a strong reference
    // in the timer's callback would keep both alive.
    const std::weak_ptr<ProbeRun> weak = run;
    // The load cancels this token once it was answered without the run, which ends the request
    // too.
    const auto abandon = whenCancelled(*watch->ownToken, [weak] {
        if (const auto live = weak.lock()) {
            live->abandoned = true;
            live->request.cancel(QStringLiteral("Direct-stream probe abandoned"));
        }
    });
    run->cap = timers(SourceLiveOpenLoader::kProbeCap, [weak] {
        if (const auto live = weak.lock()) {
            live->capReached = true;
            live->request.cancel(QStringLiteral("Direct-stream probe cap reached"));
        }
    });

    HttpRequest request;
    request.url = QUrl(url);
    request.cancelToken = run->request;
    // The configuration's headers carry tokens: none follows a redirect to another origin.
    request.secretHeaders = std::move(secretHeaders);
    request.onHeaders = [weak](const HttpResponse& response) {
        if (const auto live = weak.lock())
            live->onHeaders(response);
    };
    request.onChunk = [weak](const QByteArray& chunk) {
        if (const auto live = weak.lock())
            live->onChunk(chunk);
    };
    std::exception_ptr failure;
    try {
        QCoro::Task<HttpResponse> sending = client.send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        run->answer.status = response.status;
        run->answer.redirects = response.redirects;
        // A body that ended without a verdict, including one shorter than the inspected length, is
        // handed on as a possible list.
        if (run->verdict == ProbeRun::Verdict::open)
            run->verdict = ProbeRun::Verdict::list;
    } catch (...) {
        // An early verdict also ends up here, because it cancels its own request. The error is
        // kept and thrown only if the verdict is still open.
        failure = std::current_exception();
    }
    // The watchdog and the cap are stopped on success and failure alike, so neither can fire for a
    // finished probe.
    watch->idle();
    run->cap.reset();
    client.close(true);

    LiveStreamProbe answer = std::move(run->answer);
    switch (run->verdict) {
    case ProbeRun::Verdict::media:
    case ProbeRun::Verdict::noList:
        // Whatever was collected is no playlist, and empty bytes make the caller play the URL as
        // it is.
        answer.bytes.clear();
        co_return answer;
    case ProbeRun::Verdict::list:
        co_return answer;
    // A request that succeeded has moved the verdict to list, so an open one means that send()
    // threw and `failure` is set for the rethrow below.
    case ProbeRun::Verdict::open:
        break;
    }
    if (run->abandoned)
        throw ProbeTimeoutError(QStringLiteral("Direct-stream probe abandoned"));
    if (run->capReached)
        throw ProbeTimeoutError(QStringLiteral("Direct-stream probe: no verdict within ") +
                                QString::number(SourceLiveOpenLoader::kProbeCap.count()) +
                                QStringLiteral(" s"));
    std::rethrow_exception(failure);
}

} // namespace
} // namespace live_open_loading

LiveOpenLoadWatch::LiveOpenLoadWatch(CancellableTimerStarter timers,
                                     std::function<void(seconds)> onStall,
                                     std::function<void(const LiveOpenProgress&)> onProgress)
    : timers_(orQtTimers(std::move(timers))), onStall_(std::move(onStall)),
      onProgress_(std::move(onProgress)) {}

// Replaces the running timer with a fresh one, so repeated calls push the stall moment back. The
// time allowed differs between waiting for the first byte and waiting for the next.
void LiveOpenLoadWatch::waiting(bool firstByte) {
    if (stopped_)
        return;
    const seconds timeout = firstByte ? kFirstByteTimeout : kIdleTimeout;
    timer_.reset();
    timer_ = timers_(timeout, [this, timeout] {
        timer_.reset();
        if (!stopped_ && onStall_)
            onStall_(timeout);
    });
}

// Pauses the watchdog; a later waiting() starts it again, which it no longer does after stop().
void LiveOpenLoadWatch::idle() {
    timer_.reset();
}

void LiveOpenLoadWatch::report(const LiveOpenProgress& progress) {
    if (!stopped_ && onProgress_)
        onProgress_(progress);
}

void LiveOpenLoadWatch::stop() {
    // From here on neither a stall nor progress reaches the caller, even if the run goes on for a
    // while.
    stopped_ = true;
    timer_.reset();
}

// One load: the result slot that run, deadline, watchdog and cancellation race for.
struct SourceLiveOpenLoader::Run {
    SharedFuture<LiveOpenResult>::Promise slot;
    std::unique_ptr<LiveOpenLoadWatch> watch;
    std::shared_ptr<void> deadline;
    // Set by the run itself and not by the timers, so load() can tell whether work is still going
    // on.
    bool finished = false;
    QElapsedTimer elapsed;

    void answer(LiveOpenResult result) { slot.complete(std::move(result)); }
    void giveUp(const QString& reason) {
        // A timer that fires after the answer must neither log nor answer again.
        if (slot.isDone())
            return;
        debugConsole(QStringLiteral("[IPTV] Giving up: ") + reason);
        // A direct stream has stored a playable result by the time it probes, so running out of
        // time still opens it. A playlist load stores none and reports a timeout.
        answer(watch->fallbackResult.value_or(live_open_loading::failed(LiveOpenFailure::timeout)));
    }
};

namespace live_open_loading {
namespace {

using Run = SourceLiveOpenLoader::Run;

LiveOpenResult readyWith(LiveChannelGroupList groups, const QString& sourceId,
                         std::optional<TextMap> headers, std::optional<QString> epgUrl,
                         qint64 revision) {
    LiveOpenArgs args;
    args.channelGroups = std::move(groups);
    args.sourceId = sourceId;
    args.httpHeaders = std::move(headers);
    args.epgUrl = std::move(epgUrl);
    args.playlistRevision = revision;
    return LiveOpenReady{std::move(args)};
}

// Ready with the aggregated playlist, or noChannels when it gives no group.
LiveOpenResult readyWithPlaylist(const M3u8Playlist& playlist, const Run& run,
                                 const QString& sourceId, std::optional<TextMap> headers,
                                 qint64 revision) {
    std::vector<LiveChannelGroup> groups =
        LiveChannelAggregator::aggregate(playlist.groups, playlist.channels);
    // The aggregation leaves out groups without channels, so an empty result means that no channel
    // was found in a listed group.
    if (groups.empty())
        return failed(LiveOpenFailure::noChannels);
    qsizetype channels = 0;
    for (const LiveChannelGroup& group : groups)
        channels += qsizetype(group.channels.size());
    debugConsole(QStringLiteral("[IPTV] %1 groups, %2 channels in %3 ms")
                     .arg(groups.size())
                     .arg(channels)
                     .arg(run.elapsed.elapsed()));
    return readyWith(makeLiveChannelGroupList(std::move(groups)), sourceId, std::move(headers),
                     playlist.epgUrl, revision);
}

QCoro::Task<LiveOpenResult> loadPlaylist(std::shared_ptr<Run> run, SourceManager* sources,
                                         MediaSource source) {
    // The token is checked after each wait in this function, because the load may have been
    // answered by a timer or a cancellation in the meantime.
    QCoro::Task<std::shared_ptr<SourceAdapter>> getting = sources->getAdapter(source.id);
    const std::shared_ptr<SourceAdapter> adapter = co_await std::move(getting);
    const auto playlistAdapter = std::dynamic_pointer_cast<M3u8Adapter>(adapter);
    if (!playlistAdapter)
        throw KestroError(QStringLiteral("The source's adapter is no playlist adapter"));
    LiveOpenLoadWatch& watch = *run->watch;
    if (watch.ownToken->isCancelled())
        co_return failed(LiveOpenFailure::cancelled);

    auto& progress = playlistAdapter->fetchProgress();
    // Translates the adapter's fetch state for the watchdog: no fetch or a finished one stops the
    // clock, nothing received yet uses the first-byte timeout, and anything more uses the idle
    // timeout.
    const auto evaluate = [&watch, &progress] {
        const std::optional<PlaylistFetchProgress>& now = progress.state();
        if (!now || now->done) {
            watch.idle();
        } else {
            watch.waiting(now->received == 0);
        }
        if (now)
            watch.report({now->received, now->total});
    };
    // Run once by hand, since a fetch may already be under way and the signal only tells of later
    // changes.
    evaluate();
    const QMetaObject::Connection listening =
        QObject::connect(&progress, &NotifierBase::changed, &progress, evaluate);
    QStringList groupNames;
    try {
        QCoro::Task<QStringList> loading = playlistAdapter->getGroups();
        groupNames = co_await std::move(loading);
    } catch (...) {
        // The connection is tied to the adapter's progress object, which can outlive this
        // coroutine, while the lambda refers to the coroutine's own variables. It must therefore
        // be cut on both ways out.
        QObject::disconnect(listening);
        watch.idle();
        throw;
    }
    QObject::disconnect(listening);
    watch.idle();
    if (watch.ownToken->isCancelled())
        co_return failed(LiveOpenFailure::cancelled);

    const std::optional<M3u8Playlist> playlist = playlistAdapter->playlist();
    if (!playlist || groupNames.isEmpty())
        co_return failed(LiveOpenFailure::emptyPlaylist);
    co_return readyWithPlaylist(*playlist, *run, source.id, playlistAdapter->httpHeaders(),
                                playlistAdapter->revision());
}

// The stream was saved as one stream but serves a channel list: save it as a playlist source,
// so the next open takes the playlist path. A failed save only costs that.
QCoro::Task<> correctToPlaylist(SourceManager* sources, MediaSource source) {
    fileLog().info(kLiveTag, QStringLiteral("source %1: the direct stream serves a channel list; "
                                            "saved as a playlist source")
                                 .arg(source.id));
    MediaSource corrected = source;
    // Only the copy is changed; the caller's source and the result of this open do not depend on
    // the save.
    corrected.config["isDirectStream"] = false;
    corrected.updatedAt = Clock::instance().now();
    try {
        QCoro::Task<> saving = sources->updateSource(std::move(corrected));
        co_await std::move(saving);
    } catch (...) {
        fileLog().warning(kLiveTag,
                          QStringLiteral("source %1: saving it as a playlist source "
                                         "failed: %2")
                              .arg(source.id, describeException(std::current_exception())));
    }
}

QCoro::Task<LiveOpenResult> loadDirectStream(std::shared_ptr<Run> run, SourceManager* sources,
                                             MediaSource source, M3u8Config config,
                                             LiveOpenLabels labels,
                                             CancellableTimerStarter timers) {
    const QString streamName = config.streamName.value_or(source.name);
    const std::optional<TextMap> headers = headersOf(config);
    const QString url = config.playlistUrl;
    // Builds a ready result with one group and one channel, in which each given line is another
    // way to play the same stream. The playlist revision is 0, as no adapter was involved.
    const auto playing = [&](std::vector<LiveSource> lines) {
        LiveChannel channel{streamName, labels.groupLabel, std::move(lines), std::nullopt};
        return readyWith(makeLiveChannelGroupList({{labels.groupLabel, {std::move(channel)}}}),
                         source.id, headers, std::nullopt, 0);
    };
    const LiveOpenResult asIs = playing({LiveSource{url, labels.autoLineLabel, {}}});
    LiveOpenLoadWatch& watch = *run->watch;
    // Stored before the probe starts, so that a deadline or stall during the probe already finds
    // it.
    watch.fallbackResult = asIs;

    LiveStreamProbe answer;
    try {
        QCoro::Task<LiveStreamProbe> probing = probe(url, headers, CachingM3u8Adapter::secretHeadersOf(config), &watch, timers);
        answer = co_await std::move(probing);
    } catch (...) {
        debugConsole(QStringLiteral("[IPTV] Probe failed: ") +
                     describeException(std::current_exception()));
        // A failed probe says nothing about whether the player can open the stream, so the URL is
        // played as it is unless the load was given up.
        co_return watch.ownToken->isCancelled() ? failed(LiveOpenFailure::cancelled) : asIs;
    }
    if (watch.ownToken->isCancelled())
        co_return failed(LiveOpenFailure::cancelled);
    // Empty bytes stand for media, a binary body or one that was too large, as well as for a
    // response without a body.
    if (answer.status != 200 || answer.bytes.isEmpty())
        co_return asIs;

    M3u8DetectionResult detection;
    try {
        const QString text = PlaylistCharset::decode(answer.bytes, answer.contentType);
        detection = M3u8TypeDetector::detect(
            text, url, M3u8TypeDetector::finalUrlAfterRedirects(url, answer.redirects));
    } catch (...) {
        debugConsole(QStringLiteral("[IPTV] Detection failed: ") +
                     describeException(std::current_exception()));
        co_return watch.ownToken->isCancelled() ? failed(LiveOpenFailure::cancelled) : asIs;
    }
    if (detection.type == M3u8ContentType::iptvPlaylist && detection.iptvPlaylist) {
        // The save is awaited before the result is given. If the deadline strikes meanwhile, the
        // stored fallback answers and the stream opens as a single line.
        QCoro::Task<> correcting = correctToPlaylist(sources, source);
        co_await std::move(correcting);
        co_return readyWithPlaylist(*detection.iptvPlaylist, *run, source.id, headers, 0);
    }
    if (detection.type == M3u8ContentType::hlsMasterPlaylist && !detection.hlsVariants.isEmpty()) {
        std::vector<LiveSource> lines;
        // Each variant becomes one line of the channel, in the order of the master playlist, so
        // the viewer can choose between them.
        for (const HlsVariant& variant : detection.hlsVariants)
            lines.push_back({variant.url, variant.displayLabel(), {}});
        co_return playing(std::move(lines));
    }
    // Other content, or a detected type without its list or variants, is left for the player to
    // open from the original URL.
    co_return asIs;
}

QCoro::Task<> runInto(std::shared_ptr<Run> run, SourceManager* sources, MediaSource source,
                      LiveOpenLabels labels, CancellableTimerStarter timers) {
    // Every way through this function ends in an answer: an exception from the configuration, the
    // adapter or the playlist path becomes loadError with the exception as its detail.
    LiveOpenResult result = failed(LiveOpenFailure::loadError);
    try {
        const M3u8Config config = source.configByKind<M3u8Config>();
        if (config.isDirectStream) {
            QCoro::Task<LiveOpenResult> loading =
                loadDirectStream(run, sources, source, config, labels, timers);
            result = co_await std::move(loading);
        } else {
            QCoro::Task<LiveOpenResult> loading = loadPlaylist(run, sources, source);
            result = co_await std::move(loading);
        }
    } catch (...) {
        debugConsole(QStringLiteral("[IPTV] Error: ") +
                     describeException(std::current_exception()));
        result = failed(LiveOpenFailure::loadError, std::current_exception());
    }
    // Set before the answer, so that load() finds it true when the answer wakes it and does not
    // cancel a run that is done.
    run->finished = true;
    run->answer(std::move(result));
}

} // namespace
} // namespace live_open_loading

SourceLiveOpenLoader::SourceLiveOpenLoader(std::function<SourceManager&()> sources,
                                           CancellableTimerStarter timers)
    : sources_(std::move(sources)), timers_(orQtTimers(std::move(timers))) {}

QCoro::Task<LiveOpenResult>
SourceLiveOpenLoader::load(MediaSource source, std::shared_ptr<OpenCancelToken> token,
                           LiveOpenLabels labels,
                           std::function<void(const LiveOpenProgress&)> onProgress) {
    using live_open_loading::failed;
    // An open that was cancelled beforehand starts no timers and does not ask for the source
    // manager.
    if (token->isCancelled())
        co_return failed(LiveOpenFailure::cancelled);
    const auto run = std::make_shared<Run>();
    run->elapsed.start();
    // The run owns the watch and the deadline, so their callbacks hold it weakly; strong
    // references would form a cycle.
    const std::weak_ptr<Run> weak = run;
    run->watch = std::make_unique<LiveOpenLoadWatch>(
        timers_,
        [weak](seconds timeout) {
            if (const auto live = weak.lock())
                live->giveUp(QStringLiteral("no progress for %1s").arg(timeout.count()));
        },
        std::move(onProgress));
    run->deadline = timers_(kDeadline, [weak] {
        if (const auto live = weak.lock())
            live->giveUp(QStringLiteral("deadline of %1s").arg(kDeadline.count()));
    });
    // The watcher lives as long as this coroutine, which keeps the caller's token connected until
    // the result is returned.
    const auto cancelling = live_open_loading::whenCancelled(*token, [weak] {
        if (const auto live = weak.lock())
            live->answer(failed(LiveOpenFailure::cancelled));
    });
    const SharedFuture<LiveOpenResult> answered = run->slot.future();
    try {
        // Fetching the manager stays inside the try, so an exception from it becomes an answer in
        // the slot and the wait below still ends.
        SourceManager* sources = &sources_();
        // The run is started on its own and not awaited, so a slow adapter cannot hold back a
        // timeout. It shares ownership of the run's state, which therefore outlives this function
        // when a timer answers first.
        spawn(
            live_open_loading::runInto(run, sources, std::move(source), std::move(labels), timers_),
            QStringLiteral("IPTV open"));
    } catch (...) {
        run->answer(failed(LiveOpenFailure::loadError, std::current_exception()));
    }
    LiveOpenResult result = failed(LiveOpenFailure::loadError);
    try {
        result = co_await answered;
    } catch (...) {
        result = failed(LiveOpenFailure::loadError, std::current_exception());
    }
    // The timers end with the load, whoever answered it.
    run->deadline.reset();
    run->watch->stop();
    // A run that is still working is told to give up: the probe cancels its request, and the
    // playlist path returns at its next check of the token. Its late result no longer matters to
    // this load.
    if (!run->finished)
        run->watch->ownToken->cancel();
    co_return result;
}

} // namespace kestro

/*
 * Serves an M3U8 playlist as a browsable source, keeping one copy in memory and, for a remote
 * playlist, one on disk. Readers go through loadPlaylist, which tries memory, then disk, then the
 * origin, and starts a background check when the copy it serves is due. Fetches go through fetch,
 * which runs one at a time; new content ends in commitChanged, known content in commitUnchanged.
 * The data lives in a State shared with the running coroutines, which must test its disposed flag
 * and playlist again after a suspension, because other calls may have changed them meanwhile.
 */
#include "domain/sources/m3u8/caching_m3u8_adapter.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <utility>

#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "core/network/http_client.h"
#include "domain/sources/m3u8/m3u8_parser.h"
#include "domain/sources/m3u8/playlist_charset.h"
#include "domain/sources/m3u8/playlist_refresh_policy.h"
#include "domain/sources/registry/typed_config.h"
#include "toolkit/async/run_on_future.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/thread_pools.h"
#include "toolkit/clock.h"

namespace kestro {

using namespace Qt::StringLiterals;
using std::chrono::microseconds;

namespace {

const QString kCachingM3u8AdapterTag = u"M3u8Adapter"_s;

// The result of one fetch: the playlist and whether it changed.
struct FetchOutcome {
    M3u8Playlist playlist;
    // True when new text with channels went to commitChanged; false after a 304, an equal content
    // hash or a text without channels.
    bool changed = false;
};

// The fetch that later callers join. The id lets runFetch clear the slot only when it still holds
// its own fetch.
struct InFlightFetch {
    quint64 id = 0;
    SharedFuture<FetchOutcome> outcome;
};

// Decoding, hashing and parsing a playlist of tens of megabytes stays off the UI thread.
QThreadPool& textWorker() {
    return threadPool(u"M3u8Adapter"_s, 1);
}

// Hashes the decoded text re-encoded as UTF-8, not the bytes received, so the same playlist sent
// in another charset still counts as unchanged. The hash only detects changes.
QString contentHashOf(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// What the worker hands back for either origin. The hash stays empty when the text exceeds the
// length limit, so requireWithinTextLimit has to run before any hash is compared.
struct DecodedText {
    QString text;
    QString hash;
    // Set when the file could not be read.
    std::optional<QString> failure;
    // The file's modification time.
    Timestamp modifiedAt;
};

bool withinTextLimit(const QString& text) {
    return text.size() <= CachingM3u8Adapter::kMaxTextLength;
}

DecodedText decodeBody(const QByteArray& body, const std::optional<QString>& contentType) {
    DecodedText decoded;
    decoded.text = PlaylistCharset::decode(body, contentType);
    if (withinTextLimit(decoded.text))
        decoded.hash = contentHashOf(decoded.text);
    return decoded;
}

// Runs on the worker and reports its own errors through failure instead of throwing; fetchLocal
// turns them into M3u8AdapterError.
DecodedText readLocalFile(const QString& path) {
    DecodedText decoded;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        decoded.failure = u"Cannot read the playlist file: "_s + file.errorString();
        return decoded;
    }
    const QFileInfo info(file);
    // Milliseconds become microseconds: 1,500 ms is stored as 1,500,000.
    decoded.modifiedAt = Timestamp::fromMicros(info.lastModified().toMSecsSinceEpoch() * 1000);
    // Refuses an oversized file before any of it is read into memory.
    if (info.size() > CachingM3u8Adapter::kMaxBodyBytes) {
        decoded.failure = u"Playlist file larger than the limit of "_s +
                          QString::number(CachingM3u8Adapter::kMaxBodyBytes) + u" bytes"_s;
        return decoded;
    }
    // The file may have grown since its size was taken. Asking for one byte beyond the limit
    // bounds the memory used and still tells a file of exactly the limit, which is accepted, from
    // a longer one.
    const QByteArray bytes = file.read(CachingM3u8Adapter::kMaxBodyBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        decoded.failure = u"Cannot read the playlist file: "_s + file.errorString();
        return decoded;
    }
    if (bytes.size() > CachingM3u8Adapter::kMaxBodyBytes) {
        decoded.failure = u"Playlist file larger than the limit of "_s +
                          QString::number(CachingM3u8Adapter::kMaxBodyBytes) + u" bytes"_s;
        return decoded;
    }
    decoded.text = PlaylistCharset::decode(bytes);
    if (withinTextLimit(decoded.text))
        decoded.hash = contentHashOf(decoded.text);
    return decoded;
}

M3u8Playlist parseText(const QString& text, const std::optional<QString>& name) {
    return M3u8Parser::parse(text, name);
}

void requireWithinTextLimit(const QString& text) {
    if (!withinTextLimit(text))
        throw M3u8AdapterError(u"Playlist larger than the limit of "_s +
                               QString::number(CachingM3u8Adapter::kMaxTextLength) +
                               u" characters"_s);
}

// What the status and the connection test show of a failure.
QString textFormOf(std::exception_ptr error) {
    // Rethrowing is how the type behind an exception_ptr is found: the adapter's own errors give
    // their text form, others a general description.
    try {
        std::rethrow_exception(error);
    } catch (const M3u8AdapterError& adapterError) {
        return adapterError.textForm();
    } catch (...) {
        return describeException(error);
    }
}

Timestamp now() {
    return Clock::instance().now();
}

// Header names compare without case, so a later header replaces an earlier one of the same
// name however it is written, and a stream never gets two of them.
void putHeader(TextMap& headers, const QString& name, const QString& value) {
    // On a match the map is rebuilt with the first spelling kept: with "user-agent: A" present,
    // putting "User-Agent: B" leaves "user-agent: B". The return right after the assignment
    // matters, because the loop's entries belong to the map that was just replaced.
    for (const auto& [existing, unused] : headers.entries()) {
        if (existing.compare(name, Qt::CaseInsensitive) == 0) {
            TextMap rebuilt;
            for (const auto& [key, old] : headers.entries())
                rebuilt.insert(key, key == existing ? value : old);
            headers = std::move(rebuilt);
            return;
        }
    }
    headers.insert(name, value);
}

} // namespace

// Called from State's constructor, before the adapter exists, so it depends on the configuration
// alone.
HttpClientOptions CachingM3u8Adapter::clientOptionsFor(const M3u8Config& config) {
    HttpClientOptions options;
    options.connectTimeout = std::chrono::seconds(15);
    options.receiveTimeout = std::chrono::seconds(30);
    if (config.userAgent)
        options.defaultHeaders.set(u"User-Agent"_s, *config.userAgent);
    if (config.headers) {
        for (const auto& [name, value] : config.headers->entries())
            options.defaultHeaders.set(name, value);
    }
    // Playlist hosts commonly move https to http; credential headers still never follow a
    // redirect to another origin.
    options.allowInsecureRedirects = true;
    // The same byte limit that readLocalFile applies to files.
    options.maxResponseBytes = CachingM3u8Adapter::kMaxBodyBytes;
    return options;
}

// Counts every configured header as secret, since a custom header of any name may carry a token.
// The separate userAgent setting is not included.
QStringList CachingM3u8Adapter::secretHeadersOf(const M3u8Config& config) {
    QStringList names;
    if (config.headers) {
        for (const auto& [name, value] : config.headers->entries())
            names.append(name);
    }
    return names;
}

namespace {

int channelCountOf(const M3u8Playlist& playlist) {
    return int(playlist.channels.size());
}

} // namespace

// Everything the adapter knows, held by shared_ptr. Coroutines take their own reference, so the
// state outlives the adapter while a fetch or a disk access is still running. The order of the
// first three members matters: config is read from source, and http is built from config.
struct CachingM3u8Adapter::State {
    explicit State(MediaSource from)
        : source(std::move(from)), config(typedConfigOf<M3u8Config>(source)),
          http(CachingM3u8Adapter::clientOptionsFor(config)) {}

    MediaSource source;
    M3u8Config config;
    HttpClient http;
    // Empty until the first load and again after dispose. It may hold a list with zero channels
    // when the origin sent one and nothing was kept before.
    std::optional<M3u8Playlist> playlist;
    // When the playlist in memory was last confirmed against its origin.
    std::optional<Timestamp> checkedAt;
    // Describes the text behind playlist: its validators, hash and times. It can be empty while
    // playlist is set, after a text without channels, so it is tested separately.
    std::optional<PlaylistCacheMeta> meta;
    PlaylistDiskCache diskCache;
    // Set once by dispose and never cleared. Work still running may finish after that, but must
    // not change the playlist or the status.
    bool disposed = false;
    // Start of the pause that revalidateWhenDue keeps after a failed fetch; a successful fetch
    // clears it.
    std::optional<Timestamp> lastFailureAt;
    std::optional<InFlightFetch> fetchInFlight;
    quint64 fetchesStarted = 0;
    M3u8PlaylistUpdates updates;
    // Counts the lists taken over through commitChanged. Adopting the disk copy or confirming the
    // current list leaves it as it is.
    int revision = 0;
    ValueNotifier<PlaylistStatus> status;
    bool primed = false;
    ValueNotifier<std::optional<PlaylistFetchProgress>> fetchProgress;

    bool isRemote() const { return !config.isLocal; }

    void changeStatus(const PlaylistStatusChanges& changes) {
        status.set(status.state().copyWith(changes));
    }
    // Silent after dispose, so late download callbacks no longer reach listeners. An empty value
    // means that no fetch is running.
    void setProgress(std::optional<PlaylistFetchProgress> progress) {
        if (!disposed)
            fetchProgress.set(std::move(progress));
    }

    // Weighs the configured interval against the one the playlist itself names, so the answer can
    // change when another playlist is adopted.
    std::optional<microseconds> checkInterval() const {
        return PlaylistRefreshPolicy::intervalFor(config.refreshIntervalMinutes,
                                                  playlist ? playlist->refreshInterval
                                                           : std::optional<microseconds>());
    }
    // A list that was never confirmed is always due. Otherwise the policy decides from the age,
    // the interval and the playlist's own refresh time.
    bool isStale() const {
        if (!checkedAt)
            return true;
        return PlaylistRefreshPolicy::isStale(*checkedAt, checkInterval(), now(),
                                              playlist ? playlist->refreshAt
                                                       : std::optional<Timestamp>());
    }

    // The first channel whose id is the last non-empty segment of the path.
    std::optional<M3u8Channel> channelForPath(const QString& path) const {
        // Needs a group and an id: "/News/ch1" gives "News" and "ch1" and looks for "ch1", while
        // "/News" has one segment and names a folder.
        const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
        if (segments.size() < 2 || !playlist)
            return std::nullopt;
        const QString& id = segments.last();
        for (const M3u8Channel& channel : playlist->channels) {
            if (channel.id == id)
                return channel;
        }
        return std::nullopt;
    }

    // Configured headers go in after userAgent, so a User-Agent among them wins. No headers at all
    // is reported as nullopt, not as an empty map.
    std::optional<TextMap> httpHeaders() const {
        TextMap headers;
        if (config.userAgent)
            putHeader(headers, u"User-Agent"_s, *config.userAgent);
        if (config.headers) {
            for (const auto& [name, value] : config.headers->entries())
                putHeader(headers, name, value);
        }
        if (headers.isEmpty())
            return std::nullopt;
        return headers;
    }

    // Takes over a list together with its metadata. checkedAt becomes the time of the fetch, not
    // of the adoption, so a disk copy fetched two days ago counts as two days old and can be due
    // at once.
    void adopt(const M3u8Playlist& adopted, const PlaylistCacheMeta& adoptedMeta) {
        playlist = adopted;
        meta = adoptedMeta;
        checkedAt = adoptedMeta.fetchedAt;
        changeStatus({.fetchedAt = adoptedMeta.fetchedAt,
                      .contentChangedAt = adoptedMeta.contentChangedAt,
                      .channelCount = channelCountOf(adopted),
                      .isRefreshing = false,
                      .clearError = true});
    }
};

namespace {

using AdapterState = CachingM3u8Adapter::State;

// Text and name are taken by value, because the caller's strings may be gone by the time the
// worker reads them.
QCoro::Task<M3u8Playlist> parseOffThread(QString text, std::optional<QString> name) {
    QFuture<M3u8Playlist> job = runOnFuture(textWorker(), parseText, text, name);
    M3u8Playlist parsed = co_await job;
    co_return parsed;
}

// The disk copy, when there is one that parses to at least one channel.
QCoro::Task<std::optional<std::pair<M3u8Playlist, PlaylistCacheMeta>>>
readDiskCopy(std::shared_ptr<AdapterState> s) {
    using Result = std::optional<std::pair<M3u8Playlist, PlaylistCacheMeta>>;
    // Only reads and parses; adopting the result is left to the caller, which must first see
    // whether the state changed during the wait.
    const std::optional<CachedPlaylist> cached = co_await s->diskCache.read(s->source.id);
    if (!cached)
        co_return Result();
    M3u8Playlist parsed = co_await parseOffThread(cached->text, s->source.name);
    if (parsed.channels.isEmpty())
        co_return Result();
    co_return Result(std::in_place, std::move(parsed), cached->meta);
}

QCoro::Task<> commitChanged(std::shared_ptr<AdapterState> s, M3u8Playlist playlist,
                            PlaylistCacheMeta meta, std::optional<QString> text) {
    // After dispose a fetch may still arrive here; it must neither bring the playlist back nor
    // write the cache.
    if (s->disposed)
        co_return;
    // Memory and revision change before the disk write is awaited, so a reader that comes in
    // during the write already gets the new list. Subscribers hear of it after the write has
    // ended, whether it succeeded or not.
    s->adopt(playlist, meta);
    ++s->revision;
    if (text) {
        // The cache logs and swallows its own failures; this catches what escapes it.
        try {
            co_await s->diskCache.write(s->source.id, *text, meta);
        } catch (...) {
            fileLog().warning(kCachingM3u8AdapterTag,
                              u"cache write failed: "_s +
                                  describeException(std::current_exception()));
        }
    }
    s->updates.publish(playlist);
}

// Renews times and validators only. The list in memory, the revision and the subscribers are left
// alone, and the playlist argument serves just for the channel count. On disk only the metadata is
// rewritten, not the text.
QCoro::Task<> commitUnchanged(std::shared_ptr<AdapterState> s, M3u8Playlist playlist,
                              PlaylistCacheMeta meta) {
    if (s->disposed)
        co_return;
    s->meta = meta;
    s->checkedAt = meta.fetchedAt;
    s->changeStatus({.fetchedAt = meta.fetchedAt,
                     .contentChangedAt = meta.contentChangedAt,
                     .channelCount = channelCountOf(playlist),
                     .isRefreshing = false,
                     .clearError = true});
    if (s->isRemote())
        co_await s->diskCache.writeMeta(s->source.id, meta);
}

// Gives a fetch something to compare with: without a list in memory no validators are sent and no
// hash can match. The conditions are tested again after each wait, since a fetch may have set a
// newer list or dispose may have run.
QCoro::Task<> adoptDiskCopyIfAny(std::shared_ptr<AdapterState> s) {
    if (!s->isRemote() || s->playlist || s->disposed)
        co_return;
    const std::optional<CachedPlaylist> cached = co_await s->diskCache.read(s->source.id);
    if (!cached || s->playlist || s->disposed)
        co_return;
    const M3u8Playlist parsed = co_await parseOffThread(cached->text, s->source.name);
    if (!parsed.channels.isEmpty() && !s->playlist && !s->disposed)
        s->adopt(parsed, cached->meta);
}

// A text with channels answers its playlist. A text without any never replaces a kept list.
QCoro::Task<M3u8Playlist> parseOrKeep(std::shared_ptr<AdapterState> s, QString text,
                                      std::optional<M3u8Playlist> kept) {
    M3u8Playlist parsed = co_await parseOffThread(text, s->source.name);
    if (!parsed.channels.isEmpty())
        co_return parsed;
    if (kept)
        throw M3u8AdapterError(u"Playlist parsed to zero channels; keeping the previous list"_s);
    // First load of a text without channels: the empty list is stored and shown as checked with a
    // count of 0, but it gets no metadata, no revision and no disk copy.
    if (!s->disposed) {
        s->playlist = parsed;
        const Timestamp at = now();
        s->checkedAt = at;
        s->changeStatus(
            {.fetchedAt = at, .channelCount = 0, .isRefreshing = false, .clearError = true});
    }
    co_return parsed;
}

QCoro::Task<FetchOutcome> fetchRemote(std::shared_ptr<AdapterState> s) {
    // Copied before the first wait, so the 304 and equal-hash branches still have the list when
    // dispose clears the state during the download.
    const std::optional<M3u8Playlist> kept = s->playlist;
    // Metadata counts only together with a list. Sending validators without one could bring a 304
    // with nothing to serve.
    const std::optional<PlaylistCacheMeta> keptMeta =
        s->playlist ? s->meta : std::optional<PlaylistCacheMeta>();

    HttpRequest request;
    request.url = QUrl(s->config.playlistUrl);
    request.deadline = HttpDeadlines::playlist;
    request.secretHeaders = CachingM3u8Adapter::secretHeadersOf(s->config);
    if (keptMeta && keptMeta->etag)
        request.headers.set(u"if-none-match"_s, *keptMeta->etag);
    if (keptMeta && keptMeta->lastModified)
        request.headers.set(u"if-modified-since"_s, *keptMeta->lastModified);
    // Lets 304 through next to the 2xx range, because it is a normal answer to the conditional
    // headers and is handled below.
    request.validateStatus = [](int status) {
        return (status >= 200 && status <= 299) || status == 304;
    };
    // Shared with the callback, so the total it last saw is still known for the final progress
    // value after the download.
    auto lastTotal = std::make_shared<std::optional<qint64>>();
    // The state owns the HTTP client, which is given this callback; a strong reference here could
    // make the state keep itself alive.
    const std::weak_ptr<AdapterState> weak = s;
    request.onReceiveProgress = [weak, lastTotal](qint64 received, qint64 total) {
        const PlaylistFetchProgress progress = PlaylistFetchProgress::receiving(received, total);
        *lastTotal = progress.total;
        if (const std::shared_ptr<AdapterState> alive = weak.lock())
            alive->setProgress(progress);
    };

    s->setProgress(PlaylistFetchProgress{});
    QCoro::Task<HttpResponse> sending = s->http.send(std::move(request));
    HttpResponse response = co_await std::move(sending);
    // The download is over, but decoding and parsing still follow, so progress stays set until
    // fetchAndParse clears it.
    s->setProgress(PlaylistFetchProgress{response.body.size(), *lastTotal, true});

    if (response.status == 304) {
        if (!kept || !keptMeta)
            throw M3u8AdapterError(u"304 Not Modified without a cached copy"_s);
        const PlaylistCacheMeta renewed = keptMeta->copyWith(now());
        co_await commitUnchanged(s, *kept, renewed);
        co_return FetchOutcome{*kept, false};
    }
    // An empty body is an error rather than an empty playlist, so a list already kept stays in
    // place.
    if (response.body.isEmpty())
        throw M3u8AdapterError(u"Empty playlist response"_s);

    const std::optional<QString> contentType = response.headers.value(u"Content-Type"_s);
    QFuture<DecodedText> decoding =
        runOnFuture(textWorker(), decodeBody, std::move(response.body), contentType);
    const DecodedText decoded = co_await decoding;
    // Must come before the hash comparison, since a text over the limit has no hash.
    requireWithinTextLimit(decoded.text);
    const std::optional<QString> etag = response.headers.value(u"ETag"_s);
    const std::optional<QString> lastModified = response.headers.value(u"Last-Modified"_s);

    // A server that ignores the conditions and sends the same text: no parse, no revision.
    if (kept && keptMeta && keptMeta->contentHash == decoded.hash) {
        const PlaylistCacheMeta renewed = keptMeta->copyWith(now(), etag, lastModified);
        co_await commitUnchanged(s, *kept, renewed);
        co_return FetchOutcome{*kept, false};
    }

    M3u8Playlist parsed = co_await parseOrKeep(s, decoded.text, kept);
    if (parsed.channels.isEmpty())
        co_return FetchOutcome{parsed, false};
    // One reading of the clock serves both times, so a new text shows the same moment as fetched
    // and as changed.
    const Timestamp at = now();
    PlaylistCacheMeta meta;
    meta.fetchedAt = at;
    meta.contentChangedAt = at;
    meta.etag = etag;
    meta.lastModified = lastModified;
    meta.contentHash = decoded.hash;
    meta.channelCount = channelCountOf(parsed);
    co_await commitChanged(s, parsed, meta, decoded.text);
    co_return FetchOutcome{parsed, true};
}

// For a local source playlistUrl holds a file path. Instead of validators, the content hash
// decides whether anything changed, so the file is read in full each time.
QCoro::Task<FetchOutcome> fetchLocal(std::shared_ptr<AdapterState> s) {
    const QString path = s->config.playlistUrl;
    if (!QFileInfo::exists(path))
        throw M3u8AdapterError(u"Playlist file not found: "_s + path);
    QFuture<DecodedText> reading = runOnFuture(textWorker(), readLocalFile, path);
    const DecodedText decoded = co_await reading;
    if (decoded.failure)
        throw M3u8AdapterError(*decoded.failure);
    requireWithinTextLimit(decoded.text);

    // Taken after the read, so the comparison uses the list that is in memory now.
    const std::optional<M3u8Playlist> kept = s->playlist;
    if (kept && s->meta && s->meta->contentHash == decoded.hash) {
        const PlaylistCacheMeta renewed = s->meta->copyWith(now());
        co_await commitUnchanged(s, *kept, renewed);
        co_return FetchOutcome{*kept, false};
    }
    M3u8Playlist parsed = co_await parseOrKeep(s, decoded.text, kept);
    if (parsed.channels.isEmpty())
        co_return FetchOutcome{parsed, false};
    PlaylistCacheMeta meta;
    meta.fetchedAt = now();
    // The file's own modification time: a file edited yesterday and read for the first time today
    // shows yesterday as its change.
    meta.contentChangedAt = decoded.modifiedAt;
    meta.contentHash = decoded.hash;
    meta.channelCount = channelCountOf(parsed);
    // A local playlist is never copied to the disk cache.
    co_await commitChanged(s, parsed, meta, std::nullopt);
    co_return FetchOutcome{parsed, true};
}

// Wraps either kind of fetch in the status, failure and progress bookkeeping. On success
// isRefreshing is put back to false by the commit or by parseOrKeep; on failure it happens here,
// before the error goes on to the waiting callers.
QCoro::Task<FetchOutcome> fetchAndParse(std::shared_ptr<AdapterState> s) {
    co_await adoptDiskCopyIfAny(s);
    if (!s->disposed)
        s->changeStatus({.isRefreshing = true, .clearError = true});
    std::exception_ptr failure;
    try {
        QCoro::Task<FetchOutcome> reading = s->isRemote() ? fetchRemote(s) : fetchLocal(s);
        FetchOutcome outcome = co_await std::move(reading);
        if (!s->disposed)
            s->lastFailureAt.reset();
        s->setProgress(std::nullopt);
        co_return outcome;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!s->disposed) {
        // Starts the pause for background checks. The list in memory is left untouched, so readers
        // keep being served from it.
        s->lastFailureAt = now();
        s->changeStatus({.isRefreshing = false, .lastError = textFormOf(failure)});
    }
    s->setProgress(std::nullopt);
    std::rethrow_exception(failure);
}

// Owns the promise and catches whatever the fetch throws, so waiting callers get either a result
// or the error.
QCoro::Task<> runFetch(std::shared_ptr<AdapterState> s, quint64 id,
                       SharedFuture<FetchOutcome>::Promise promise) {
    std::optional<FetchOutcome> outcome;
    std::exception_ptr failure;
    try {
        outcome = co_await fetchAndParse(s);
    } catch (...) {
        failure = std::current_exception();
    }
    // The slot is emptied before the promise is settled. In the other order, a waiter that resumes
    // and asks again could be handed the fetch that has just ended.
    if (s->fetchInFlight && s->fetchInFlight->id == id)
        s->fetchInFlight.reset();
    if (failure)
        promise.fail(failure);
    else
        promise.complete(std::move(*outcome));
}

// Every caller while a fetch runs shares that fetch.
SharedFuture<FetchOutcome> fetch(const std::shared_ptr<AdapterState>& s) {
    if (s->fetchInFlight)
        return s->fetchInFlight->outcome;
    SharedFuture<FetchOutcome>::Promise promise;
    const quint64 id = ++s->fetchesStarted;
    // Filled before the coroutine starts, because a QCoro task runs at once up to its first
    // suspension and may even finish there. Filling the slot afterwards could leave a finished
    // fetch in it for good.
    s->fetchInFlight = InFlightFetch{id, promise.future()};
    spawn(runFetch(s, id, promise), kCachingM3u8AdapterTag);
    // Taken from the promise and not from the slot, which runFetch may already have emptied.
    return promise.future();
}

QCoro::Task<> revalidateWhenDue(std::shared_ptr<AdapterState> s) {
    // Without a list in memory there is nothing to revalidate; the first load belongs to
    // loadPlaylist.
    if (s->disposed || s->config.isDirectStream || !s->playlist || !s->isStale())
        co_return;
    // The pause after a failure holds for background checks only; loadPlaylist and refresh call
    // fetch directly. Once exactly kFailureBackoff has passed, the check runs again.
    if (s->lastFailureAt && now().microsSinceEpoch - s->lastFailureAt->microsSinceEpoch <
                                microseconds(CachingM3u8Adapter::kFailureBackoff).count())
        co_return;
    // Errors end here: this is an unasked check, and fetchAndParse has already put the failure in
    // the status.
    try {
        const SharedFuture<FetchOutcome> running = fetch(s);
        const FetchOutcome outcome = co_await running;
        debugConsole(u"[M3u8Adapter] Background check done: "_s +
                     (outcome.changed ? u"updated"_s : u"unchanged"_s));
    } catch (...) {
        fileLog().warning(kCachingM3u8AdapterTag, u"background revalidation failed: "_s +
                                                      textFormOf(std::current_exception()));
    }
}

void revalidateInBackground(const std::shared_ptr<AdapterState>& s) {
    spawn(revalidateWhenDue(s), kCachingM3u8AdapterTag);
}

// With forceRefresh both copies are skipped and a failed fetch is raised. Without it, a copy is
// served even when it is stale, and the check runs behind the caller's back, so this answer may be
// one version old.
QCoro::Task<M3u8Playlist> loadPlaylist(std::shared_ptr<AdapterState> s, bool forceRefresh = false) {
    if (!forceRefresh && s->playlist) {
        if (s->isStale()) {
            debugConsole(u"[M3u8Adapter] Memory copy is due for a check; revalidating"_s);
            revalidateInBackground(s);
        }
        const M3u8Playlist inMemory = *s->playlist;
        co_return inMemory;
    }
    if (!forceRefresh && s->isRemote()) {
        auto copy = co_await readDiskCopy(s);
        if (copy) {
            // A fetch that committed while the copy was read has the newer list.
            if (s->playlist) {
                const M3u8Playlist inMemory = *s->playlist;
                co_return inMemory;
            }
            if (!s->disposed)
                s->adopt(copy->first, copy->second);
            // Has to follow adopt, which sets the checkedAt that isStale judges by.
            if (s->isStale())
                revalidateInBackground(s);
            co_return copy->first;
        }
    }
    // The error is carried out of the handler because C++ allows no co_await inside a catch block,
    // and the fallback below has to wait for the disk.
    std::exception_ptr failure;
    try {
        const SharedFuture<FetchOutcome> running = fetch(s);
        const FetchOutcome outcome = co_await running;
        co_return outcome.playlist;
    } catch (...) {
        failure = std::current_exception();
    }
    // Last resort for an ordinary load: a copy that is readable by now is better than an error. A
    // forced refresh skips it, so its caller learns that the origin failed.
    if (!forceRefresh && !s->playlist && s->isRemote()) {
        auto copy = co_await readDiskCopy(s);
        if (copy) {
            if (!s->disposed && !s->playlist)
                s->adopt(copy->first, copy->second);
            // Whole minutes, rounded down: 150 seconds are 150,000,000 microseconds and give 2.
            const qint64 ageMinutes =
                (now().microsSinceEpoch - copy->second.fetchedAt.microsSinceEpoch) / 60'000'000;
            fileLog().warning(kCachingM3u8AdapterTag,
                              u"fetch failed ("_s + textFormOf(failure) + u"); serving "_s +
                                  QString::number(copy->first.channels.size()) +
                                  u" channels from disk, age "_s + QString::number(ageMinutes) +
                                  u"min"_s);
            co_return copy->first;
        }
    }
    std::rethrow_exception(failure);
}

MediaItem baseItem(const AdapterState& s) {
    MediaItem item;
    item.sourceId = s.source.id;
    return item;
}

// The path is the group name behind a slash, "/News" for "News"; browseFolder takes the slash off
// again to find the group.
MediaItem groupFolderItem(const AdapterState& s, const QString& group) {
    MediaItem item = baseItem(s);
    item.id = u"/"_s + group;
    item.path = item.id;
    item.title = group;
    item.kind = MediaKind::folder;
    item.isFolder = true;
    return item;
}

MediaItem channelItem(const AdapterState& s, const M3u8Channel& channel) {
    MediaItem item = baseItem(s);
    item.id = channel.id;
    item.title = channel.name;
    item.kind = MediaKind::liveChannel;
    // Builds the form that channelForPath and playbackUrlOf take apart, with the id as the last
    // segment: "/News/ch1".
    item.path = u"/"_s + channel.group + u"/"_s + channel.id;
    // A duration of -1 marks a live entry and is left unset. An entry of 3600 gets one hour and
    // isLive false, though its kind is still liveChannel.
    if (channel.duration != -1)
        item.duration = std::chrono::seconds(channel.duration);
    item.isLive = channel.duration == -1;
    return item;
}

// By the lower-cased title, compared by character codes; only nameDesc reverses it.
void sortItems(std::vector<MediaItem>& items, SortOrder sortOrder) {
    // Each key is computed once instead of in every comparison.
    std::vector<std::pair<QString, MediaItem>> keyed;
    keyed.reserve(items.size());
    for (MediaItem& item : items)
        keyed.emplace_back(item.title.toLower(), std::move(item));
    const bool descending = sortOrder == SortOrder::nameDesc;
    // The comparison is swapped rather than the result reversed, so equal titles keep the
    // playlist's order in both directions: "news", "News", "Arts" sort to "Arts", "news", "News"
    // and, descending, to "news", "News", "Arts".
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
        return descending ? b.first < a.first : a.first < b.first;
    });
    items.clear();
    for (auto& [key, item] : keyed)
        items.push_back(std::move(item));
}

// Raises an error for a path with fewer than two segments and for an unknown id. When ids repeat,
// the first channel wins, as in channelForPath, so URL and headers come from the same entry.
QCoro::Task<QString> playbackUrlOf(std::shared_ptr<AdapterState> s, QString path) {
    const M3u8Playlist playlist = co_await loadPlaylist(s);
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    if (segments.size() < 2)
        throw M3u8AdapterError(u"Invalid item path: "_s + path);
    const QString& id = segments.last();
    for (const M3u8Channel& channel : playlist.channels) {
        if (channel.id == id) {
            const QString url = channel.url;
            co_return url;
        }
    }
    throw M3u8AdapterError(u"Channel not found: "_s + id);
}

} // namespace

CachingM3u8Adapter::CachingM3u8Adapter(MediaSource source)
    : state_(std::make_shared<AdapterState>(std::move(source))) {}

CachingM3u8Adapter::~CachingM3u8Adapter() = default;

const MediaSource& CachingM3u8Adapter::source() const {
    return state_->source;
}
const M3u8Config& CachingM3u8Adapter::config() const {
    return state_->config;
}
// A copy of what is in memory; asking for it starts no load.
std::optional<M3u8Playlist> CachingM3u8Adapter::playlist() const {
    return state_->playlist;
}
int CachingM3u8Adapter::revision() const {
    return state_->revision;
}
M3u8PlaylistUpdates& CachingM3u8Adapter::playlistUpdates() {
    return state_->updates;
}

ValueNotifier<std::optional<PlaylistFetchProgress>>& CachingM3u8Adapter::fetchProgress() {
    return state_->fetchProgress;
}

std::optional<TextMap> CachingM3u8Adapter::httpHeaders() const {
    return state_->httpHeaders();
}

QCoro::Task<QStringList> CachingM3u8Adapter::getGroups() {
    const M3u8Playlist playlist = co_await loadPlaylist(state_);
    const QStringList groups = playlist.groups;
    co_return groups;
}

std::optional<microseconds> CachingM3u8Adapter::checkInterval() const {
    return state_->checkInterval();
}

// The task works on the shared state and not on the adapter object.
QCoro::Task<> CachingM3u8Adapter::revalidateIfStale() {
    return revalidateWhenDue(state_);
}

bool CachingM3u8Adapter::isDirectStream() const {
    return state_->config.isDirectStream;
}
bool CachingM3u8Adapter::isDisposed() const {
    return state_->disposed;
}

ValueNotifier<PlaylistStatus>& CachingM3u8Adapter::statusNotifier() {
    return state_->status;
}

QCoro::Task<> CachingM3u8Adapter::primeStatus() {
    const std::shared_ptr<AdapterState> s = state_;
    if (s->primed)
        co_return;
    // Set before the wait, so a second call during the read does not start another one.
    s->primed = true;
    if (s->disposed || !s->isRemote() || s->status.state().fetchedAt)
        co_return;
    // Reads the metadata alone, so time and channel count can be shown without loading or parsing
    // the playlist.
    const std::optional<PlaylistCacheMeta> meta = co_await s->diskCache.readMeta(s->source.id);
    // A fetch that finished during the read has set a newer status, which must not be overwritten.
    if (!meta || s->disposed || s->status.state().fetchedAt)
        co_return;
    s->changeStatus({.fetchedAt = meta->fetchedAt,
                     .contentChangedAt = meta->contentChangedAt,
                     .channelCount = meta->channelCount});
}

QCoro::Task<ConnectionResult> CachingM3u8Adapter::testConnection() {
    const std::shared_ptr<AdapterState> s = state_;
    std::exception_ptr failure;
    try {
        // Forced, because a memory or disk copy would report success without reaching the origin.
        // The test is a real fetch: it joins one already running, and a new list is committed as
        // usual.
        const M3u8Playlist loaded = co_await loadPlaylist(s, /*forceRefresh=*/true);
        Q_UNUSED(loaded);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return ConnectionResult::failure(textFormOf(failure));
    co_return ConnectionResult::success();
}

QCoro::Task<QString> CachingM3u8Adapter::getPlaybackUrl(QString path) {
    return playbackUrlOf(state_, std::move(path));
}

QCoro::Task<RefreshResult> CachingM3u8Adapter::refresh() {
    const std::shared_ptr<AdapterState> s = state_;
    if (s->config.isDirectStream)
        co_return RefreshResult{RefreshOutcome::nothingToDo, std::nullopt, std::nullopt};
    // Done before counting, so the previous count comes from the last known list even when nothing
    // was loaded yet: 120 channels on disk and 125 fetched give updated with 120 and 125. With no
    // earlier list the previous count is 0.
    co_await adoptDiskCopyIfAny(s);
    const std::optional<int> previousCount =
        s->playlist ? std::optional<int>(channelCountOf(*s->playlist)) : std::nullopt;
    // A failed fetch is not turned into a RefreshResult; the exception reaches the caller.
    const SharedFuture<FetchOutcome> running = fetch(s);
    const FetchOutcome outcome = co_await running;
    const int count = channelCountOf(outcome.playlist);
    if (outcome.changed)
        co_return RefreshResult{RefreshOutcome::updated, previousCount.value_or(0), count};
    co_return RefreshResult{RefreshOutcome::unchanged, std::nullopt, count};
}

QCoro::Task<> CachingM3u8Adapter::dispose() {
    const std::shared_ptr<AdapterState> s = state_;
    // Comes first, so coroutines that resume from here on see it and leave the state alone. A
    // fetch in flight still settles its promise for those who wait.
    s->disposed = true;
    s->http.close(/*force=*/false);
    s->playlist.reset();
    s->updates.close();
    co_return;
}

QCoro::Task<FolderPage> CachingM3u8Adapter::browseFolder(QString path, SortOrder sortOrder,
                                                         bool /*showHidden*/) {
    const std::shared_ptr<AdapterState> s = state_;
    const M3u8Playlist playlist = co_await loadPlaylist(s);
    // An empty path means the root.
    if (path.isEmpty())
        path = u"/"_s;
    FolderPage page;
    page.path = path;
    if (path == u"/"_s) {
        for (const QString& group : playlist.groups)
            page.items.push_back(groupFolderItem(*s, group));
    } else {
        // Accepts a group with or without the leading slash: "/News" and "News" both list the
        // channels of "News".
        const QString group = path.startsWith(u'/') ? path.sliced(1) : path;
        for (const M3u8Channel& channel : playlist.getChannelsByGroup(group))
            page.items.push_back(channelItem(*s, channel));
        page.parentPath = u"/"_s;
    }
    sortItems(page.items, sortOrder);
    // The whole folder is returned as one page, so the total is the item count and there is never
    // a further page.
    page.total = int(page.items.size());
    page.hasMore = false;
    co_return page;
}

QCoro::Task<PlaybackHandle> CachingM3u8Adapter::getPlaybackHandle(MediaItem item) {
    const std::shared_ptr<AdapterState> s = state_;
    const QString path = item.path.value_or(item.id);
    PlaybackHandle handle;
    // Must come before channelForPath, which only looks in memory; this call loads the playlist
    // when needed.
    handle.url = co_await playbackUrlOf(s, path);
    const std::optional<M3u8Channel> channel = s->channelForPath(path);
    const std::optional<TextMap> sourceHeaders = s->httpHeaders();
    handle.headers = sourceHeaders.value_or(TextMap());
    // The channel can be missing when the state was cleared during the wait; the handle then
    // carries the source's headers alone.
    if (channel) {
        // A channel's own header replaces the source's header of the same name.
        for (const auto& [name, value] : channel->headers.entries())
            putHeader(handle.headers, name, value);
    }
    handle.isLive = item.isLive;
    handle.isHls = false;
    handle.isTranscoded = false;
    co_return handle;
}

// Playback reports are accepted and dropped, here and in reportPlaybackStop; no playback state is
// kept for a playlist.
QCoro::Task<> CachingM3u8Adapter::reportPlaybackStart(MediaItem, std::optional<PlaybackSession>,
                                                      std::chrono::microseconds, bool) {
    co_return;
}

QCoro::Task<> CachingM3u8Adapter::reportPlaybackStop(MediaItem, std::optional<microseconds>,
                                                     std::optional<PlaybackSession>) {
    co_return;
}

} // namespace kestro

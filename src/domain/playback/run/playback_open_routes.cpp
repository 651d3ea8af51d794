/*
 * Turns a media item into something the player can open and answers the questions around an open:
 * the source's type, its TLS policy and what a failure says about it. getPlaybackUrl() tries a
 * downloaded copy, then a URL that is playable as it stands, then the source's adapter through
 * handleFromAdapter(), which resolvePlaybackHandle() also uses. Failed lookups turn into a
 * fallback answer; only a strict route request passes its exception on. Where a coroutine needs
 * the run again after a wait, it checks a RunAlive taken beforehand.
 */
#include "domain/playback/run/playback_open_routes.h"

#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "domain/capabilities/streamable.h"
#include "domain/download/download_manager.h"
#include "domain/media/media_item.h"
#include "domain/playback/run/playback_run.h"
#include "domain/sources/source_manager.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/kestro_error.h"

namespace kestro {

using namespace std::chrono;

namespace {

const QString kPlaybackOpenRoutesTag = QStringLiteral("Player");
const QString kOpenRoutesSubtitleTag = QStringLiteral("Subtitle");

} // namespace

// Needs a current item in the run. The answer is empty for an item without a source; otherwise a
// live source decides, with a matching download's type as the fallback.
SharedFuture<std::optional<SourceType>> PlaybackOpenRoutes::resolveSourceType() {
    const PlayerMediaItem& item = *run_.item;
    const std::optional<QString> sourceId = item.sourceId();
    if (!sourceId)
        return SharedFuture<std::optional<SourceType>>::ready(std::optional<SourceType>());
    // A download outlives its source and still names the source's type.
    std::optional<SourceType> downloaded;
    // Both the source and the path must match, as either alone may belong to another item. With
    // several matches the last one counts.
    if (DownloadManager* downloads = run_.services().downloads; downloads && item.path()) {
        for (const DownloadItem& download : downloads->state().downloads) {
            if (download.sourceId == *sourceId && download.sourcePath == *item.path())
                downloaded = sourceTypeFromName(download.sourceType);
        }
    }
    SourceManager* sources = run_.services().sources;
    if (!sources)
        return SharedFuture<std::optional<SourceType>>::ready(downloaded);
    // Takes its arguments by value and captures nothing, because the closure is gone when this
    // method returns while the coroutine may still be waiting.
    auto lookup = [](SourceManager* sources, QString id,
                     std::optional<SourceType> downloaded) -> QCoro::Task<std::optional<SourceType>> {
        try {
            QCoro::Task<std::optional<MediaSource>> looking = sources->getSource(id);
            const std::optional<MediaSource> source = co_await std::move(looking);
            // The source's own type wins over the download's record; a source not found falls
            // through to the latter.
            if (source)
                co_return source->type;
        } catch (...) {
            bestEffort(FailureLevel::debug, kPlaybackOpenRoutesTag,
                       QStringLiteral("Looking up the source type"));
        }
        co_return downloaded;
    };
    return SharedFuture<std::optional<SourceType>>::fromTask(
        lookup(sources, *sourceId, downloaded));
}

// Items of one source share a policy, so after the first successful lookup later opens skip the
// source manager.
QCoro::Task<PlaybackTlsPolicy> PlaybackOpenRoutes::tlsPolicyFor(PlayerMediaItem item) {
    const std::optional<QString> sourceId = item.sourceId();
    if (!sourceId)
        co_return playbackTlsPolicyFor(std::nullopt);
    const auto cached = run_.open.tlsPolicyCache.constFind(*sourceId);
    if (cached != run_.open.tlsPolicyCache.cend())
        co_return cached->first;
    SourceManager* sources = run_.services().sources;
    if (!sources)
        co_return playbackTlsPolicyFor(std::nullopt);
    const RunAlive alive = run_.alive();
    try {
        QCoro::Task<std::optional<MediaSource>> looking = sources->getSource(*sourceId);
        const std::optional<MediaSource> source = co_await std::move(looking);
        const PlaybackTlsPolicy policy = playbackTlsPolicyFor(source);
        // Stored only when the source was found, so a missing source is looked up again at the
        // next open. The run may have ended during the wait, and the cache lives in it.
        if (alive && source)
            run_.open.tlsPolicyCache.insert(*sourceId, {policy, source->type});
        co_return policy;
    } catch (...) {
        fileLog().warning(kPlaybackOpenRoutesTag,
                          QStringLiteral("TLS: source lookup failed (%1); verifying this open")
                              .arg(currentExceptionTypeName()));
    }
    // A failed lookup falls back to verification and is not cached, so the next open asks again.
    co_return PlaybackTlsPolicy::verify;
}

// The order matters: an item with an https URL that has also been downloaded plays from disk. An
// error while checking the download is only logged and the other routes are tried.
QCoro::Task<PlaybackUrl> PlaybackOpenRoutes::getPlaybackUrl(PlayerMediaItem item, bool strict) {
    const QString& url = item.url();
    if (DownloadManager* downloads = run_.services().downloads;
        downloads && item.sourceId() && item.path()) {
        const RunAlive alive = run_.alive();
        try {
            QCoro::Task<std::optional<QString>> looking =
                downloads->getLocalPath(*item.sourceId(), *item.path());
            const std::optional<QString> localPath = co_await std::move(looking);
            if (localPath) {
                fileLog().info(kPlaybackOpenRoutesTag,
                               QStringLiteral("Playing from local file: ") + *localPath);
                // A downloaded copy needs neither request headers nor a handle, so both stay empty
                // even when the item carries them.
                co_return PlaybackUrl{true, *localPath, std::nullopt, std::nullopt};
            }
        } catch (...) {
            debugConsole(QStringLiteral("Error checking local download: ") +
                         describeException(std::current_exception()));
        }
        // The attempt that awaits this drops a run that went meanwhile.
        if (!alive)
            co_return PlaybackUrl{false, url, std::nullopt, std::nullopt};
    }
    if (url.startsWith(QLatin1String("file://")))
        co_return PlaybackUrl{true, url, std::nullopt, std::nullopt};
    if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"))) {
        std::optional<TextMap> headers;
        // An empty header map is passed on as no headers at all.
        if (item.playbackHandle() && !item.playbackHandle()->headers.isEmpty())
            headers = item.playbackHandle()->headers;
        co_return PlaybackUrl{false, url, headers, std::nullopt};
    }
    // What remains is a URL with none of the schemes above, such as a bare path like /films/a.mkv,
    // which only the source can turn into something playable. An item without a path hands over
    // its URL instead.
    if (item.sourceId() && run_.services().sources) {
        try {
            // The source's playback route: its URL with the headers its requests need.
            QCoro::Task<PlaybackHandle> routing =
                handleFromAdapter(*item.sourceId(), item.path().value_or(url), item.title());
            const PlaybackHandle handle = co_await std::move(routing);
            // The adapter may itself answer with a file URL; it is then treated as local and its
            // headers are dropped.
            const bool isLocal = handle.url.startsWith(QLatin1String("file://"));
            std::optional<TextMap> headers;
            if (!isLocal && !handle.headers.isEmpty())
                headers = handle.headers;
            co_return PlaybackUrl{isLocal, handle.url, headers, handle};
        } catch (...) {
            // A strict caller must see the failure to count it as one. Others get the item's own
            // URL back, marked as not local.
            if (strict)
                throw;
            debugConsole(QStringLiteral("Error getting playback URL: ") +
                         describeException(std::current_exception()));
        }
    }
    co_return PlaybackUrl{false, url, std::nullopt, std::nullopt};
}

// Reports each obstacle by throwing, so callers need a try around it.
QCoro::Task<PlaybackHandle> PlaybackOpenRoutes::handleFromAdapter(QString sourceId, QString path,
                                                              QString title) {
    SourceManager* sources = run_.services().sources;
    if (!sources)
        throw std::runtime_error("no source manager");
    QCoro::Task<std::shared_ptr<SourceAdapter>> adapting = sources->getAdapter(sourceId);
    const std::shared_ptr<SourceAdapter> adapter = co_await std::move(adapting);
    // The cast gives null for an adapter that cannot stream and for a missing adapter alike, so
    // both end in the same exception.
    auto* streamable = dynamic_cast<Streamable*>(adapter.get());
    if (!streamable)
        throw std::runtime_error("the source cannot play items");
    MediaItem media;
    media.sourceId = sourceId;
    media.path = path;
    // The id is the last part of the path: /shows/s1/e2.mkv gives e2.mkv, and a path without a
    // slash is used whole.
    media.id = path.section(QLatin1Char('/'), -1);
    media.title = title;
    // A fixed kind, whatever the item is; an adapter cannot tell from it what is being played.
    media.kind = MediaKind::movie;
    // The adapter is held across the wait: the source manager may drop it meanwhile.
    QCoro::Task<PlaybackHandle> asking = streamable->getPlaybackHandle(media);
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<PlaybackHandle>> PlaybackOpenRoutes::resolvePlaybackHandle(QString sourceId,
                                                                                 QString path) {
    if (!run_.services().sources)
        co_return std::nullopt;
    // There may be no current item here, and the title is then left empty.
    const QString title = run_.item ? run_.item->title() : QString();
    try {
        QCoro::Task<PlaybackHandle> routing = handleFromAdapter(sourceId, path, title);
        co_return co_await std::move(routing);
    } catch (...) {
        fileLog().warning(kOpenRoutesSubtitleTag, QStringLiteral("Failed to resolve PlaybackHandle: ") +
                                            describeException(std::current_exception()));
    }
    co_return std::nullopt;
}

// Says sourceMissing only when a lookup succeeded and found nothing. A lookup that throws does not
// prove the source gone, so it gives sourceError, as do a missing id and a missing manager.
QCoro::Task<OpenFailureKind> PlaybackOpenRoutes::classifyResolveFailure(std::optional<QString> sourceId) {
    SourceManager* sources = run_.services().sources;
    if (!sourceId || !sources)
        co_return OpenFailureKind::sourceError;
    try {
        QCoro::Task<std::optional<MediaSource>> looking = sources->getSource(*sourceId);
        const std::optional<MediaSource> source = co_await std::move(looking);
        co_return source ? OpenFailureKind::sourceError : OpenFailureKind::sourceMissing;
    } catch (...) {
        bestEffort(FailureLevel::debug, kPlaybackOpenRoutesTag,
                   QStringLiteral("Looking up the failed source"));
    }
    co_return OpenFailureKind::sourceError;
}

// An empty answer covers both no known problem and a question that could not be asked or failed,
// so it does not prove the credentials good.
QCoro::Task<std::optional<CredentialStatus>>
PlaybackOpenRoutes::credentialProblemAfterFailure(std::optional<QString> sourceId) {
    SourceManager* sources = run_.services().sources;
    if (!sourceId || !sources)
        co_return std::nullopt;
    try {
        co_return co_await sources->credentialProblemOf(*sourceId, true);
    } catch (...) {
        bestEffort(FailureLevel::debug, kPlaybackOpenRoutesTag,
                   QStringLiteral("Reading the credential problem"));
    }
    co_return std::nullopt;
}

} // namespace kestro

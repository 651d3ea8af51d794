#include "presentation/pages/player/player_page_open.h"

#include <QUrl>
#include <algorithm>
#include <utility>

#include "core/localization/locale_settings.h"
#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "domain/capabilities/streamable.h"
#include "domain/diagnostics/security_analytics.h"
#include "domain/download/download_manager.h"
#include "domain/media/media_item.h"
#include "domain/playback/run/playback_open_result_tracker.h"
#include "domain/player/audio_track_selector.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_tracks.h"
#include "domain/sources/credentials_unavailable_exception.h"
#include "domain/sources/source_manager.h"
#include "domain/subtitle/streaming_sidecars.h"
#include "presentation/pages/player/player_page_controller.h"
#include "presentation/pages/player/player_page_progress.h"
#include "presentation/pages/player/player_page_recovery.h"
#include "presentation/pages/player/player_page_runtime.h"
#include "presentation/pages/player/player_page_subtitles.h"
#include "toolkit/async/delay.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

using namespace std::chrono;

namespace {

const QString kPlayerPageOpenTag = QStringLiteral("Player");
const QString kSubtitleTag = QStringLiteral("Subtitle");

} // namespace

MediaItem PlayerPageOpen::reportItem() const {
    const PlayerMediaItem& item = *page_.fields().currentItem;
    const QString path = item.path().value_or(QString());
    MediaItem media;
    media.sourceId = item.sourceId().value_or(QString());
    media.id = path.section(QLatin1Char('/'), -1);
    if (media.id.isEmpty())
        media.id = path;
    media.kind = MediaKind::movie;
    media.path = item.path();
    return media;
}

bool PlayerPageOpen::isStale(int attempt) const {
    return page_.fields().closing || page_.fields().openAttempt != attempt;
}

bool PlayerPageOpen::isLoopbackUrl(const QString& url) {
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid())
        return false;
    const QString host = parsed.host();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
           host == QLatin1String("::1");
}

void PlayerPageOpen::setResumeTarget(std::optional<microseconds> target, bool confirmed) {
    page_.mutableFields().resumeFloor = target;
    page_.mutableFields().resumeTargetConfirmed = confirmed;
}

void PlayerPageOpen::adoptPlayMethod(const std::optional<PlaybackHandle>& handle) {
    PlayerSession* session = page_.runtime().session();
    if (handle && session && session->state().currentMediaUrl == handle->url)
        page_.mutableFields().playMethod = handle->playMethod;
    else
        page_.mutableFields().playMethod.reset();
}

void PlayerPageOpen::invalidatePendingWork() {
    PlayerPageFields& f = page_.mutableFields();
    ++f.openAttempt;
    ++f.resumeGeneration;
    ++f.subtitleChoiceGeneration;
    if (f.streamingSidecars)
        f.streamingSidecars->cancel();
    ++f.audioChoiceGeneration;
}

SharedFuture<std::optional<SourceType>> PlayerPageOpen::resolveSourceType() {
    const PlayerMediaItem& item = *page_.fields().currentItem;
    const std::optional<QString> sourceId = item.sourceId();
    if (!sourceId)
        return SharedFuture<std::optional<SourceType>>::ready(std::optional<SourceType>());
    // A download outlives its source and still names the source's type.
    std::optional<SourceType> downloaded;
    if (DownloadManager* downloads = page_.runtime().services.downloads; downloads && item.path()) {
        for (const DownloadItem& download : downloads->state().downloads) {
            if (download.sourceId == *sourceId && download.sourcePath == *item.path())
                downloaded = sourceTypeFromName(download.sourceType);
        }
    }
    SourceManager* sources = page_.runtime().services.sources;
    if (!sources)
        return SharedFuture<std::optional<SourceType>>::ready(downloaded);
    auto lookup = [](SourceManager* sources, QString id,
                     std::optional<SourceType> downloaded) -> QCoro::Task<std::optional<SourceType>> {
        try {
            QCoro::Task<std::optional<MediaSource>> looking = sources->getSource(id);
            const std::optional<MediaSource> source = co_await std::move(looking);
            if (source)
                co_return source->type;
        } catch (...) {
            bestEffort(FailureLevel::debug, kPlayerPageOpenTag,
                       QStringLiteral("Looking up the source type"));
        }
        co_return downloaded;
    };
    return SharedFuture<std::optional<SourceType>>::fromTask(
        lookup(sources, *sourceId, downloaded));
}

QCoro::Task<PlaybackTlsPolicy> PlayerPageOpen::tlsPolicyFor(PlayerMediaItem item) {
    const std::optional<QString> sourceId = item.sourceId();
    if (!sourceId)
        co_return playbackTlsPolicyFor(std::nullopt);
    const auto cached = page_.fields().tlsPolicyCache.constFind(*sourceId);
    if (cached != page_.fields().tlsPolicyCache.cend())
        co_return cached->first;
    SourceManager* sources = page_.runtime().services.sources;
    if (!sources)
        co_return playbackTlsPolicyFor(std::nullopt);
    QPointer<PlayerPageController> alive(&page_);
    try {
        QCoro::Task<std::optional<MediaSource>> looking = sources->getSource(*sourceId);
        const std::optional<MediaSource> source = co_await std::move(looking);
        const PlaybackTlsPolicy policy = playbackTlsPolicyFor(source);
        if (alive && source)
            page_.mutableFields().tlsPolicyCache.insert(*sourceId, {policy, source->type});
        co_return policy;
    } catch (...) {
        fileLog().warning(kPlayerPageOpenTag,
                          QStringLiteral("TLS: source lookup failed (%1); verifying this open")
                              .arg(currentExceptionTypeName()));
    }
    co_return PlaybackTlsPolicy::verify;
}

QCoro::Task<PlaybackUrl> PlayerPageOpen::getPlaybackUrl(PlayerMediaItem item, bool strict) {
    const QString& url = item.url();
    if (DownloadManager* downloads = page_.runtime().services.downloads;
        downloads && item.sourceId() && item.path()) {
        QPointer<PlayerPageController> alive(&page_);
        try {
            QCoro::Task<std::optional<QString>> looking =
                downloads->getLocalPath(*item.sourceId(), *item.path());
            const std::optional<QString> localPath = co_await std::move(looking);
            if (localPath) {
                fileLog().info(kPlayerPageOpenTag,
                               QStringLiteral("Playing from local file: ") + *localPath);
                co_return PlaybackUrl{true, *localPath, std::nullopt, std::nullopt};
            }
        } catch (...) {
            debugConsole(QStringLiteral("Error checking local download: ") +
                         describeException(std::current_exception()));
        }
        // The attempt that awaits this drops a page that went meanwhile.
        if (!alive)
            co_return PlaybackUrl{false, url, std::nullopt, std::nullopt};
    }
    if (url.startsWith(QLatin1String("file://")))
        co_return PlaybackUrl{true, url, std::nullopt, std::nullopt};
    if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"))) {
        std::optional<TextMap> headers;
        if (item.playbackHandle() && !item.playbackHandle()->headers.isEmpty())
            headers = item.playbackHandle()->headers;
        co_return PlaybackUrl{false, url, headers, std::nullopt};
    }
    if (item.sourceId() && page_.runtime().services.sources) {
        try {
            // The source's playback route: its URL with the headers its requests need.
            QCoro::Task<PlaybackHandle> routing =
                handleFromAdapter(*item.sourceId(), item.path().value_or(url), item.title());
            const PlaybackHandle handle = co_await std::move(routing);
            const bool isLocal = handle.url.startsWith(QLatin1String("file://"));
            std::optional<TextMap> headers;
            if (!isLocal && !handle.headers.isEmpty())
                headers = handle.headers;
            co_return PlaybackUrl{isLocal, handle.url, headers, handle};
        } catch (...) {
            if (strict)
                throw;
            debugConsole(QStringLiteral("Error getting playback URL: ") +
                         describeException(std::current_exception()));
        }
    }
    co_return PlaybackUrl{false, url, std::nullopt, std::nullopt};
}

QCoro::Task<PlaybackHandle> PlayerPageOpen::handleFromAdapter(QString sourceId, QString path,
                                                              QString title) {
    SourceManager* sources = page_.runtime().services.sources;
    if (!sources)
        throw std::runtime_error("no source manager");
    QCoro::Task<std::shared_ptr<SourceAdapter>> adapting = sources->getAdapter(sourceId);
    const std::shared_ptr<SourceAdapter> adapter = co_await std::move(adapting);
    auto* streamable = dynamic_cast<Streamable*>(adapter.get());
    if (!streamable)
        throw std::runtime_error("the source cannot play items");
    MediaItem media;
    media.sourceId = sourceId;
    media.path = path;
    media.id = path.section(QLatin1Char('/'), -1);
    media.title = title;
    media.kind = MediaKind::movie;
    // The adapter is held across the wait: the source manager may drop it meanwhile.
    QCoro::Task<PlaybackHandle> asking = streamable->getPlaybackHandle(media);
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<PlaybackHandle>> PlayerPageOpen::resolvePlaybackHandle(QString sourceId,
                                                                                 QString path) {
    if (!page_.runtime().services.sources)
        co_return std::nullopt;
    const QString title = page_.fields().currentItem ? page_.fields().currentItem->title() : QString();
    try {
        QCoro::Task<PlaybackHandle> routing = handleFromAdapter(sourceId, path, title);
        co_return co_await std::move(routing);
    } catch (...) {
        fileLog().warning(kSubtitleTag, QStringLiteral("Failed to resolve PlaybackHandle: ") +
                                            describeException(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<OpenFailureKind> PlayerPageOpen::classifyResolveFailure(std::optional<QString> sourceId) {
    SourceManager* sources = page_.runtime().services.sources;
    if (!sourceId || !sources)
        co_return OpenFailureKind::sourceError;
    try {
        QCoro::Task<std::optional<MediaSource>> looking = sources->getSource(*sourceId);
        const std::optional<MediaSource> source = co_await std::move(looking);
        co_return source ? OpenFailureKind::sourceError : OpenFailureKind::sourceMissing;
    } catch (...) {
        bestEffort(FailureLevel::debug, kPlayerPageOpenTag,
                   QStringLiteral("Looking up the failed source"));
    }
    co_return OpenFailureKind::sourceError;
}

QCoro::Task<std::optional<CredentialStatus>>
PlayerPageOpen::credentialProblemAfterFailure(std::optional<QString> sourceId) {
    SourceManager* sources = page_.runtime().services.sources;
    if (!sourceId || !sources)
        co_return std::nullopt;
    try {
        co_return co_await sources->credentialProblemOf(*sourceId, true);
    } catch (...) {
        bestEffort(FailureLevel::debug, kPlayerPageOpenTag,
                   QStringLiteral("Reading the credential problem"));
    }
    co_return std::nullopt;
}

QCoro::Task<> PlayerPageOpen::runOpenAttempt() {
    QPointer<PlayerPageController> alive(&page_);
    PlayerPageFields& f = page_.mutableFields();
    PlayerPageRuntime& rt = page_.runtime();
    const int n = ++f.openAttempt;
    const SharedFuture<std::optional<SourceType>> sourceType = resolveSourceType();
    rt.openResult->begin(sourceType);
    f.openedUrl.reset();
    PlayerSession* session = rt.session();
    const microseconds startedAt = Clock::instance().monotonic();
    f.openInFlight = true;
    f.resumeSettled = false;
    f.playbackObserved = false;
    rt.progress->resetProgressTracking();
    ++f.resumeGeneration;
    ++f.subtitleChoiceGeneration;
    ++f.audioChoiceGeneration;
    rt.recovery->cancelTimers();
    f.openPhase = PlayerOpenPhase::resolving;
    f.openFailure.reset();
    f.unsupportedVideo.reset();
    clearCertificateFailure();
    f.recoveryPhase = RecoveryPhase::none;
    f.probing = false;
    f.retryAt.reset();
    page_.rebuild();
    fileLog().info(kPlayerPageOpenTag, QStringLiteral("Open attempt %1 started").arg(n));

    // Ends the attempt: the in-flight flag belongs to the newest attempt only.
    const auto finish = [alive, n] {
        if (alive && alive->fields().openAttempt == n)
            alive->mutableFields().openInFlight = false;
    };
    const PlayerMediaItem item = *f.currentItem;
    const std::optional<QString> sourceId = item.sourceId();

    PlaybackUrl resolved;
    std::exception_ptr resolveError;
    try {
        resolved = co_await getPlaybackUrl(item, true);
    } catch (...) {
        resolveError = std::current_exception();
    }
    if (!alive || isStale(n))
        co_return finish();
    if (resolveError) {
        std::optional<OpenFailureKind> kind = openFailureKindForResolveError(resolveError);
        std::optional<CredentialStatus> status;
        if (const auto failure = credentialFailureOf(resolveError, sourceId.value_or(QString())))
            status = failure->status();
        if (!kind) {
            status = co_await credentialProblemAfterFailure(sourceId);
            if (!alive || isStale(n))
                co_return finish();
            if (status) {
                kind = OpenFailureKind::credentialsUnavailable;
            } else {
                kind = co_await classifyResolveFailure(sourceId);
                if (!alive || isStale(n))
                    co_return finish();
            }
        }
        if (*kind == OpenFailureKind::credentialsUnavailable)
            co_await failOpenForCredentials(n, status.value_or(CredentialStatus::needsReentry),
                                            describeException(resolveError));
        else
            failOpen(n, *kind, describeException(resolveError));
        co_return finish();
    }

    const PlaybackTlsPolicy policy = co_await tlsPolicyFor(item);
    if (!alive || isStale(n))
        co_return finish();

    // The route's own handle wins over the item's: its headers belong to the URL it gave.
    std::optional<PlaybackHandle> handle =
        resolved.isLocal ? std::nullopt : (resolved.handle ? resolved.handle : item.playbackHandle());
    const auto previous = PlaybackSession::fromHandle(f.playbackHandle ? &*f.playbackHandle : nullptr);
    const auto next = PlaybackSession::fromHandle(handle ? &*handle : nullptr);
    if (previous && (!next || next->playSessionId != previous->playSessionId) && item.sourceId() &&
        item.path())
        rt.progress->reportPlaybackStop(std::nullopt, std::nullopt);
    f.playbackHandle = handle;
    f.loopbackUrl = isLoopbackUrl(resolved.url);
    f.stopReported = false;
    f.playingLocalFile = resolved.isLocal;
    page_.rebuild();
    fileLog().info(
        kPlayerPageOpenTag,
        QStringLiteral("Opening media (local: %1, handle=%2)")
            .arg(resolved.isLocal ? QStringLiteral("true") : QStringLiteral("false"),
                 item.playbackHandle() ? QStringLiteral("true") : QStringLiteral("false")));
    f.openedUrl = resolved.url;
    rt.openResult->openingPlayer();

    PlayerOpenOutcome outcome = PlayerOpenOutcome::failed;
    try {
        outcome = co_await session->open(resolved.url, f.lease, item.title(), policy,
                                         resolved.headers);
    } catch (...) {
        if (alive && !isStale(n))
            failOpen(n, OpenFailureKind::playerFailed, describeException(std::current_exception()));
        co_return finish();
    }
    if (!alive || isStale(n))
        co_return finish();
    if (outcome == PlayerOpenOutcome::superseded) {
        if (session->holds(f.lease) && f.openPhase != PlayerOpenPhase::failed)
            failOpen(n, OpenFailureKind::playerFailed);
        co_return finish();
    }
    if (outcome == PlayerOpenOutcome::failed) {
        const PlayerState state = session->state();
        f.unsupportedVideo = state.unsupportedVideoCodec;
        std::optional<CredentialStatus> status;
        if ((!state.unsupportedVideoCodec ||
             state.unsupportedVideoCodec->kind == UnsupportedVideoKind::unrecognizedFormat) &&
            !resolved.isLocal && !f.tlsFailure) {
            status = co_await credentialProblemAfterFailure(sourceId);
            if (!alive || isStale(n))
                co_return finish();
        }
        const OpenFailureKind kind = openFailureKindForFailedOpen(status, f.unsupportedVideo);
        if (kind == OpenFailureKind::credentialsUnavailable)
            co_await failOpenForCredentials(n, *status, state.error);
        else
            failOpen(n, kind, state.error);
        co_return finish();
    }
    if (f.openPhase == PlayerOpenPhase::failed)
        co_return finish();
    fileLog().info(
        kPlayerPageOpenTag,
        QStringLiteral("Open attempt %1 opened (%2ms)")
            .arg(n)
            .arg(duration_cast<milliseconds>(Clock::instance().monotonic() - startedAt).count()));
    // The same item opened anew keeps the viewer's subtitle pick.
    if (n > 1 && rt.services.subtitleChoice)
        rt.services.subtitleChoice->markStreamReopened();
    f.openPhase = PlayerOpenPhase::starting;
    page_.rebuild();
    checkStarted();
    adoptPlayMethod(f.playbackHandle);
    const AppSettings settings = rt.services.settings ? rt.services.settings() : AppSettings{};
    if (settings.defaultPlaybackSpeed != 1.0) {
        QCoro::Task<> speeding = session->setPlaybackSpeed(settings.defaultPlaybackSpeed);
        co_await std::move(speeding);
        if (!alive || isStale(n) || f.openPhase == PlayerOpenPhase::failed)
            co_return finish();
    }
    const SharedFuture<void>::Promise resumeDecided;
    spawn(rt.progress->reportPlaybackStart(resumeDecided.future()), QStringLiteral("PlayerPage"));
    spawn(rt.startTracking(sourceType), QStringLiteral("PlayerPage"));
    spawn(rt.resumeFromSavedPosition(resumeDecided), QStringLiteral("PlayerPage"));
    spawn(rt.subtitle->applySmartSubtitle(), QStringLiteral("PlayerPage"));
    spawn(applySmartAudioTrack(), QStringLiteral("PlayerPage"));
    finish();
}

void PlayerPageOpen::failOpen(int attempt, OpenFailureKind kind, std::optional<QString> detail) {
    PlayerPageFields& f = page_.mutableFields();
    if (f.closing || attempt != f.openAttempt ||
        (f.openPhase == PlayerOpenPhase::failed &&
         f.openFailure == OpenFailureKind::certificateRejected))
        return;
    fileLog().warning(kPlayerPageOpenTag, QStringLiteral("Initial open failed: %1 %2")
                                              .arg(toString(kind), detail.value_or(QString())));
    const std::optional<QString> trackerDetail =
        kind == OpenFailureKind::videoUndecodableSilent && f.videoUndecodable
            ? std::optional(f.videoUndecodable->codec)
            : std::nullopt;
    page_.runtime().openResult->failed(kind, trackerDetail, f.unsupportedVideo);
    page_.runtime().recovery->cancelTimers();
    if (PlayerSession* session = page_.runtime().session(); session && f.lease)
        spawn(session->stop(f.lease), QStringLiteral("PlayerPage"));
    f.openPhase = PlayerOpenPhase::failed;
    f.openFailure = kind;
    f.recoveryPhase = RecoveryPhase::none;
    f.probing = false;
    f.retryAt.reset();
    page_.rebuild();
}

QCoro::Task<> PlayerPageOpen::failOpenForCredentials(int attempt, CredentialStatus status,
                                                     std::optional<QString> detail) {
    QPointer<PlayerPageController> alive(&page_);
    std::optional<SourceType> type;
    try {
        type = co_await resolveSourceType();
    } catch (...) {
        bestEffort(FailureLevel::debug, kPlayerPageOpenTag,
                   QStringLiteral("Resolving the source type"));
    }
    if (!alive || isStale(attempt))
        co_return;
    page_.mutableFields().credentialStatus = status;
    page_.mutableFields().credentialSourceIsMediaServer =
        type && sourceTypeCategory(*type) == SourceCategory::mediaServer;
    failOpen(attempt, OpenFailureKind::credentialsUnavailable, std::move(detail));
}

bool PlayerPageOpen::showUnsupportedVideoIfRefused() {
    PlayerSession* session = page_.runtime().session();
    if (!session || !session->state().unsupportedVideoCodec)
        return false;
    showUnsupportedVideo(*session->state().unsupportedVideoCodec);
    return true;
}

void PlayerPageOpen::showUnsupportedVideo(const UnsupportedVideo& verdict) {
    PlayerPageFields& f = page_.mutableFields();
    const bool unrecognized = verdict.kind == UnsupportedVideoKind::unrecognizedFormat;
    const OpenFailureKind matching =
        unrecognized ? OpenFailureKind::unrecognizedFormat : OpenFailureKind::unsupportedVideoCodec;
    if (f.openPhase == PlayerOpenPhase::failed && f.openFailure == matching)
        return;
    const std::pair<int, QString> shownFor{f.openAttempt, f.openedUrl.value_or(QString())};
    if (unrecognized && f.unrecognizedShownFor == shownFor)
        return;
    f.unsupportedVideo = verdict;
    emit page_.snackBarHidden();
    if (unrecognized) {
        f.unrecognizedShownFor = shownFor;
        spawn(showUnrecognizedFormat(verdict), QStringLiteral("PlayerPage"));
    } else {
        failOpen(f.openAttempt, OpenFailureKind::unsupportedVideoCodec,
                 QStringLiteral("unsupported video (%1)").arg(verdict.toString()));
    }
}

QCoro::Task<> PlayerPageOpen::showUnrecognizedFormat(UnsupportedVideo verdict) {
    QPointer<PlayerPageController> alive(&page_);
    const int n = page_.fields().openAttempt;
    std::optional<CredentialStatus> status;
    if (verdict.kind == UnsupportedVideoKind::unrecognizedFormat &&
        !page_.fields().playingLocalFile && !page_.fields().tlsFailure) {
        QCoro::Task<std::optional<CredentialStatus>> asking =
            credentialProblemAfterFailure(page_.fields().currentItem->sourceId());
        status = co_await std::move(asking);
        if (!alive || isStale(n))
            co_return;
    }
    const OpenFailureKind kind = openFailureKindForFailedOpen(status, verdict);
    if (kind == OpenFailureKind::credentialsUnavailable) {
        QCoro::Task<> failing =
            failOpenForCredentials(n, *status, QStringLiteral("unrecognized format"));
        co_await std::move(failing);
    } else
        failOpen(n, kind, QStringLiteral("unsupported video (%1)").arg(verdict.toString()));
}

void PlayerPageOpen::onFileEnded(const FileEndError& error) {
    PlayerPageFields& f = page_.mutableFields();
    PlayerSession* session = page_.runtime().session();
    if (f.closing || !session)
        return;
    const VideoRouteChangeAction action =
        videoRouteChangeAction(session->state().currentMediaUrl.value_or(QString()),
                               session->holds(f.lease), f.openedUrl, f.switchingItem);
    fileLog().info(kPlayerPageOpenTag,
                   QStringLiteral("%1 → %2").arg(error.toString(), toWire(action)));
    if (action == VideoRouteChangeAction::apply)
        applyFileEnd(error);
    else if (action == VideoRouteChangeAction::defer)
        f.deferredFileEnd = error;
}

void PlayerPageOpen::applyFileEnd(const FileEndError& error) {
    PlayerPageFields& f = page_.mutableFields();
    if (f.openPhase == PlayerOpenPhase::failed) {
        if (f.openFailure == OpenFailureKind::videoUndecodableSilent && error.picture &&
            error.picture != f.videoUndecodable) {
            f.videoUndecodable = error.picture;
            page_.rebuild();
        }
        return;
    }
    const FileEndResponse response =
        fileEndResponse(error, f.tlsFailure != nullptr, f.playingLocalFile, f.playbackObserved);
    fileLog().info(kPlayerPageOpenTag, QStringLiteral("file ended with an error: %1 → %2")
                                           .arg(error.toString(), toString(response)));
    if (const auto* card = std::get_if<FileEndCard>(&response)) {
        f.videoUndecodable = error.picture;
        emit page_.snackBarHidden();
        failOpen(f.openAttempt, card->kind, error.toString());
    } else if (std::holds_alternative<FileEndUnrecognizedFormat>(response)) {
        showUnsupportedVideo(UnsupportedVideo{QString(), UnsupportedVideoKind::unrecognizedFormat});
    } else if (std::holds_alternative<FileEndAskCredentials>(response)) {
        spawn(credentialsAfterFileEnd(error), QStringLiteral("PlayerPage"));
    }
}

QCoro::Task<> PlayerPageOpen::credentialsAfterFileEnd(FileEndError error) {
    QPointer<PlayerPageController> alive(&page_);
    const int n = page_.fields().openAttempt;
    QCoro::Task<std::optional<CredentialStatus>> asking =
        credentialProblemAfterFailure(page_.fields().currentItem->sourceId());
    const std::optional<CredentialStatus> status = co_await std::move(asking);
    if (!alive || isStale(n) || page_.fields().openPhase == PlayerOpenPhase::failed ||
        page_.fields().tlsFailure)
        co_return;
    if (!isCredentialProblem(status)) {
        fileLog().info(kPlayerPageOpenTag,
                       QStringLiteral("file ended with an error, credentials fine: the "
                                      "recovery ladder's (%1)")
                           .arg(error.toString()));
        co_return;
    }
    QCoro::Task<> failing = failOpenForCredentials(n, *status, error.toString());
    co_await std::move(failing);
}

void PlayerPageOpen::clearCertificateFailure() {
    PlayerPageFields& f = page_.mutableFields();
    f.tlsFailure.reset();
    f.tlsProbe.reset();
    if (f.failureCause == FailureCause::certificateRejected) {
        f.failureCause = FailureCause::serverUnreachable;
        if (f.recoveryPhase == RecoveryPhase::failed)
            f.recoveryPhase = RecoveryPhase::none;
    }
}

void PlayerPageOpen::retryNow() {
    PlayerPageFields& f = page_.mutableFields();
    clearCertificateFailure();
    if (f.openPhase != PlayerOpenPhase::started) {
        retryOpen();
        return;
    }
    PlayerPageRecovery& recovery = *page_.runtime().recovery;
    recovery.cancelTimers();
    f.recoveryRounds = 0;
    f.recoveryAttempts = 0;
    recovery.resetPrematureEofTracking();
    f.recoveryPhase = RecoveryPhase::reconnecting;
    f.probing = false;
    f.retryAt.reset();
    page_.rebuild();
    spawn(recovery.recoverPlayback(), QStringLiteral("PlayerPage"));
}

void PlayerPageOpen::retryOpen() {
    if (page_.fields().closing)
        return;
    restartOpen();
    if (!page_.overlayOwnsFocus())
        emit page_.focusRestoreRequested();
}

void PlayerPageOpen::restartOpen() {
    PlayerPageFields& f = page_.mutableFields();
    if (f.closing)
        return;
    page_.runtime().recovery->cancelTimers();
    f.recoveryRounds = 0;
    f.recoveryAttempts = 0;
    f.recoveryGraceUntil.reset();
    page_.runtime().recovery->resetPrematureEofTracking();
    spawn(runOpenAttempt(), QStringLiteral("PlayerPage"));
}

QString PlayerPageOpen::handleStartupKey(int key) {
    const StartupOverlay overlay = page_.startupOverlay();
    if (overlayOwnsFocus(overlay))
        return QStringLiteral("ignored");
    const bool select = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select ||
                        key == Qt::Key_Space;
    if (overlay == StartupOverlay::recoveryWaiting && !page_.fields().probing && select) {
        retryNow();
        return QStringLiteral("handled");
    }
    // Playback keys are swallowed so they do not act on a player that is not ready.
    static const int playbackKeys[] = {Qt::Key_Space,       Qt::Key_K,          Qt::Key_J,
                                       Qt::Key_L,           Qt::Key_M,          Qt::Key_Left,
                                       Qt::Key_Right,       Qt::Key_MediaPlay,  Qt::Key_MediaPause,
                                       Qt::Key_MediaTogglePlayPause, Qt::Key_BracketLeft,
                                       Qt::Key_BracketRight};
    for (const int k : playbackKeys) {
        if (k == key)
            return QStringLiteral("handled");
    }
    return QStringLiteral("ignored");
}

void PlayerPageOpen::checkStarted() {
    PlayerPageFields& f = page_.mutableFields();
    PlayerSession* session = page_.runtime().session();
    if (f.openPhase != PlayerOpenPhase::starting || f.closing || !session)
        return;
    const PlayerState& state = session->state();
    if (!isPlaybackStartSignal(state.duration, state.isBuffering, session->lastPosition()))
        return;
    fileLog().info(kPlayerPageOpenTag, QStringLiteral("Initial open reached playback"));
    page_.runtime().openResult->started();
    f.openPhase = PlayerOpenPhase::started;
    page_.rebuild();
}

void PlayerPageOpen::onEnded(const PlaybackEndSignal&) {
    spawn(handleEnd({}, false), QStringLiteral("PlayerPage"));
}

void PlayerPageOpen::onInterrupted(const PlaybackEndSignal& signal) {
    spawn(handleEnd(signal, true), QStringLiteral("PlayerPage"));
}

QCoro::Task<> PlayerPageOpen::handleEnd(PlaybackEndSignal signal, bool interrupted) {
    QPointer<PlayerPageController> alive(&page_);
    PlayerPageFields& f = page_.mutableFields();
    PlayerPageRuntime& rt = page_.runtime();
    PlayerSession* session = rt.session();
    if (!session)
        co_return;
    if (interrupted) {
        if (f.switchingItem || f.recovering || f.openInFlight ||
            f.openPhase == PlayerOpenPhase::failed || f.closing || f.tlsFailure)
            co_return;
        if (f.interruptionPosition &&
            abs(signal.position - *f.interruptionPosition) <= microseconds(seconds(10)))
            ++f.interruptionCount;
        else
            f.interruptionCount = 1;
        f.interruptionPosition = signal.position;
        fileLog().warning(kPlayerPageOpenTag,
                          QStringLiteral("Stream interrupted at %1s of %2s (attempt %3/%4)")
                              .arg(duration_cast<seconds>(signal.position).count())
                              .arg(duration_cast<seconds>(signal.duration).count())
                              .arg(f.interruptionCount)
                              .arg(PlayerPageRecovery::kMaxAttempts));
        if (f.interruptionCount <= PlayerPageRecovery::kMaxAttempts) {
            f.recoveryAttempts = 0;
            co_await rt.recovery->recoverPlayback();
            co_return;
        }
        if (signal.progress() < 0.9) {
            rt.recovery->enterWaitingPhase();
            co_return;
        }
        fileLog().info(kPlayerPageOpenTag,
                       QStringLiteral("Premature EOF past 90% with recovery exhausted - "
                                      "treating as end of media"));
    }
    if (!alive || f.openPhase != PlayerOpenPhase::started || f.closing)
        co_return;
    PlayQueueManager* queue = rt.queue();
    if (!queue)
        co_return;
    const PlayQueueState queueState = queue->state();
    if (queueState.repeatMode == RepeatMode::one ||
        (queueState.repeatMode == RepeatMode::all && queueState.length() <= 1)) {
        if (!f.switchingItem) {
            QCoro::Task<> rewinding = session->seek(microseconds(0));
            co_await std::move(rewinding);
            if (alive)
                co_await session->play(PlaybackCause::system);
        }
        co_return;
    }
    if (queueState.repeatMode == RepeatMode::all) {
        std::optional<PlayerMediaItem> next =
            queueState.hasNext() ? queue->next() : (f.switchingItem ? std::nullopt : queue->goToIndex(0));
        if (next) {
            QCoro::Task<> switching = switchToItem(*next, QStringLiteral("repeat"));
            co_await std::move(switching);
        }
        co_return;
    }
    if (queueState.autoContinue && queueState.hasNext())
        co_await playNextAuto();
}

QCoro::Task<> PlayerPageOpen::playNextAuto() {
    PlayQueueManager* queue = page_.runtime().queue();
    const PlayerPageFields& f = page_.fields();
    if (!queue || !canNavigateQueue())
        co_return;
    const std::optional<PlayQueueManager::Advance> advance = queue->autoAdvance();
    if (!advance)
        co_return;
    page_.mutableFields().switchingToTitle = advance->item.title();
    page_.rebuild();
    if (advance->skipped > 0)
        emit page_.snackBarRequested(qtTrId("player.skippedWatchedEpisodes", advance->skipped));
    QCoro::Task<> switching = switchToItem(advance->item, QStringLiteral("auto"), false);
    co_await std::move(switching);
}

void PlayerPageOpen::handleAutoSkip() {
    PlayerPageRuntime& rt = page_.runtime();
    SkipController* skips = rt.services.skips;
    PlayerSession* session = rt.session();
    if (!skips || !session)
        return;
    const AppSettings settings = rt.services.settings ? rt.services.settings() : AppSettings{};
    const SkipState skip = skips->state();
    if (settings.autoSkipIntro && skip.showSkipIntro && skip.introEnd) {
        spawn(session->seek(*skip.introEnd), QStringLiteral("PlayerPage"));
        skips->markIntroSkipped();
    }
    PlayQueueManager* queue = rt.queue();
    if (!settings.autoSkipCredits || !skip.showSkipCredits || !queue)
        return;
    const PlayQueueState state = queue->state();
    if (state.repeatMode == RepeatMode::one || !state.hasNext())
        return;
    if (state.repeatMode == RepeatMode::all)
        spawn(playNext(), QStringLiteral("PlayerPage"));
    else
        spawn(playNextAuto(), QStringLiteral("PlayerPage"));
}

QCoro::Task<> PlayerPageOpen::applySmartAudioTrack() {
    QPointer<PlayerPageController> alive(&page_);
    const int n = ++page_.mutableFields().audioChoiceGeneration;
    const auto current = [alive, n] {
        return alive && !alive->closing() && alive->fields().audioChoiceGeneration == n;
    };
    PlayerSession* session = page_.runtime().session();
    if (!session)
        co_return;
    const auto listed = [session] {
        for (const velune::AudioTrack& track : session->audioTracks()) {
            if (!isPseudoTrackId(track.id))
                return true;
        }
        return false;
    };
    for (int waits = 0; !listed() && waits < 10; ++waits) {
        QCoro::Task<> waiting = delay(milliseconds(200), page_.runtime().services.timers);
        co_await std::move(waiting);
        if (!current())
            co_return;
    }
    co_await session->decoderKnowledgeLoaded();
    if (!current())
        co_return;
    const QString language = LocaleSettings::instance().currentLocale() == AppLocale::zh
                                 ? QStringLiteral("zh")
                                 : QStringLiteral("en");
    const std::optional<AudioTrackPick> pick =
        selectBestAudioTrack(session->audioTracks(), session->decoderCapability(), language);
    if (!pick || !pick->differsFromDefault || !current())
        co_return;
    debugConsole(QStringLiteral("[AudioTrack] Auto-picking %1 (%2) — reason=%3")
                     .arg(pick->track.codec.value_or(QString()),
                          pick->track.language.value_or(QString()), pick->reason));
    co_await session->setAudioTrack(pick->track);
}

void PlayerPageOpen::applyMarkersFromHandle(const PlaybackHandle& handle) {
    SkipController* skips = page_.runtime().services.skips;
    if (!skips || handle.markers.empty())
        return;
    std::optional<microseconds> introStart;
    std::optional<microseconds> introEnd;
    std::optional<microseconds> creditsStart;
    for (const MediaMarker& marker : handle.markers) {
        if (marker.kind == MediaMarkerKind::introStart)
            introStart = marker.position;
        else if (marker.kind == MediaMarkerKind::introEnd)
            introEnd = marker.position;
        else if (marker.kind == MediaMarkerKind::creditsStart)
            creditsStart = marker.position;
    }
    if (introStart || introEnd || creditsStart)
        skips->setMarkers(introStart, introEnd, creditsStart);
}

void PlayerPageOpen::onTlsFailure(std::shared_ptr<PlaybackTlsFailure> failure) {
    PlayerPageFields& f = page_.mutableFields();
    PlayerSession* session = page_.runtime().session();
    if (f.closing || !failure || failure == f.tlsFailure || !session || !session->holds(f.lease))
        return;
    const QString phase = failure->afterStart() ? QStringLiteral("midstream") : QStringLiteral("open");
    const auto sourceId = f.currentItem->sourceId();
    std::optional<SourceType> type;
    if (sourceId) {
        const auto cached = f.tlsPolicyCache.constFind(*sourceId);
        if (cached != f.tlsPolicyCache.cend())
            type = cached->second;
    }
    const QString typeName = type ? toWire(*type) : QStringLiteral("unknown");
    fileLog().warning(kPlayerPageOpenTag,
                      QStringLiteral("Server certificate rejected (%1, %2); playback stopped")
                          .arg(phase, typeName));
    f.tlsFailure = failure;
    f.tlsProbe = failure->diagnosis();
    QPointer<PlayerPageController> alive(&page_);
    spawn(
        [alive, failure, phase, typeName]() -> QCoro::Task<> {
            const TlsProbeResult diagnosis = co_await failure->diagnosisFuture();
            co_await SecurityAnalytics::reportTlsCertRejected(diagnosis, phase, typeName);
            if (alive && alive->fields().tlsFailure == failure) {
                alive->mutableFields().tlsProbe = diagnosis;
                alive->rebuild();
            }
        },
        QStringLiteral("PlayerPage"));
    if (f.openPhase == PlayerOpenPhase::started)
        page_.runtime().recovery->enterCertificateRejectedPhase();
    else
        failOpen(f.openAttempt, OpenFailureKind::certificateRejected,
                 QStringLiteral("server certificate rejected"));
}

void PlayerPageOpen::onVideoRouteChanged(const VideoRouteChange& change) {
    PlayerPageFields& f = page_.mutableFields();
    PlayerSession* session = page_.runtime().session();
    if (f.closing || !session)
        return;
    const VideoRouteChangeAction action =
        videoRouteChangeAction(change.url, session->holds(f.lease), f.openedUrl, f.switchingItem);
    fileLog().info(kPlayerPageOpenTag,
                   QStringLiteral("%1 → %2").arg(change.toString(), toWire(action)));
    if (action == VideoRouteChangeAction::apply) {
        applyVideoRouteChange(change);
    } else if (action == VideoRouteChangeAction::defer) {
        f.deferredRouteChange = change;
    }
}

bool PlayerPageOpen::canNavigateQueue() const {
    const PlayerPageFields& f = page_.fields();
    return !f.switchingItem && f.openPhase == PlayerOpenPhase::started && !f.closing;
}

QCoro::Task<> PlayerPageOpen::playNext(bool byViewer) {
    PlayQueueManager* queue = page_.runtime().queue();
    if (!queue || !canNavigateQueue())
        co_return;
    const std::optional<PlayerMediaItem> next = queue->next();
    if (!next)
        co_return;
    page_.mutableFields().switchingToTitle = next->title();
    page_.rebuild();
    QCoro::Task<> switching = switchToItem(*next, QStringLiteral("next"), byViewer);
    co_await std::move(switching);
}

QCoro::Task<> PlayerPageOpen::playPrevious() {
    PlayQueueManager* queue = page_.runtime().queue();
    if (!queue || !canNavigateQueue())
        co_return;
    const std::optional<PlayerMediaItem> previous = queue->previous();
    if (!previous)
        co_return;
    page_.mutableFields().switchingToTitle = previous->title();
    page_.rebuild();
    QCoro::Task<> switching = switchToItem(*previous, QStringLiteral("previous"));
    co_await std::move(switching);
}

QCoro::Task<> PlayerPageOpen::playAtIndex(int index) {
    PlayQueueManager* queue = page_.runtime().queue();
    if (!queue || !canNavigateQueue())
        co_return;
    const std::optional<PlayerMediaItem> item = queue->goToIndex(index);
    if (!item)
        co_return;
    QCoro::Task<> switching = switchToItem(*item, QStringLiteral("index"));
    co_await std::move(switching);
}

void PlayerPageOpen::applyVideoRouteChange(const VideoRouteChange& change) {
    if (const auto unsupported = change.verdict.unsupported)
        showUnsupportedVideo(*unsupported);
}

QCoro::Task<> PlayerPageOpen::switchToItem(PlayerMediaItem item, QString reason, bool byViewer) {
    QPointer<PlayerPageController> alive(&page_);
    PlayerPageFields& f = page_.mutableFields();
    PlayerPageRuntime& rt = page_.runtime();
    // The session adapter may die with the page before the switch ends.
    QPointer<PlayerSession> session(rt.session());
    if (f.closing || f.switchingItem || f.openPhase != PlayerOpenPhase::started || !session)
        co_return;
    fileLog().info(kPlayerPageOpenTag,
                   QStringLiteral("Switching item (%1%2)")
                       .arg(reason, byViewer ? QString() : QStringLiteral(", automatic")));
    f.switchingItem = true;
    rt.openResult->flush();
    const qint64 token = session->beginMediaSwitch(byViewer);
    f.openedUrl.reset();
    f.deferredRouteChange.reset();
    f.deferredFileEnd.reset();
    emit page_.switchStarted();
    page_.rebuild();
    std::exception_ptr failure;
    try {
        QCoro::Task<> switching = switchSteps(std::move(item));
        co_await std::move(switching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (session)
        session->endMediaSwitch(token);
    if (alive) {
        f.switchingItem = false;
        f.switchingToTitle.reset();
        page_.rebuild();
        const std::optional<VideoRouteChange> route = std::exchange(f.deferredRouteChange, std::nullopt);
        if (route && !f.closing && route->url == f.openedUrl)
            applyVideoRouteChange(*route);
        const std::optional<FileEndError> fileEnd = std::exchange(f.deferredFileEnd, std::nullopt);
        if (fileEnd && !f.closing && session && session->state().fileEndError == *fileEnd)
            applyFileEnd(*fileEnd);
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> PlayerPageOpen::switchSteps(PlayerMediaItem item) {
    QPointer<PlayerPageController> alive(&page_);
    PlayerPageFields& f = page_.mutableFields();
    PlayerPageRuntime& rt = page_.runtime();
    PlayerSession* session = rt.session();
    const auto live = [alive] { return alive && !alive->closing(); };

    // The item being left: a thumbnail when it has none, its progress and its server session.
    rt.captureIfNoThumbnail();
    spawn(rt.progress->savePlaybackProgress(), QStringLiteral("PlayerPage"));
    if (f.currentItem && f.currentItem->sourceId() && f.currentItem->path()) {
        const bool held = session->holds(f.lease);
        rt.progress->reportPlaybackStop(held ? std::optional(session->state().position) : std::nullopt,
                                        held ? std::optional(session->state().duration) : std::nullopt);
    }
    rt.endTracking(QStringLiteral("switched"));
    rt.recovery->cancelTimers();

    QCoro::Task<PlaybackUrl> resolving = getPlaybackUrl(item, false);
    const PlaybackUrl resolved = co_await std::move(resolving);
    if (!live())
        co_return;
    f.currentItem = item.withUrl(resolved.url);
    f.playingLocalFile = resolved.isLocal;
    f.resumeSettled = false;
    f.playbackObserved = false;
    rt.progress->resetProgressTracking();
    ++f.resumeGeneration;
    // The old item's choices in flight must not touch the new file.
    ++f.subtitleChoiceGeneration;
    ++f.audioChoiceGeneration;
    page_.rebuild();
    page_.syncAudioSession();
    PlayerSubtitleChoice* choice = rt.services.subtitleChoice;
    if (choice)
        choice->reset();
    rt.subtitle->retireStreamingSidecars();
    if (rt.services.skips)
        rt.services.skips->clearMarkers();
    if (choice)
        choice->attachPlayer();

    QCoro::Task<PlaybackTlsPolicy> deciding = tlsPolicyFor(item);
    const PlaybackTlsPolicy policy = co_await std::move(deciding);
    if (!live())
        co_return;
    clearCertificateFailure();
    f.openedUrl = resolved.url;
    page_.rebuild();

    // The switch passes the route's headers, so a source with a login plays after a switch.
    QCoro::Task<PlayerOpenOutcome> opening =
        session->open(resolved.url, f.lease, item.title(), policy, resolved.headers);
    const PlayerOpenOutcome outcome = co_await std::move(opening);
    if (!live())
        co_return;
    if (outcome == PlayerOpenOutcome::superseded && !session->holds(f.lease))
        co_return;
    if (outcome == PlayerOpenOutcome::failed && showUnsupportedVideoIfRefused())
        co_return;

    // A queue item plays without a server session handle.
    f.playbackHandle.reset();
    f.playMethod.reset();
    rt.recovery->resetPrematureEofTracking();
    rt.recovery->clearRecoveryPhase();
    f.loopbackUrl = isLoopbackUrl(resolved.url);
    f.stopReported = false;
    spawn(rt.startTracking(resolveSourceType()), QStringLiteral("PlayerPage"));

    // A speed boost in force is not carried over: the speed before it is.
    double speed = session->state().playbackSpeed;
    if (f.boostRestoreSpeed)
        speed = *std::exchange(f.boostRestoreSpeed, std::nullopt);
    if (speed != 1.0) {
        QCoro::Task<> speeding = session->setPlaybackSpeed(speed);
        co_await std::move(speeding);
        if (!live())
            co_return;
    }
    spawn(rt.resumeFromSavedPosition(), QStringLiteral("PlayerPage"));
    spawn(rt.subtitle->applySmartSubtitle(), QStringLiteral("PlayerPage"));
    spawn(applySmartAudioTrack(), QStringLiteral("PlayerPage"));
}

} // namespace kestro

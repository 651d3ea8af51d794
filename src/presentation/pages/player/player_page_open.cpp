#include "presentation/pages/player/player_page_open.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "core/logging/debug_console.h"
#include "core/localization/locale_settings.h"
#include "core/logging/file_log_service.h"
#include "domain/capabilities/streamable.h"
#include "domain/diagnostics/security_analytics.h"
#include "domain/media/media_item.h"
#include "domain/media/sidecar_matching.h"
#include "domain/player/audio_track_selector.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_tracks.h"
#include "domain/sources/credentials_unavailable_exception.h"
#include "domain/sources/source_manager.h"
#include "presentation/pages/player/playback_open_result_tracker.h"
#include "presentation/pages/player/player_page_controller.h"
#include "presentation/pages/player/player_page_progress.h"
#include "presentation/pages/player/player_page_recovery.h"
#include "presentation/pages/player/player_page_runtime.h"
#include "toolkit/async/delay.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"
#include "toolkit/clock.h"

namespace kestro {

using namespace std::chrono;

namespace {

const QString kTag = QStringLiteral("Player");
const QString kSubtitleTag = QStringLiteral("Subtitle");

FileLogService& logs() { return FileLogService::instance(); }

bool isCredentialProblem(std::optional<CredentialStatus> status) {
    return status == CredentialStatus::unavailable || status == CredentialStatus::needsReentry ||
           status == CredentialStatus::rejectedByServer;
}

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
    ++f.audioChoiceGeneration;
}

SharedFuture<std::optional<SourceType>> PlayerPageOpen::resolveSourceType() {
    const std::optional<QString> sourceId = page_.fields().currentItem->sourceId();
    SourceManager* sources = page_.runtime().services.sources;
    if (!sourceId || !sources)
        return SharedFuture<std::optional<SourceType>>::ready(std::optional<SourceType>());
    auto lookup = [](SourceManager* sources, QString id) -> QCoro::Task<std::optional<SourceType>> {
        try {
            const std::optional<MediaSource> source = co_await sources->getSource(id);
            if (source)
                co_return source->type;
        } catch (...) {
        }
        co_return std::nullopt;
    };
    return SharedFuture<std::optional<SourceType>>::fromTask(lookup(sources, *sourceId));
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
        const std::optional<MediaSource> source = co_await sources->getSource(*sourceId);
        const PlaybackTlsPolicy policy = playbackTlsPolicyFor(source);
        if (alive && source)
            page_.mutableFields().tlsPolicyCache.insert(*sourceId, {policy, source->type});
        co_return policy;
    } catch (...) {
        logs().warning(kTag, QStringLiteral("TLS: source lookup failed (%1); verifying this open")
                                 .arg(currentExceptionTypeName()));
    }
    co_return PlaybackTlsPolicy::verify;
}

QCoro::Task<PlaybackUrl> PlayerPageOpen::getPlaybackUrl(PlayerMediaItem item, bool strict) {
    // No download manager on this build: a finished local copy never exists.
    const QString& url = item.url();
    if (url.startsWith(QLatin1String("file://")))
        co_return PlaybackUrl{true, url, std::nullopt, std::nullopt};
    if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"))) {
        std::optional<TextMap> headers;
        if (item.playbackHandle() && !item.playbackHandle()->headers.isEmpty())
            headers = item.playbackHandle()->headers;
        co_return PlaybackUrl{false, url, headers, std::nullopt};
    }
    SourceManager* sources = page_.runtime().services.sources;
    if (item.sourceId() && sources) {
        try {
            // The source's playback route: its URL with the headers its requests need.
            const std::shared_ptr<SourceAdapter> adapter = co_await sources->getAdapter(*item.sourceId());
            auto* streamable = dynamic_cast<Streamable*>(adapter.get());
            if (!streamable)
                throw std::runtime_error("the source cannot play items");
            MediaItem media;
            media.sourceId = *item.sourceId();
            media.path = item.path().value_or(url);
            media.id = media.path->section(QLatin1Char('/'), -1);
            media.title = item.title();
            media.kind = MediaKind::movie;
            const PlaybackHandle handle = co_await streamable->getPlaybackHandle(media);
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

QCoro::Task<OpenFailureKind> PlayerPageOpen::classifyResolveFailure(std::optional<QString> sourceId) {
    SourceManager* sources = page_.runtime().services.sources;
    if (!sourceId || !sources)
        co_return OpenFailureKind::sourceError;
    try {
        const std::optional<MediaSource> source = co_await sources->getSource(*sourceId);
        co_return source ? OpenFailureKind::sourceError : OpenFailureKind::sourceMissing;
    } catch (...) {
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
    logs().info(kTag, QStringLiteral("Open attempt %1 started").arg(n));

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
    logs().info(kTag, QStringLiteral("Opening media (local: %1, handle=%2)")
                          .arg(resolved.isLocal ? QStringLiteral("true") : QStringLiteral("false"),
                               item.playbackHandle() ? QStringLiteral("true")
                                                     : QStringLiteral("false")));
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
    logs().info(kTag, QStringLiteral("Open attempt %1 opened (%2ms)")
                          .arg(n)
                          .arg(duration_cast<milliseconds>(Clock::instance().monotonic() -
                                                           startedAt)
                                   .count()));
    f.openPhase = PlayerOpenPhase::starting;
    page_.rebuild();
    checkStarted();
    adoptPlayMethod(f.playbackHandle);
    if (!resolved.isLocal && f.playbackHandle)
        applyMarkersFromHandle(*f.playbackHandle);
    spawn(applySmartAudioTrack(), QStringLiteral("PlayerPage"));
    spawn(applySmartSubtitle(), QStringLiteral("PlayerPage"));
    spawn(rt.progress->reportPlaybackStart(), QStringLiteral("PlayerPage"));
    spawn(rt.resumeFromSavedPosition(), QStringLiteral("PlayerPage"));
    finish();
}

void PlayerPageOpen::failOpen(int attempt, OpenFailureKind kind, std::optional<QString> detail) {
    PlayerPageFields& f = page_.mutableFields();
    if (f.closing || attempt != f.openAttempt ||
        (f.openPhase == PlayerOpenPhase::failed &&
         f.openFailure == OpenFailureKind::certificateRejected))
        return;
    logs().warning(kTag, QStringLiteral("Initial open failed: %1 %2")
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
        status = co_await credentialProblemAfterFailure(page_.fields().currentItem->sourceId());
        if (!alive || isStale(n))
            co_return;
    }
    const OpenFailureKind kind = openFailureKindForFailedOpen(status, verdict);
    if (kind == OpenFailureKind::credentialsUnavailable)
        co_await failOpenForCredentials(n, *status, QStringLiteral("unrecognized format"));
    else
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
    logs().info(kTag, QStringLiteral("%1 → %2").arg(error.toString(), toWire(action)));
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
    logs().info(kTag, QStringLiteral("file ended with an error: %1 → %2")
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
    const std::optional<CredentialStatus> status =
        co_await credentialProblemAfterFailure(page_.fields().currentItem->sourceId());
    if (!alive || isStale(n) || page_.fields().openPhase == PlayerOpenPhase::failed ||
        page_.fields().tlsFailure)
        co_return;
    if (!isCredentialProblem(status)) {
        logs().info(kTag, QStringLiteral("file ended with an error, credentials fine: the "
                                         "recovery ladder's (%1)")
                              .arg(error.toString()));
        co_return;
    }
    co_await failOpenForCredentials(n, *status, error.toString());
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
    logs().info(kTag, QStringLiteral("Initial open reached playback"));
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
        logs().warning(kTag, QStringLiteral("Stream interrupted at %1s of %2s (attempt %3/%4)")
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
        logs().info(kTag, QStringLiteral("Premature EOF past 90% with recovery exhausted - "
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
            co_await session->seek(microseconds(0));
            if (alive)
                co_await session->play(PlaybackCause::system);
        }
        co_return;
    }
    if (queueState.repeatMode == RepeatMode::all) {
        std::optional<PlayerMediaItem> next =
            queueState.hasNext() ? queue->next() : (f.switchingItem ? std::nullopt : queue->goToIndex(0));
        if (next)
            co_await switchToItem(*next, QStringLiteral("repeat"));
        co_return;
    }
    if (queueState.autoContinue && queueState.hasNext())
        co_await playNextAuto();
}

QCoro::Task<> PlayerPageOpen::playNextAuto() {
    PlayQueueManager* queue = page_.runtime().queue();
    const PlayerPageFields& f = page_.fields();
    if (!queue || f.switchingItem || f.closing || f.openPhase != PlayerOpenPhase::started)
        co_return;
    const std::optional<PlayQueueManager::Advance> advance = queue->autoAdvance();
    if (!advance)
        co_return;
    page_.mutableFields().switchingToTitle = advance->item.title();
    page_.rebuild();
    if (advance->skipped > 0)
        emit page_.snackBarRequested(qtTrId("player.skippedWatchedEpisodes", advance->skipped));
    co_await switchToItem(advance->item, QStringLiteral("auto"));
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
        page_.playNext();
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
        co_await delay(milliseconds(200), page_.runtime().services.timers);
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
    logs().warning(kTag, QStringLiteral("Server certificate rejected (%1, %2); playback stopped")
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
    logs().info(kTag, QStringLiteral("%1 → %2").arg(change.toString(), toWire(action)));
    if (action == VideoRouteChangeAction::apply) {
        if (const auto unsupported = change.verdict.unsupported)
            showUnsupportedVideo(*unsupported);
    } else if (action == VideoRouteChangeAction::defer) {
        f.deferredRouteChange = change;
    }
}

QCoro::Task<> PlayerPageOpen::switchToItem(PlayerMediaItem item, QString reason) {
    QPointer<PlayerPageController> alive(&page_);
    PlayerPageFields& f = page_.mutableFields();
    PlayerPageRuntime& rt = page_.runtime();
    PlayerSession* session = rt.session();
    if (f.closing || f.switchingItem || f.openPhase != PlayerOpenPhase::started || !session)
        co_return;
    logs().info(kTag, QStringLiteral("Switching item (%1)").arg(reason));
    f.switchingItem = true;
    f.switchingToTitle = item.title();
    page_.rebuild();
    rt.captureIfNoThumbnail();
    spawn(rt.progress->savePlaybackProgress(), QStringLiteral("PlayerPage"));
    const bool held = session->holds(f.lease);
    rt.progress->reportPlaybackStop(held ? std::optional(session->state().position) : std::nullopt,
                                    held ? std::optional(session->state().duration) : std::nullopt);
    rt.openResult->flush();
    rt.endTracking(QStringLiteral("switched"));
    invalidatePendingWork();
    const int n = f.openAttempt;
    rt.recovery->cancelTimers();
    rt.recovery->clearRecoveryPhase();
    rt.recovery->resetPrematureEofTracking();
    clearCertificateFailure();
    f.resumeSettled = false;
    f.playbackObserved = false;
    rt.progress->resetProgressTracking();
    f.playbackHandle.reset();
    f.playMethod.reset();
    if (rt.services.skips)
        rt.services.skips->clearMarkers();
    f.currentItem = item;
    const PlaybackUrl resolved = co_await getPlaybackUrl(item, false);
    if (!alive || isStale(n)) {
        if (alive)
            f.switchingItem = false;
        co_return;
    }
    const PlaybackTlsPolicy policy = co_await tlsPolicyFor(item);
    if (!alive || isStale(n)) {
        if (alive)
            f.switchingItem = false;
        co_return;
    }
    f.currentItem = item.withUrl(resolved.url);
    f.openedUrl = resolved.url;
    f.playingLocalFile = resolved.isLocal;
    f.loopbackUrl = isLoopbackUrl(resolved.url);
    f.stopReported = false;
    // The switch passes the route's headers, so a source with a login plays after a switch.
    const PlayerOpenOutcome outcome =
        co_await session->open(resolved.url, f.lease, item.title(), policy, resolved.headers);
    if (!alive)
        co_return;
    f.switchingItem = false;
    f.switchingToTitle.reset();
    if (isStale(n)) {
        page_.rebuild();
        co_return;
    }
    if (outcome == PlayerOpenOutcome::failed && !showUnsupportedVideoIfRefused())
        emit page_.snackBarRequested(page_.playbackErrorText());
    if (f.deferredRouteChange && f.deferredRouteChange->url == f.openedUrl)
        onVideoRouteChanged(*std::exchange(f.deferredRouteChange, std::nullopt));
    f.deferredRouteChange.reset();
    if (f.deferredFileEnd && session->state().fileEndError == f.deferredFileEnd)
        applyFileEnd(*std::exchange(f.deferredFileEnd, std::nullopt));
    f.deferredFileEnd.reset();
    page_.rebuild();
    if (outcome == PlayerOpenOutcome::opened) {
        spawn(rt.resumeFromSavedPosition(), QStringLiteral("PlayerPage"));
        spawn(applySmartAudioTrack(), QStringLiteral("PlayerPage"));
        spawn(applySmartSubtitle(), QStringLiteral("PlayerPage"));
    }
}

bool PlayerPageOpen::isSubtitleUsable(const SubtitleTrackInfo& track) {
    return !track.isBitmapSubtitle() || track.mpvCanRender;
}

QString PlayerPageOpen::playingFileStem() const {
    const PlayerPageFields& f = page_.fields();
    if (!f.currentItem)
        return {};
    const QString url = f.openedUrl.value_or(f.currentItem->url());
    if (url.startsWith(QStringLiteral("file://")))
        return fileStem(QFileInfo(QUrl(url).toLocalFile()).fileName());
    if (f.playingLocalFile && url.startsWith(u'/'))
        return fileStem(QFileInfo(url).fileName());
    return fileStem(f.currentItem->path().value_or(QString()).section(u'/', -1));
}

QCoro::Task<> PlayerPageOpen::applySmartSubtitle() {
    QPointer<PlayerPageController> alive(&page_);
    PlayerPageFields& f = page_.mutableFields();
    const int g = ++f.subtitleChoiceGeneration;
    const std::function<bool()> current = [alive, g] {
        return alive && !alive->closing() && alive->fields().subtitleChoiceGeneration == g;
    };
    PlayerSubtitleChoice* choice = page_.runtime().services.subtitleChoice;
    if (!choice || !f.currentItem || !current())
        co_return;
    const PlayerMediaItem item = *f.currentItem;
    const auto& settings = page_.runtime().services.settings;
    const QString language =
        settings ? settings().preferredSubtitleLanguage.value_or(QString()) : QString();
    const bool local = f.playingLocalFile;
    logs().info(kSubtitleTag,
                QStringLiteral("_applySmartSubtitle: preferredLanguage=%1, isLocal=%2, hasHandle=%3")
                    .arg(language, local ? QStringLiteral("true") : QStringLiteral("false"),
                         item.playbackHandle() ? QStringLiteral("true") : QStringLiteral("false")));
    choice->setVideoStem(playingFileStem());
    const std::optional<PlaybackHandle> handle =
        f.playbackHandle ? f.playbackHandle : item.playbackHandle();
    const PlayerSubtitleChoice::UsableTest usable = &PlayerPageOpen::isSubtitleUsable;
    if (!local && handle) {
        QCoro::Task<bool> loading = loadHandleExternalSubtitles(*handle, current);
        if (!co_await std::move(loading))
            co_return;
        const auto& tracks = handle->subtitleTracks;
        const auto chosen =
            std::find_if(tracks.begin(), tracks.end(), [&handle](const MediaSubtitleTrack& t) {
                return handle->defaultSubtitleTrackId && t.id == *handle->defaultSubtitleTrackId;
            });
        if (chosen != tracks.end()) {
            logs().info(kSubtitleTag,
                        QStringLiteral("Using handle default subtitle: %1 (%2) stream=%3 ff=%4")
                            .arg(chosen->displayTitle.value_or(QString()),
                                 chosen->language.value_or(QString()))
                            .arg(chosen->streamIndex)
                            .arg(chosen->ffIndex ? QString::number(*chosen->ffIndex)
                                                 : QStringLiteral("null")));
            QCoro::Task<> selecting = choice->selectTrackByServerDefault(*chosen, usable);
            co_await std::move(selecting);
            co_return;
        }
    }
    if (!current())
        co_return;
    logs().info(kSubtitleTag,
                QStringLiteral("Using smart matching with preferredLanguage=") + language);
    QCoro::Task<> selecting = choice->applySmartSubtitle(language, usable, false);
    co_await std::move(selecting);
}

QCoro::Task<bool> PlayerPageOpen::loadHandleExternalSubtitles(PlaybackHandle handle,
                                                              std::function<bool()> current) {
    PlayerSubtitleChoice* choice = page_.runtime().services.subtitleChoice;
    std::vector<MediaSubtitleTrack> externals;
    for (const MediaSubtitleTrack& track : handle.subtitleTracks) {
        if (track.isExternal)
            externals.push_back(track);
    }
    logs().info(kSubtitleTag, QStringLiteral("Handle subtitle tracks: %1 total, %2 external (sidecar)")
                                  .arg(handle.subtitleTracks.size())
                                  .arg(externals.size()));
    int loaded = 0;
    for (const MediaSubtitleTrack& track : externals) {
        const QString name = track.displayTitle.value_or(track.language.value_or(QString()));
        if (!track.externalUrl || track.externalUrl->isEmpty()) {
            logs().warning(kSubtitleTag, QStringLiteral("External subtitle \"%1\" has no delivery "
                                                        "URL — skipped")
                                             .arg(name));
            continue;
        }
        if (!current())
            co_return false;
        logs().info(kSubtitleTag, QStringLiteral("Loading external subtitle: %1 (%2) from %3")
                                      .arg(track.displayTitle.value_or(QString()),
                                           track.language.value_or(QString()), *track.externalUrl));
        QCoro::Task<> loading = choice->loadExternalSubtitle(*track.externalUrl, track.language, name);
        co_await std::move(loading);
        ++loaded;
    }
    if (!externals.empty())
        logs().info(kSubtitleTag, QStringLiteral("External subtitles loaded: %1/%2")
                                      .arg(loaded)
                                      .arg(externals.size()));
    co_return current();
}

} // namespace kestro

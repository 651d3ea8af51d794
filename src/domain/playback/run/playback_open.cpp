/*
 * Takes a run's item from URL resolution through the player's open to the first sign of playback,
 * then sorts what the engine reports into failure cards, recovery, or the end of the media. The
 * state lives in the PlaybackRun; openAttempt ties each piece of suspended work to the attempt
 * that began it, so a newer attempt makes older work drop its result. An attempt moves through the
 * phases resolving, starting and started, and failOpen is where it turns to failed. Engine signals
 * arrive through connectSession, onEngineState and onPosition, while route changes and file ends
 * that come during an item switch may be handed back to the caller. Coroutines here hold a
 * RunAlive token and must test it before they touch the run again after a suspension.
 */
#include "domain/playback/run/playback_open.h"

#include <QObject>
#include <utility>

#include "core/logging/file_log_service.h"
#include "domain/diagnostics/security_analytics.h"
#include "domain/media/media_item.h"
#include "domain/playback/run/playback_open_result_tracker.h"
#include "domain/playback/run/playback_run.h"
#include "domain/playback/run/player_session.h"
#include "domain/playback/watch_rules.h"
#include "domain/sources/credentials_unavailable_exception.h"
#include "domain/subtitle/streaming_sidecars.h"
#include "domain/subtitle/subtitle_notifier.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

using namespace std::chrono;

namespace {

const QString kPlaybackOpenTag = QStringLiteral("Player");
const QString kPlaybackOpenSpawnTag = QStringLiteral("PlayerPage");
const QString kTrackingTag = QStringLiteral("Resume");
// A refused play says so at most this often.
constexpr seconds kPlayRefusedQuiet{3};
// An interruption this near the last one counts as the same one again.
constexpr seconds kSameInterruption{10};

} // namespace

PlaybackOpen::PlaybackOpen(PlaybackRun& run) : run_(run) {}

// Defined in this file because the tracker's type is complete here, which destroying it through
// its owning pointer requires.
PlaybackOpen::~PlaybackOpen() = default;

// Builds the tracker on first use and returns the same one afterwards. Its callbacks capture this
// object and the session pointer read at that first call, so neither is looked up again later.
PlaybackOpenResultTracker& PlaybackOpen::results() {
    if (results_)
        return *results_;
    const PlaybackRunServices& services = run_.services();
    PlayerSession* session = services.session;
    // Each side answers that nothing is known once the run no longer holds its lease.
    PlaybackOpenResultTracker::Sides sides;
    // A reporter supplied by the services takes the place of the analytics call.
    sides.report = services.reportOpenResult ? services.reportOpenResult
                                             : [](PlaybackOpenResultEvent event) {
                                                   return ReleaseAnalytics::reportPlaybackOpenResult(
                                                       std::move(event));
                                               };
    sides.engineFacts = [this, session]() -> QCoro::Task<PlaybackOpenEngineFacts> {
        // The inner lambda is a coroutine without captures, so its temporary closure may vanish
        // while the task lives on. The outer lambda is no coroutine: it reads its captures at once
        // and merely returns a task.
        if (!session || !run_.holdsLease())
            return []() -> QCoro::Task<PlaybackOpenEngineFacts> { co_return {}; }();
        return session->playbackOpenEngineFacts();
    };
    sides.tlsAndOutput = [this, session] {
        if (!session || !run_.holdsLease())
            return PlaybackOpenResultTracker::TlsAndOutput{};
        return PlaybackOpenResultTracker::TlsAndOutput{session->tlsModeName(),
                                                       session->videoOutputName()};
    };
    sides.pictureCheck = [this, session] {
        return session && run_.holdsLease() ? session->pictureCheck() : PictureCheck::pending;
    };
    sides.timers = services.timers;
    results_ = std::make_unique<PlaybackOpenResultTracker>(std::move(sides));
    return *results_;
}

// True once the run is closing or a newer attempt number was handed out. It reads the run, so a
// resumed coroutine has to test its alive token first.
bool PlaybackOpen::isStale(int attempt) const {
    return run_.closing || run_.open.openAttempt != attempt;
}

// Makes suspended work obsolete by moving the counters on instead of stopping it. If attempt 3 is
// waiting for its URL and the counter goes to 4, isStale(3) is true when it resumes and it leaves
// without opening anything. The sidecars are the exception and get an explicit cancel.
void PlaybackOpen::invalidatePendingWork() {
    ++run_.open.openAttempt;
    ++run_.resume.resumeGeneration;
    ++run_.trackChoice.subtitleChoiceGeneration;
    if (run_.trackChoice.streamingSidecars)
        run_.trackChoice.streamingSidecars->cancel();
    ++run_.trackChoice.audioChoiceGeneration;
}

// Runs one complete attempt. Everything up to the first co_await happens before control returns to
// the caller, so the phase is already resolving by then. After a wait, the attempt goes on only if
// the run is alive and its number is still the newest.
QCoro::Task<> PlaybackOpen::runOpenAttempt() {
    const RunAlive alive = run_.alive();
    PlaybackRun& run = run_;
    const int n = ++run.open.openAttempt;
    // One shared lookup serves both the result tracker and startTracking, so the source type is
    // resolved once per attempt.
    const SharedFuture<std::optional<SourceType>> sourceType = run.routes().resolveSourceType();
    results().begin(sourceType);
    run.open.openedUrl.reset();
    PlayerSession* session = run.session();
    const microseconds startedAt = Clock::instance().monotonic();
    // While this is set, onInterrupted ignores interruptions, so recovery does not start on top of
    // an open.
    run.open.openInFlight = true;
    run.resume.resumeSettled = false;
    // Belongs to the attempt, not the item: applyFileEnd asks whether this stream ever played, and
    // a true left from the previous stream would give the wrong answer.
    run.report.playbackObserved = false;
    run.reports().resetProgressTracking();
    ++run.resume.resumeGeneration;
    ++run.trackChoice.subtitleChoiceGeneration;
    ++run.trackChoice.audioChoiceGeneration;
    run.recoverer().cancelTimers();
    run.open.openPhase = PlayerOpenPhase::resolving;
    run.open.openFailure.reset();
    run.open.unsupportedVideo.reset();
    // A certificate failure left from the last attempt would make onInterrupted return early and
    // suppress the credential checks further down.
    clearCertificateFailure();
    run.recovery.recoveryPhase = RecoveryPhase::none;
    run.recovery.probing = false;
    run.recovery.retryAt.reset();
    run.view().runChanged();
    fileLog().info(kPlaybackOpenTag, QStringLiteral("Open attempt %1 started").arg(n));

    // Ends the attempt: the in-flight flag belongs to the newest attempt only.
    const auto finish = [this, alive, n] {
        if (alive && run_.open.openAttempt == n)
            run_.open.openInFlight = false;
    };
    // A copy, so that the whole attempt works on one item even if the run's item changes during a
    // wait.
    const PlayerMediaItem item = *run.item;
    const std::optional<QString> sourceId = item.sourceId();

    PlaybackUrl resolved;
    std::exception_ptr resolveError;
    try {
        resolved = co_await run.routes().getPlaybackUrl(item, true);
    } catch (...) {
        // Kept for later because a handler may not contain co_await, and sorting the error out
        // needs several waits.
        resolveError = std::current_exception();
    }
    if (!alive || isStale(n))
        co_return finish();
    if (resolveError) {
        // The cause is narrowed in steps: first what the exception itself says, then whether the
        // source has a credential problem, and last a general classification. The later steps
        // wait, so they are taken only while no kind is known.
        std::optional<OpenFailureKind> kind = openFailureKindForResolveError(resolveError);
        std::optional<CredentialStatus> status;
        if (const auto failure = credentialFailureOf(resolveError, sourceId.value_or(QString())))
            status = failure->status();
        if (!kind) {
            status = co_await run.routes().credentialProblemAfterFailure(sourceId);
            if (!alive || isStale(n))
                co_return finish();
            if (status) {
                kind = OpenFailureKind::credentialsUnavailable;
            } else {
                kind = co_await run.routes().classifyResolveFailure(sourceId);
                if (!alive || isStale(n))
                    co_return finish();
            }
        }
        // The error may name credentials as the cause without carrying a status; the viewer is
        // then asked to enter them again.
        if (*kind == OpenFailureKind::credentialsUnavailable)
            co_await failOpenForCredentials(n, status.value_or(CredentialStatus::needsReentry),
                                            describeException(resolveError));
        else
            failOpen(n, *kind, describeException(resolveError));
        co_return finish();
    }

    const PlaybackTlsPolicy policy = co_await run.routes().tlsPolicyFor(item);
    if (!alive || isStale(n))
        co_return finish();

    // The route's own handle wins over the item's: its headers belong to the URL it gave.
    std::optional<PlaybackHandle> handle =
        resolved.isLocal ? std::nullopt : (resolved.handle ? resolved.handle : item.playbackHandle());
    // Both sessions have to be read before the run's handle is replaced below, or the comparison
    // would see the new handle twice.
    const auto previous =
        PlaybackSession::fromHandle(run.open.playbackHandle ? &*run.open.playbackHandle : nullptr);
    const auto next = PlaybackSession::fromHandle(handle ? &*handle : nullptr);
    // Reports a stop for the old play session when the new open does not continue it. Going from
    // session "a" to "b", or to no session at all, reports one; getting "a" again does not.
    // stopReported is cleared only afterwards, for the session that now begins.
    if (previous && (!next || next->playSessionId != previous->playSessionId) && item.sourceId() &&
        item.path())
        run.reports().reportPlaybackStop(std::nullopt, std::nullopt);
    run.open.playbackHandle = handle;
    run.open.loopbackUrl = isLoopbackUrl(resolved.url);
    run.report.stopReported = false;
    run.open.playingLocalFile = resolved.isLocal;
    run.view().runChanged();
    fileLog().info(
        kPlaybackOpenTag,
        QStringLiteral("Opening media (local: %1, handle=%2)")
            .arg(resolved.isLocal ? QStringLiteral("true") : QStringLiteral("false"),
                 item.playbackHandle() ? QStringLiteral("true") : QStringLiteral("false")));
    // Set before the player opens because onFileEnded and onVideoRouteChanged match engine events
    // against this URL, and such events can arrive while the open is still awaited.
    run.open.openedUrl = resolved.url;
    results().openingPlayer();

    PlayerOpenOutcome outcome = PlayerOpenOutcome::failed;
    try {
        outcome = co_await session->open(resolved.url, run.lease, item.title(), policy,
                                         resolved.headers);
    } catch (...) {
        if (alive && !isStale(n))
            failOpen(n, OpenFailureKind::playerFailed, describeException(std::current_exception()));
        co_return finish();
    }
    if (!alive || isStale(n))
        co_return finish();
    // Superseded with the lease gone means the player serves someone else, and this run stays
    // quiet. If the run still holds the lease, nobody else will settle the attempt, so it is
    // failed here unless a signal already did so.
    if (outcome == PlayerOpenOutcome::superseded) {
        if (session->holds(run.lease) && run.open.openPhase != PlayerOpenPhase::failed)
            failOpen(n, OpenFailureKind::playerFailed);
        co_return finish();
    }
    if (outcome == PlayerOpenOutcome::failed) {
        // A copy, since the error text and the codec verdict are used after another wait, when the
        // session's state may have moved on.
        const PlayerState state = session->state();
        run.open.unsupportedVideo = state.unsupportedVideoCodec;
        std::optional<CredentialStatus> status;
        // Credentials are asked about only where they could explain the failure: not for a local
        // file, not after a rejected certificate, and not when a codec verdict already does. An
        // unrecognized format still leads to the question.
        if ((!state.unsupportedVideoCodec ||
             state.unsupportedVideoCodec->kind == UnsupportedVideoKind::unrecognizedFormat) &&
            !resolved.isLocal && !run.recovery.tlsFailure) {
            status = co_await run.routes().credentialProblemAfterFailure(sourceId);
            if (!alive || isStale(n))
                co_return finish();
        }
        // The dereference of status below relies on this function choosing credentialsUnavailable
        // only when a status is present.
        const OpenFailureKind kind = openFailureKindForFailedOpen(status, run.open.unsupportedVideo);
        if (kind == OpenFailureKind::credentialsUnavailable)
            co_await failOpenForCredentials(n, *status, state.error);
        else
            failOpen(n, kind, state.error);
        co_return finish();
    }
    // A rejected certificate or an unsupported video can fail the attempt while the open is
    // awaited. That leaves the attempt number unchanged, so isStale does not notice it and the
    // phase has to be tested too.
    if (run.open.openPhase == PlayerOpenPhase::failed)
        co_return finish();
    fileLog().info(
        kPlaybackOpenTag,
        QStringLiteral("Open attempt %1 opened (%2ms)")
            .arg(n)
            .arg(duration_cast<milliseconds>(Clock::instance().monotonic() - startedAt).count()));
    // The same item opened anew keeps the viewer's subtitle pick.
    if (n > 1 && run.services().subtitleChoice)
        run.services().subtitleChoice->markStreamReopened();
    // checkStarted acts only in this phase, so the phase is set first. It is then called right
    // away because playback may already be under way, without waiting for the next position.
    run.open.openPhase = PlayerOpenPhase::starting;
    run.view().runChanged();
    checkStarted();
    run.adoptPlayMethod(run.open.playbackHandle);
    const auto& defaultSpeed = run.services().defaultPlaybackSpeed;
    // Without a configured speed this is 1.0, and 1.0 skips the call and its wait. A default of
    // 1.25 is applied before the resume and the track choices begin.
    if (const double speed = defaultSpeed ? defaultSpeed() : 1.0; speed != 1.0) {
        QCoro::Task<> speeding = session->setPlaybackSpeed(speed);
        co_await std::move(speeding);
        if (!alive || isStale(n) || run.open.openPhase == PlayerOpenPhase::failed)
            co_return finish();
    }
    // Links two tasks that run side by side: the start report gets the future, and
    // resumeFromSavedPosition gets the promise that completes it.
    const SharedFuture<void>::Promise resumeDecided;
    spawn(run.reports().reportPlaybackStart(resumeDecided.future()), kPlaybackOpenSpawnTag);
    // These tasks are spawned, not awaited, so the attempt counts as finished while they are still
    // running.
    spawn(startTracking(sourceType), kPlaybackOpenSpawnTag);
    spawn(run.resumer().resumeFromSavedPosition(resumeDecided), kPlaybackOpenSpawnTag);
    spawn(run.trackChooser().applySmartSubtitle(), kPlaybackOpenSpawnTag);
    spawn(run.trackChooser().applySmartAudioTrack(), kPlaybackOpenSpawnTag);
    run.comments().afterFirstOpen();
    finish();
}

// Opens the item from scratch with the recovery counters back at zero, so that rounds used up on
// the old stream do not count against the new one.
void PlaybackOpen::restartOpen() {
    if (run_.closing)
        return;
    run_.recoverer().cancelTimers();
    run_.recovery.recoveryRounds = 0;
    run_.recovery.recoveryAttempts = 0;
    run_.recovery.recoveryGraceUntil.reset();
    run_.recoverer().resetPrematureEofTracking();
    spawn(runOpenAttempt(), kPlaybackOpenSpawnTag);
}

void PlaybackOpen::retryOpen() {
    if (run_.closing)
        return;
    restartOpen();
    // Asked after the restart, when the phase is already resolving, so the answer fits the overlay
    // of the new attempt and not the failure card just left.
    if (!overlayOwnsFocus(run_.startupOverlay()))
        run_.view().restoreFocus();
}

// Chooses between two kinds of retry. Before playback has started there is nothing to recover, so
// the item is opened anew; after that the running attempt keeps its number and recovery is started
// at once with fresh counters.
void PlaybackOpen::retryNow() {
    clearCertificateFailure();
    if (run_.open.openPhase != PlayerOpenPhase::started) {
        retryOpen();
        return;
    }
    PlaybackRecovery& recovery = run_.recoverer();
    recovery.cancelTimers();
    run_.recovery.recoveryRounds = 0;
    run_.recovery.recoveryAttempts = 0;
    recovery.resetPrematureEofTracking();
    run_.recovery.recoveryPhase = RecoveryPhase::reconnecting;
    run_.recovery.probing = false;
    run_.recovery.retryAt.reset();
    run_.view().runChanged();
    spawn(recovery.recoverPlayback(), kPlaybackOpenSpawnTag);
}

// Puts the attempt into the failed phase, reports the result and stops the player. Calls for an
// outdated attempt are ignored. A rejected certificate is final for its attempt: if the stopped
// player then reports playerFailed, the certificate card stays. Other failures may be replaced by
// a later one.
void PlaybackOpen::failOpen(int attempt, OpenFailureKind kind, std::optional<QString> detail) {
    PlaybackRun& run = run_;
    if (run.closing || attempt != run.open.openAttempt ||
        (run.open.openPhase == PlayerOpenPhase::failed &&
         run.open.openFailure == OpenFailureKind::certificateRejected))
        return;
    fileLog().warning(kPlaybackOpenTag, QStringLiteral("Initial open failed: %1 %2")
                                            .arg(toString(kind), detail.value_or(QString())));
    // The tracker receives a detail only for undecodable video, namely the codec; the free text in
    // detail goes to the log and no further.
    const std::optional<QString> trackerDetail =
        kind == OpenFailureKind::videoUndecodableSilent && run.open.videoUndecodable
            ? std::optional(run.open.videoUndecodable->codec)
            : std::nullopt;
    results().failed(kind, trackerDetail, run.open.unsupportedVideo);
    run.recoverer().cancelTimers();
    // Stopping is tied to the run's lease and is not awaited, so the card appears without waiting
    // for the player.
    if (PlayerSession* session = run.session(); session && run.lease)
        spawn(session->stop(run.lease), kPlaybackOpenSpawnTag);
    run.open.openPhase = PlayerOpenPhase::failed;
    run.open.openFailure = kind;
    run.recovery.recoveryPhase = RecoveryPhase::none;
    run.recovery.probing = false;
    run.recovery.retryAt.reset();
    run.view().runChanged();
}

// Looks up the source type before failing, since the run also records whether the credentials
// belong to a media server. If the lookup throws, the type stays unknown, that flag becomes false,
// and the failure is shown all the same.
QCoro::Task<> PlaybackOpen::failOpenForCredentials(int attempt, CredentialStatus status,
                                                   std::optional<QString> detail) {
    const RunAlive alive = run_.alive();
    std::optional<SourceType> type;
    try {
        type = co_await run_.routes().resolveSourceType();
    } catch (...) {
        bestEffort(FailureLevel::debug, kPlaybackOpenTag,
                   QStringLiteral("Resolving the source type"));
    }
    if (!alive || isStale(attempt))
        co_return;
    // Both fields must be set before failOpen, which notifies the view; set later, the view would
    // be told of the failure with old credential facts.
    run_.open.credentialStatus = status;
    run_.open.credentialSourceIsMediaServer =
        type && sourceTypeCategory(*type) == SourceCategory::mediaServer;
    failOpen(attempt, OpenFailureKind::credentialsUnavailable, std::move(detail));
}

// The result says whether the session holds a verdict, not whether a card was newly shown: it is
// true as well when showUnsupportedVideo finds the same verdict already handled.
bool PlaybackOpen::showUnsupportedVideoIfRefused() {
    PlayerSession* session = run_.session();
    if (!session || !session->state().unsupportedVideoCodec)
        return false;
    showUnsupportedVideo(*session->state().unsupportedVideoCodec);
    return true;
}

// May be called repeatedly with the same verdict. A codec refusal fails the attempt at once, while
// an unrecognized format first goes through the credential question in showUnrecognizedFormat.
void PlaybackOpen::showUnsupportedVideo(const UnsupportedVideo& verdict) {
    PlaybackRun& run = run_;
    const bool unrecognized = verdict.kind == UnsupportedVideoKind::unrecognizedFormat;
    const OpenFailureKind matching =
        unrecognized ? OpenFailureKind::unrecognizedFormat : OpenFailureKind::unsupportedVideoCodec;
    if (run.open.openPhase == PlayerOpenPhase::failed && run.open.openFailure == matching)
        return;
    // The phase turns to failed only after the credential question is answered, so the phase test
    // above cannot stop a second report in the meantime. The pair does: the same URL reported
    // twice in attempt 2 asks once, and attempt 3 may ask again.
    const std::pair<int, QString> shownFor{run.open.openAttempt,
                                           run.open.openedUrl.value_or(QString())};
    if (unrecognized && run.open.unrecognizedShownFor == shownFor)
        return;
    run.open.unsupportedVideo = verdict;
    run.view().hideSnackBar();
    if (unrecognized) {
        run.open.unrecognizedShownFor = shownFor;
        spawn(showUnrecognizedFormat(verdict), kPlaybackOpenSpawnTag);
    } else {
        failOpen(run.open.openAttempt, OpenFailureKind::unsupportedVideoCodec,
                 QStringLiteral("unsupported video (%1)").arg(verdict.toString()));
    }
}

// Takes the verdict by value because the coroutine may outlive the reference its caller was given.
QCoro::Task<> PlaybackOpen::showUnrecognizedFormat(UnsupportedVideo verdict) {
    const RunAlive alive = run_.alive();
    const int n = run_.open.openAttempt;
    std::optional<CredentialStatus> status;
    if (verdict.kind == UnsupportedVideoKind::unrecognizedFormat && !run_.open.playingLocalFile &&
        !run_.recovery.tlsFailure) {
        QCoro::Task<std::optional<CredentialStatus>> asking =
            run_.routes().credentialProblemAfterFailure(run_.item->sourceId());
        status = co_await std::move(asking);
        if (!alive || isStale(n))
            co_return;
    }
    // With no status, either because the question was skipped or because it found no problem, the
    // verdict alone decides the kind.
    const OpenFailureKind kind = openFailureKindForFailedOpen(status, verdict);
    if (kind == OpenFailureKind::credentialsUnavailable) {
        QCoro::Task<> failing =
            failOpenForCredentials(n, *status, QStringLiteral("unrecognized format"));
        co_await std::move(failing);
    } else
        failOpen(n, kind, QStringLiteral("unsupported video (%1)").arg(verdict.toString()));
}

// Gives the error back only when it must be deferred; an empty result means it was applied or
// dropped. The caller has to keep a returned error, because onEngineState does not deliver the
// same one again.
std::optional<FileEndError> PlaybackOpen::onFileEnded(const FileEndError& error) {
    PlayerSession* session = run_.session();
    if (run_.closing || !session)
        return std::nullopt;
    // A file end carries no URL of its own, so the session's current one stands in when deciding
    // whether the event belongs to what this run opened.
    const VideoRouteChangeAction action = videoRouteChangeAction(
        session->state().currentMediaUrl.value_or(QString()), session->holds(run_.lease),
        run_.open.openedUrl, run_.open.switchingItem);
    fileLog().info(kPlaybackOpenTag, QStringLiteral("%1 → %2").arg(error.toString(), toWire(action)));
    if (action == VideoRouteChangeAction::apply)
        applyFileEnd(error);
    else if (action == VideoRouteChangeAction::defer)
        return error;
    return std::nullopt;
}

void PlaybackOpen::applyFileEnd(const FileEndError& error) {
    PlaybackRun& run = run_;
    if (run.open.openPhase == PlayerOpenPhase::failed) {
        // A card for undecodable video may appear before the picture facts are complete. A later
        // error with different facts updates the card; in the failed phase everything else is
        // ignored.
        if (run.open.openFailure == OpenFailureKind::videoUndecodableSilent && error.picture &&
            error.picture != run.open.videoUndecodable) {
            run.open.videoUndecodable = error.picture;
            run.view().runChanged();
        }
        return;
    }
    // Three of the possible responses lead to action below. For any other, the log line is all
    // that happens here.
    const FileEndResponse response = fileEndResponse(error, run.recovery.tlsFailure != nullptr,
                                                     run.open.playingLocalFile,
                                                     run.report.playbackObserved);
    fileLog().info(kPlaybackOpenTag, QStringLiteral("file ended with an error: %1 → %2")
                                         .arg(error.toString(), toString(response)));
    if (const auto* card = std::get_if<FileEndCard>(&response)) {
        // Must come before failOpen, which reads the codec for the tracker from this field.
        run.open.videoUndecodable = error.picture;
        run.view().hideSnackBar();
        failOpen(run.open.openAttempt, card->kind, error.toString());
    } else if (std::holds_alternative<FileEndUnrecognizedFormat>(response)) {
        showUnsupportedVideo(UnsupportedVideo{QString(), UnsupportedVideoKind::unrecognizedFormat});
    } else if (std::holds_alternative<FileEndAskCredentials>(response)) {
        spawn(credentialsAfterFileEnd(error), kPlaybackOpenSpawnTag);
    }
}

// Asks whether a credential problem lies behind the file end and fails the attempt only if so. The
// error is taken by value because it is needed after the wait.
QCoro::Task<> PlaybackOpen::credentialsAfterFileEnd(FileEndError error) {
    const RunAlive alive = run_.alive();
    const int n = run_.open.openAttempt;
    QCoro::Task<std::optional<CredentialStatus>> asking =
        run_.routes().credentialProblemAfterFailure(run_.item->sourceId());
    const std::optional<CredentialStatus> status = co_await std::move(asking);
    // Another failure or a rejected certificate that arrived during the question takes precedence
    // over its answer.
    if (!alive || isStale(n) || run_.open.openPhase == PlayerOpenPhase::failed ||
        run_.recovery.tlsFailure)
        co_return;
    if (!isCredentialProblem(status)) {
        fileLog().info(kPlaybackOpenTag,
                       QStringLiteral("file ended with an error, credentials fine: the "
                                      "recovery ladder's (%1)")
                           .arg(error.toString()));
        co_return;
    }
    QCoro::Task<> failing = failOpenForCredentials(n, *status, error.toString());
    co_await std::move(failing);
}

// Withdraws a certificate rejection so that playback may be tried again. The cause and a failed
// recovery phase are reset only if the certificate was the cause; failures of another kind stay as
// they are. The view is not notified here, which is left to the callers.
void PlaybackOpen::clearCertificateFailure() {
    RecoveryState& recovery = run_.recovery;
    recovery.tlsFailure.reset();
    recovery.tlsProbe.reset();
    if (recovery.failureCause == FailureCause::certificateRejected) {
        recovery.failureCause = FailureCause::serverUnreachable;
        if (recovery.recoveryPhase == RecoveryPhase::failed)
            recovery.recoveryPhase = RecoveryPhase::none;
    }
}

// Moves the attempt from starting to started once duration, buffering and position show real
// playback. Since it acts in the starting phase alone, calling it on each position is harmless and
// the start is reported once per attempt.
void PlaybackOpen::checkStarted() {
    PlayerSession* session = run_.session();
    if (run_.open.openPhase != PlayerOpenPhase::starting || run_.closing || !session)
        return;
    const PlayerState& state = session->state();
    if (!isPlaybackStartSignal(state.duration, state.isBuffering, session->lastPosition()))
        return;
    fileLog().info(kPlaybackOpenTag, QStringLiteral("Initial open reached playback"));
    results().started();
    run_.open.openPhase = PlayerOpenPhase::started;
    run_.view().runChanged();
}

void PlaybackOpen::openTimedOut() { results().timedOut(); }

// Turns a stream of whole state snapshots into changes by comparing each with the last one seen.
// The buffer is passed on every time, the playing flag only when it flips. A returned error is a
// file end that the caller must hold and hand in again.
std::optional<FileEndError> PlaybackOpen::onEngineState(const PlayerState& state) {
    run_.recoverer().onBuffer(state.buffer);
    if (state.isPlaying != lastPlaying_) {
        lastPlaying_ = state.isPlaying;
        run_.recoverer().onPlayingChanged(state.isPlaying, state.position);
        run_.tracker.setPlaying(state.isPlaying);
    }
    if (state.fileEndError != lastFileEndError_) {
        // Remembered even when empty, so an error that clears and comes back counts as new: A, A
        // calls onFileEnded once, while A, none, A calls it twice.
        lastFileEndError_ = state.fileEndError;
        if (state.fileEndError)
            return onFileEnded(*state.fileEndError);
    }
    return std::nullopt;
}

void PlaybackOpen::onPosition(microseconds position) {
    PlayerSession* player = run_.session();
    if (run_.closing || !player)
        return;
    // First, so that the position which proves the start already finds the phase started in the
    // tests below.
    checkStarted();
    run_.trackChooser().onPosition(position);
    run_.recoverer().confirmProgress(position);
    // Latches: once the player was seen playing without buffering, the flag stays true until the
    // next attempt resets it. Positions during an item switch do not count.
    if (!run_.report.playbackObserved && run_.open.openPhase == PlayerOpenPhase::started &&
        !run_.open.switchingItem)
        run_.report.playbackObserved = player->state().isPlaying && !player->state().isBuffering;
    if (run_.open.openPhase != PlayerOpenPhase::started)
        return;
    // Playing clearly past the last break clears its history. After an interruption at 600 s,
    // position 610 s keeps the count, and anything beyond it resets the tracking.
    if (run_.recovery.interruptionPosition &&
        position > *run_.recovery.interruptionPosition + kSameInterruption)
        run_.recoverer().resetPrematureEofTracking();
}

// Stops play over a rejected server certificate. The same failure object delivered again is
// ignored, as is a failure that arrives when the run does not hold the player.
void PlaybackOpen::onTlsFailure(std::shared_ptr<PlaybackTlsFailure> failure) {
    PlaybackRun& run = run_;
    PlayerSession* session = run.session();
    if (run.closing || !failure || failure == run.recovery.tlsFailure || !session ||
        !session->holds(run.lease))
        return;
    const QString phase = failure->afterStart() ? QStringLiteral("midstream") : QStringLiteral("open");
    const auto sourceId = run.item->sourceId();
    std::optional<SourceType> type;
    // Reads the type from the cache only, because the reaction must not wait for a lookup; a
    // source not in the cache is logged and reported as unknown.
    if (sourceId) {
        const auto cached = run.open.tlsPolicyCache.constFind(*sourceId);
        if (cached != run.open.tlsPolicyCache.cend())
            type = cached->second;
    }
    const QString typeName = type ? toWire(*type) : QStringLiteral("unknown");
    fileLog().warning(kPlaybackOpenTag,
                      QStringLiteral("Server certificate rejected (%1, %2); playback stopped")
                          .arg(phase, typeName));
    // Recorded before the phase changes, because other handlers look at it to leave the
    // interruption and the file end that may follow to the certificate failure.
    run.recovery.tlsFailure = failure;
    run.recovery.tlsProbe = failure->diagnosis();
    // The closure itself is handed to spawn, not a started task: the coroutine reads its captures
    // after suspending, so the closure has to live that long. The report is sent even when the run
    // is gone; the run is touched only if it is alive and this failure is still the current one.
    spawn(
        [this, alive = run.alive(), failure, phase, typeName]() -> QCoro::Task<> {
            const TlsProbeResult diagnosis = co_await failure->diagnosisFuture();
            co_await SecurityAnalytics::reportTlsCertRejected(diagnosis, phase, typeName);
            if (alive && run_.recovery.tlsFailure == failure) {
                run_.recovery.tlsProbe = diagnosis;
                run_.view().runChanged();
            }
        },
        kPlaybackOpenSpawnTag);
    // Once playback has started, the recovery state shows the rejection; before that, it is a
    // failed open.
    if (run.open.openPhase == PlayerOpenPhase::started)
        run.recoverer().enterCertificateRejectedPhase();
    else
        failOpen(run.open.openAttempt, OpenFailureKind::certificateRejected,
                 QStringLiteral("server certificate rejected"));
}

// Follows the same contract as onFileEnded: a returned change is deferred and the caller's to
// keep. Here the event brings its own URL for the comparison.
std::optional<VideoRouteChange> PlaybackOpen::onVideoRouteChanged(const VideoRouteChange& change) {
    PlayerSession* session = run_.session();
    if (run_.closing || !session)
        return std::nullopt;
    const VideoRouteChangeAction action = videoRouteChangeAction(
        change.url, session->holds(run_.lease), run_.open.openedUrl, run_.open.switchingItem);
    fileLog().info(kPlaybackOpenTag,
                   QStringLiteral("%1 → %2").arg(change.toString(), toWire(action)));
    if (action == VideoRouteChangeAction::apply)
        applyVideoRouteChange(change);
    else if (action == VideoRouteChangeAction::defer)
        return change;
    return std::nullopt;
}

void PlaybackOpen::applyVideoRouteChange(const VideoRouteChange& change) {
    if (const auto unsupported = change.verdict.unsupported)
        showUnsupportedVideo(*unsupported);
}

// Handles a stream that broke off before its end. It does nothing while an open, an item switch or
// a recovery is already at work, or after a failure, since a second recovery would compete with
// them.
void PlaybackOpen::onInterrupted(const PlaybackEndSignal& signal) {
    PlaybackRun& run = run_;
    if (!run.session())
        return;
    if (run.open.switchingItem || run.recovery.recovering || run.open.openInFlight ||
        run.open.openPhase == PlayerOpenPhase::failed || run.closing || run.recovery.tlsFailure)
        return;
    // Breaks within 10 s of the last one, in either direction, count as the same spot. Breaks at
    // 600 s and 607 s give a count of 2, and one at 640 s starts again at 1. The comparison is
    // with the latest break, as the stored position moves each time.
    if (run.recovery.interruptionPosition &&
        abs(signal.position - *run.recovery.interruptionPosition) <=
            microseconds(kSameInterruption))
        ++run.recovery.interruptionCount;
    else
        run.recovery.interruptionCount = 1;
    run.recovery.interruptionPosition = signal.position;
    fileLog().warning(kPlaybackOpenTag,
                      QStringLiteral("Stream interrupted at %1s of %2s (attempt %3/%4)")
                          .arg(duration_cast<seconds>(signal.position).count())
                          .arg(duration_cast<seconds>(signal.duration).count())
                          .arg(run.recovery.interruptionCount)
                          .arg(PlaybackRecovery::kMaxAttempts));
    // Each break within the limit starts recovery with its attempts back at zero;
    // interruptionCount is what bounds how often the same spot is tried.
    if (run.recovery.interruptionCount <= PlaybackRecovery::kMaxAttempts) {
        run.recovery.recoveryAttempts = 0;
        spawn(run.recoverer().recoverPlayback(), kPlaybackOpenSpawnTag);
        return;
    }
    // With the limit passed, the position decides: before the watched mark the run waits, and
    // beyond it the break is taken as the end of the media, so the viewer is not held up in the
    // credits.
    if (!isWatched(signal.progress())) {
        run.recoverer().enterWaitingPhase();
        return;
    }
    fileLog().info(kPlaybackOpenTag, QStringLiteral("Premature EOF past %1% with recovery exhausted - "
                                                    "treating as end of media")
                                         .arg(qRound(kCreditsShare * 100)));
    run.view().mediaEnded();
}

void PlaybackOpen::onPlayRefused() {
    const auto now = Clock::instance().monotonic();
    if (run_.closing || !run_.holdsLease() ||
        (lastPlayRefusedNotice_ && now - *lastPlayRefusedNotice_ < kPlayRefusedQuiet))
        return;
    // Set only when the notice is shown, so suppressed refusals do not prolong the quiet time:
    // with refusals at 0, 2 and 4 s, the ones at 0 and 4 s are announced.
    lastPlayRefusedNotice_ = now;
    run_.view().showSnackBar(qtTrId("player.audioBusy"));
}

void PlaybackOpen::onMediaReloaded() {
    if (run_.closing || !run_.holdsLease())
        return;
    fileLog().info(QStringLiteral("Subtitle"),
                   QStringLiteral("Media reloaded by the player; subtitles again"));
    // The reopening is marked before the smart choice runs, so that the choice already sees the
    // viewer's pick as carried over.
    if (PlayerSubtitleChoice* choice = run_.services().subtitleChoice)
        choice->markStreamReopened();
    spawn(run_.trackChooser().applySmartSubtitle(), kPlaybackOpenSpawnTag);
}

// Needs a session to connect to. The connections are returned so that the caller can end them;
// they also end with the context object, which must not outlive this one because the slots capture
// it.
std::vector<QMetaObject::Connection> PlaybackOpen::connectSession(QObject* context) {
    PlayerSession* session = run_.session();
    PlaybackRecovery* recovery = &run_.recoverer();
    std::vector<QMetaObject::Connection> c;
    c.push_back(QObject::connect(session, &PlayerSession::tlsFailed, context,
                                 [this](std::shared_ptr<PlaybackTlsFailure> failure) {
                                     onTlsFailure(std::move(failure));
                                 }));
    c.push_back(QObject::connect(session, &PlayerSession::playRefused, context,
                                 [this] { onPlayRefused(); }));
    // A regular end goes straight to the view, while an interrupted stream goes through
    // onInterrupted, which may recover it or treat it as an end.
    c.push_back(QObject::connect(session, &PlayerSession::ended, context,
                                 [this](const PlaybackEndSignal&) { run_.view().mediaEnded(); }));
    c.push_back(QObject::connect(session, &PlayerSession::interrupted, context,
                                 [this](const PlaybackEndSignal& signal) { onInterrupted(signal); }));
    c.push_back(QObject::connect(session, &PlayerSession::bufferingChanges, context,
                                 [recovery](bool buffering) { recovery->onBufferingChange(buffering); }));
    c.push_back(QObject::connect(session, &PlayerSession::pictureCheckChanges, context,
                                 [this] { results().pictureCheckChanged(); }));
    // A reload by the session lists the file's tracks anew; the viewer's pick carries over.
    c.push_back(QObject::connect(session, &PlayerSession::mediaReloaded, context,
                                 [this] { onMediaReloaded(); }));
    return c;
}

// Does nothing when no tracking is active, so callers need not check first. Without a session,
// duration and position are given as zero.
void PlaybackOpen::endTracking(const QString& reason) {
    if (!run_.tracker.isActive())
        return;
    PlayerSession* session = run_.session();
    const Notifier<SubtitleState>* subtitles = run_.services().subtitles;
    // The session's subtitle facts, when a player and the subtitle state are there to tell.
    std::optional<TextureSubsEndFields> textureSubs;
    if (session && subtitles) {
        if (const auto report = session->textureSubtitleReport(subtitles->state()))
            textureSubs = report->toEndFields();
    }
    run_.tracker.end(session ? session->state().duration : microseconds(0),
                     session ? session->lastPosition() : microseconds(0), reason, textureSubs);
}

// Begins watch tracking once the source type is known. If the type is missing or the lookup
// throws, nothing is started and tracking already active is left running.
QCoro::Task<> PlaybackOpen::startTracking(SharedFuture<std::optional<SourceType>> sourceType) {
    const RunAlive alive = run_.alive();
    std::optional<SourceType> type;
    try {
        type = co_await sourceType;
    } catch (...) {
        bestEffort(FailureLevel::debug, kTrackingTag, QStringLiteral("Reading the source type"));
    }
    if (!type || !alive || run_.closing)
        co_return;
    // Closes the tracking of an earlier attempt before the new one starts; on the first open
    // nothing is active and this has no effect.
    endTracking(QStringLiteral("restarted"));
    run_.tracker.start(*type, run_.open.playingLocalFile);
    // The tracker needs the present values here because onEngineState passes on only changes of
    // the playing flag, and playback that began during the wait would otherwise go unnoticed.
    if (PlayerSession* session = run_.session()) {
        run_.tracker.setBuffering(session->state().isBuffering);
        run_.tracker.setPlaying(session->state().isPlaying);
    }
}

} // namespace kestro

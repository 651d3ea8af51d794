/*
 * Takes a playback run from resolving a URL to a playing file, then through failures, retries, end
 * of media and moves along the queue. The work is spread over coroutines and spawned tasks that
 * share the run's state, so code that resumes after a wait first checks that the page still exists
 * and that its work is still wanted. For opens that check is openAttempt: raising it makes older
 * attempts return without writing results. A good open passes through resolving, starting and
 * started, while open failures meet in failOpen. Item switches keep the attempt number and are
 * guarded by switchingItem; engine signals that arrive during one can be held back and replayed
 * when it ends.
 */
#include "presentation/pages/player/player_page_open.h"

#include <algorithm>
#include <utility>

#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "domain/capabilities/streamable.h"
#include "domain/diagnostics/security_analytics.h"
#include "domain/download/download_manager.h"
#include "domain/media/media_item.h"
#include "domain/playback/run/playback_open_result_tracker.h"
#include "domain/playback/watch_rules.h"
#include "domain/player/play_queue_manager.h"
#include "domain/sources/credentials_unavailable_exception.h"
#include "domain/sources/source_manager.h"
#include "domain/subtitle/streaming_sidecars.h"
#include "presentation/pages/player/player_input_rules.h"
#include "presentation/pages/player/player_page_controller.h"
#include "presentation/pages/player/player_page_runtime.h"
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

// An attempt is stale once the run is closing or another number has been issued: attempt 3 stops
// counting as soon as openAttempt reads 4. The check reads page_, so a coroutine must test its
// guarded page pointer before calling it.
bool PlayerPageOpen::isStale(int attempt) const {
    return page_.run().closing || page_.run().open.openAttempt != attempt;
}

// Abandons work in flight without starting a replacement. Nothing is interrupted by the counters
// themselves: an open that is waiting carries on until its next isStale check and returns there.
void PlayerPageOpen::invalidatePendingWork() {
    PlaybackRun& run = page_.run();
    ++run.open.openAttempt;
    ++run.resume.resumeGeneration;
    ++run.trackChoice.subtitleChoiceGeneration;
    if (run.trackChoice.streamingSidecars)
        run.trackChoice.streamingSidecars->cancel();
    ++run.trackChoice.audioChoiceGeneration;
}

// Runs one complete open: reset the run, resolve the URL, choose the TLS policy, open the session,
// then launch the follow-up work. Each stage may suspend, and a newer attempt, a closing run or a
// destroyed page can be the reason to leave at the check that follows.
QCoro::Task<> PlayerPageOpen::runOpenAttempt() {
    QPointer<PlayerPageController> alive(&page_);
    PlaybackRun& run = page_.run();
    PlayerPageRuntime& rt = page_.runtime();
    // The number is taken before any shared state is reset, so an earlier attempt that is still
    // suspended is already stale and cannot write over the values set below.
    const int n = ++run.open.openAttempt;
    const SharedFuture<std::optional<SourceType>> sourceType = page_.run().routes().resolveSourceType();
    rt.openResult->begin(sourceType);
    // The URL feeds the decision on whether an engine signal belongs to this file, so it must not
    // keep naming the earlier one while the new URL is being resolved.
    run.open.openedUrl.reset();
    PlayerSession* session = rt.session();
    const microseconds startedAt = Clock::instance().monotonic();
    run.open.openInFlight = true;
    run.resume.resumeSettled = false;
    run.report.playbackObserved = false;
    page_.run().reports().resetProgressTracking();
    // Resume and track choices started for the earlier open may still be running. Raising their
    // generations marks them as outdated before the new file exists.
    ++run.resume.resumeGeneration;
    ++run.trackChoice.subtitleChoiceGeneration;
    ++run.trackChoice.audioChoiceGeneration;
    page_.run().recoverer().cancelTimers();
    // Leaving the failed phase also lifts the hold in failOpen, which ignores new failures for as
    // long as a rejected certificate is the one on record.
    run.open.openPhase = PlayerOpenPhase::resolving;
    run.open.openFailure.reset();
    run.open.unsupportedVideo.reset();
    // A TLS failure left from the last attempt would suppress the credential question after a
    // failed open and make handleEnd drop interruptions.
    clearCertificateFailure();
    run.recovery.recoveryPhase = RecoveryPhase::none;
    run.recovery.probing = false;
    run.recovery.retryAt.reset();
    page_.run().view().runChanged();
    fileLog().info(kPlayerPageOpenTag, QStringLiteral("Open attempt %1 started").arg(n));

    // Ends the attempt: the in-flight flag belongs to the newest attempt only.
    const auto finish = [alive, n] {
        // If attempt 2 is replaced by attempt 3, finishing 2 changes nothing, because 3 has set
        // the flag for itself. The guarded pointer is captured by value, so this can be called
        // even after the page is gone.
        if (alive && alive->run().open.openAttempt == n)
            alive->run().open.openInFlight = false;
    };
    // The run must have an item at this point. Working on a copy keeps the title, path and source
    // the same across the waits below, whatever happens to run.item.
    const PlayerMediaItem item = *page_.run().item;
    const std::optional<QString> sourceId = item.sourceId();

    PlaybackUrl resolved;
    std::exception_ptr resolveError;
    try {
        resolved = co_await page_.run().routes().getPlaybackUrl(item, true);
    } catch (...) {
        // The exception is stored and dealt with after the block, because C++ does not allow
        // co_await inside a catch handler and sorting out this failure can take several.
        resolveError = std::current_exception();
    }
    if (!alive || isStale(n))
        co_return finish();
    if (resolveError) {
        // The cause is narrowed in steps. The exception itself may name the kind; if it does not,
        // the source is asked about its credentials, and only if those are no problem is the
        // failure classified by the routes.
        std::optional<OpenFailureKind> kind = openFailureKindForResolveError(resolveError);
        std::optional<CredentialStatus> status;
        if (const auto failure = credentialFailureOf(resolveError, sourceId.value_or(QString())))
            status = failure->status();
        if (!kind) {
            status = co_await page_.run().routes().credentialProblemAfterFailure(sourceId);
            if (!alive || isStale(n))
                co_return finish();
            if (status) {
                kind = OpenFailureKind::credentialsUnavailable;
            } else {
                kind = co_await page_.run().routes().classifyResolveFailure(sourceId);
                if (!alive || isStale(n))
                    co_return finish();
            }
        }
        // The kind can come from the exception without a status beside it. In that case
        // needsReentry is what gets stored.
        if (*kind == OpenFailureKind::credentialsUnavailable)
            co_await failOpenForCredentials(n, status.value_or(CredentialStatus::needsReentry),
                                            describeException(resolveError));
        else
            failOpen(n, *kind, describeException(resolveError));
        co_return finish();
    }

    const PlaybackTlsPolicy policy = co_await page_.run().routes().tlsPolicyFor(item);
    if (!alive || isStale(n))
        co_return finish();

    // The route's own handle wins over the item's: its headers belong to the URL it gave.
    std::optional<PlaybackHandle> handle =
        resolved.isLocal ? std::nullopt : (resolved.handle ? resolved.handle : item.playbackHandle());
    // Server sessions are compared by playSessionId, and the old one is reported as stopped when
    // the new handle has a different session or none. Session A followed by A carries on; A
    // followed by B, or by a local file, stops A. The old session is read from the stored handle,
    // so this has to come before the handle is replaced.
    const auto previous = PlaybackSession::fromHandle(run.open.playbackHandle ? &*run.open.playbackHandle : nullptr);
    const auto next = PlaybackSession::fromHandle(handle ? &*handle : nullptr);
    if (previous && (!next || next->playSessionId != previous->playSessionId) && item.sourceId() &&
        item.path())
        page_.run().reports().reportPlaybackStop(std::nullopt, std::nullopt);
    run.open.playbackHandle = handle;
    run.open.loopbackUrl = isLoopbackUrl(resolved.url);
    // Cleared after the stop report for the previous session, not before it, so that the flag
    // starts afresh for the file about to open.
    run.report.stopReported = false;
    run.open.playingLocalFile = resolved.isLocal;
    page_.run().view().runChanged();
    fileLog().info(
        kPlayerPageOpenTag,
        QStringLiteral("Opening media (local: %1, handle=%2)")
            .arg(resolved.isLocal ? QStringLiteral("true") : QStringLiteral("false"),
                 item.playbackHandle() ? QStringLiteral("true") : QStringLiteral("false")));
    // Set before the session opens the file, so that signals sent while the open is still pending
    // can be matched against this URL.
    run.open.openedUrl = resolved.url;
    rt.openResult->openingPlayer();

    PlayerOpenOutcome outcome = PlayerOpenOutcome::failed;
    try {
        outcome = co_await session->open(resolved.url, page_.run().lease, item.title(), policy,
                                         resolved.headers);
    } catch (...) {
        if (alive && !isStale(n))
            failOpen(n, OpenFailureKind::playerFailed, describeException(std::current_exception()));
        co_return finish();
    }
    if (!alive || isStale(n))
        co_return finish();
    // Something else overtook this open inside the session, yet the attempt is still the newest
    // one here. If the lease is still held, no other attempt would move the run out of the
    // resolving phase, so it is failed now. A failure already on record keeps its own reason, and
    // without the lease the phase is left alone.
    if (outcome == PlayerOpenOutcome::superseded) {
        if (session->holds(page_.run().lease) && run.open.openPhase != PlayerOpenPhase::failed)
            failOpen(n, OpenFailureKind::playerFailed);
        co_return finish();
    }
    if (outcome == PlayerOpenOutcome::failed) {
        // Taken as a copy, because the error text and the verdict are used again after the
        // credential question, by which time the session may have moved on.
        const PlayerState state = session->state();
        run.open.unsupportedVideo = state.unsupportedVideoCodec;
        std::optional<CredentialStatus> status;
        // A named unsupported codec explains the failure by itself. With no verdict, or with a
        // format that was not recognized, the cause may lie with the source, so a remote file is
        // checked for a credential problem, unless a TLS failure already accounts for it.
        if ((!state.unsupportedVideoCodec ||
             state.unsupportedVideoCodec->kind == UnsupportedVideoKind::unrecognizedFormat) &&
            !resolved.isLocal && !run.recovery.tlsFailure) {
            status = co_await page_.run().routes().credentialProblemAfterFailure(sourceId);
            if (!alive || isStale(n))
                co_return finish();
        }
        const OpenFailureKind kind = openFailureKindForFailedOpen(status, run.open.unsupportedVideo);
        if (kind == OpenFailureKind::credentialsUnavailable)
            co_await failOpenForCredentials(n, *status, state.error);
        else
            failOpen(n, kind, state.error);
        co_return finish();
    }
    // A TLS or file-end signal can fail the run while the session is still opening. That does not
    // raise openAttempt, so isStale misses it and the phase has to be tested separately, or the
    // failure would be overwritten by the starting phase.
    if (run.open.openPhase == PlayerOpenPhase::failed)
        co_return finish();
    fileLog().info(
        kPlayerPageOpenTag,
        QStringLiteral("Open attempt %1 opened (%2ms)")
            .arg(n)
            .arg(duration_cast<milliseconds>(Clock::instance().monotonic() - startedAt).count()));
    // The same item opened anew keeps the viewer's subtitle pick.
    if (n > 1 && rt.services.subtitleChoice)
        rt.services.subtitleChoice->markStreamReopened();
    run.open.openPhase = PlayerOpenPhase::starting;
    page_.run().view().runChanged();
    // checkStarted does nothing outside the starting phase, so a start that became visible while
    // the open was pending went unnoticed. Checking once here keeps such a file from waiting for a
    // further signal.
    checkStarted();
    page_.run().adoptPlayMethod(run.open.playbackHandle);
    const AppSettings settings = rt.services.settings ? rt.services.settings() : AppSettings{};
    // Normal speed needs no call. Any other value means one more wait, during which the run can
    // also fail without the attempt becoming stale, hence the extra phase test after it.
    if (settings.defaultPlaybackSpeed != 1.0) {
        QCoro::Task<> speeding = session->setPlaybackSpeed(settings.defaultPlaybackSpeed);
        co_await std::move(speeding);
        if (!alive || isStale(n) || run.open.openPhase == PlayerOpenPhase::failed)
            co_return finish();
    }
    // The start report is given the future of a promise that the resume step holds. This ties the
    // report to the resume decision although the two run as separate tasks.
    const SharedFuture<void>::Promise resumeDecided;
    spawn(page_.run().reports().reportPlaybackStart(resumeDecided.future()), QStringLiteral("PlayerPage"));
    spawn(rt.startTracking(sourceType), QStringLiteral("PlayerPage"));
    spawn(run.resumer().resumeFromSavedPosition(resumeDecided), QStringLiteral("PlayerPage"));
    spawn(page_.run().trackChooser().applySmartSubtitle(), QStringLiteral("PlayerPage"));
    spawn(page_.run().trackChooser().applySmartAudioTrack(), QStringLiteral("PlayerPage"));
    page_.run().comments().afterFirstOpen();
    // The open counts as finished once the follow-up tasks are launched; they go on by themselves
    // after the in-flight flag has been cleared.
    finish();
}

// The one place that puts an open into the failed phase. A call for an older attempt or a closing
// run is ignored. A rejected certificate is final for its attempt, so errors that follow from the
// stopped connection cannot hide it; other failures can be replaced by a later one, for example
// playerFailed by certificateRejected.
void PlayerPageOpen::failOpen(int attempt, OpenFailureKind kind, std::optional<QString> detail) {
    PlaybackRun& run = page_.run();
    if (page_.run().closing || attempt != run.open.openAttempt ||
        (run.open.openPhase == PlayerOpenPhase::failed &&
         run.open.openFailure == OpenFailureKind::certificateRejected))
        return;
    fileLog().warning(kPlayerPageOpenTag, QStringLiteral("Initial open failed: %1 %2")
                                              .arg(toString(kind), detail.value_or(QString())));
    // Only a silent video failure has a codec to pass on. applyFileEnd stores videoUndecodable
    // before it calls here, which is why the value can be read at this point.
    const std::optional<QString> trackerDetail =
        kind == OpenFailureKind::videoUndecodableSilent && run.open.videoUndecodable
            ? std::optional(run.open.videoUndecodable->codec)
            : std::nullopt;
    page_.runtime().openResult->failed(kind, trackerDetail, run.open.unsupportedVideo);
    // A recovery scheduled earlier must not fire for a file that has been given up.
    page_.run().recoverer().cancelTimers();
    // The stop is started but not awaited, since this method is synchronous. It needs the run's
    // lease, so without one there is nothing to stop.
    if (PlayerSession* session = page_.runtime().session(); session && page_.run().lease)
        spawn(session->stop(page_.run().lease), QStringLiteral("PlayerPage"));
    run.open.openPhase = PlayerOpenPhase::failed;
    run.open.openFailure = kind;
    run.recovery.recoveryPhase = RecoveryPhase::none;
    run.recovery.probing = false;
    run.recovery.retryAt.reset();
    page_.run().view().runChanged();
}

// Adds the details of the credential problem to the run and then fails the open the usual way.
// Because it may wait for the source type, it checks the attempt again before writing anything.
QCoro::Task<> PlayerPageOpen::failOpenForCredentials(int attempt, CredentialStatus status,
                                                     std::optional<QString> detail) {
    QPointer<PlayerPageController> alive(&page_);
    std::optional<SourceType> type;
    try {
        // The source type only refines what is recorded. If it cannot be resolved the type stays
        // empty, the media server flag becomes false and the failure is still recorded.
        type = co_await page_.run().routes().resolveSourceType();
    } catch (...) {
        bestEffort(FailureLevel::debug, kPlayerPageOpenTag,
                   QStringLiteral("Resolving the source type"));
    }
    if (!alive || isStale(attempt))
        co_return;
    // Both values are written before failOpen, because failOpen is what notifies the view of the
    // change.
    page_.run().open.credentialStatus = status;
    page_.run().open.credentialSourceIsMediaServer =
        type && sourceTypeCategory(*type) == SourceCategory::mediaServer;
    failOpen(attempt, OpenFailureKind::credentialsUnavailable, std::move(detail));
}

// The result says whether the session holds a refusal, not whether this call raised anything new:
// it is also true when showUnsupportedVideo finds the verdict already handled. switchSteps relies
// on it to end a failed switch.
bool PlayerPageOpen::showUnsupportedVideoIfRefused() {
    PlayerSession* session = page_.runtime().session();
    if (!session || !session->state().unsupportedVideoCodec)
        return false;
    showUnsupportedVideo(*session->state().unsupportedVideoCodec);
    return true;
}

// An unsupported codec fails the run at once. An unrecognized format goes through
// showUnrecognizedFormat first, because a credential problem may turn out to be the real cause.
void PlayerPageOpen::showUnsupportedVideo(const UnsupportedVideo& verdict) {
    PlaybackRun& run = page_.run();
    const bool unrecognized = verdict.kind == UnsupportedVideoKind::unrecognizedFormat;
    const OpenFailureKind matching =
        unrecognized ? OpenFailureKind::unrecognizedFormat : OpenFailureKind::unsupportedVideoCodec;
    if (run.open.openPhase == PlayerOpenPhase::failed && run.open.openFailure == matching)
        return;
    // The unrecognized path waits before it fails the run, so the phase test above cannot catch a
    // repeat that arrives meanwhile. The pair can: after (2, A) a second (2, A) is dropped, while
    // a retry gives (3, A) and a switch gives (2, B), and both are handled as new.
    const std::pair<int, QString> shownFor{run.open.openAttempt, run.open.openedUrl.value_or(QString())};
    if (unrecognized && run.open.unrecognizedShownFor == shownFor)
        return;
    run.open.unsupportedVideo = verdict;
    page_.run().view().hideSnackBar();
    if (unrecognized) {
        run.open.unrecognizedShownFor = shownFor;
        spawn(showUnrecognizedFormat(verdict), QStringLiteral("PlayerPage"));
    } else {
        failOpen(run.open.openAttempt, OpenFailureKind::unsupportedVideoCodec,
                 QStringLiteral("unsupported video (%1)").arg(verdict.toString()));
    }
}

// The verdict is taken by value because the caller's reference need not outlive the wait. A local
// file or a known TLS failure skips the credential question, leaving the status empty, so the kind
// is then chosen from the verdict alone.
QCoro::Task<> PlayerPageOpen::showUnrecognizedFormat(UnsupportedVideo verdict) {
    QPointer<PlayerPageController> alive(&page_);
    const int n = page_.run().open.openAttempt;
    std::optional<CredentialStatus> status;
    if (verdict.kind == UnsupportedVideoKind::unrecognizedFormat &&
        !page_.run().open.playingLocalFile && !page_.run().recovery.tlsFailure) {
        QCoro::Task<std::optional<CredentialStatus>> asking =
            page_.run().routes().credentialProblemAfterFailure(page_.run().item->sourceId());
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

// Decides whether an error at the end of a file concerns the file this page opened, from the
// session's current URL, the lease, openedUrl and the switch flag. There is one slot for a held
// back error, so a later one replaces it. Any other action leaves the error logged and nothing
// more.
void PlayerPageOpen::onFileEnded(const FileEndError& error) {
    PlayerPageFields& f = page_.mutableFields();
    PlaybackRun& run = page_.run();
    PlayerSession* session = page_.runtime().session();
    if (page_.run().closing || !session)
        return;
    const VideoRouteChangeAction action =
        videoRouteChangeAction(session->state().currentMediaUrl.value_or(QString()),
                               session->holds(page_.run().lease), run.open.openedUrl, f.switchingItem);
    fileLog().info(kPlayerPageOpenTag,
                   QStringLiteral("%1 → %2").arg(error.toString(), toWire(action)));
    if (action == VideoRouteChangeAction::apply)
        applyFileEnd(error);
    else if (action == VideoRouteChangeAction::defer)
        f.deferredFileEnd = error;
}

void PlayerPageOpen::applyFileEnd(const FileEndError& error) {
    PlaybackRun& run = page_.run();
    if (run.open.openPhase == PlayerOpenPhase::failed) {
        // Once failed, the run takes no new failure from here. The exception is a silent video
        // card whose picture details have changed since; those are updated in place, and equal
        // details cause no needless view update.
        if (run.open.openFailure == OpenFailureKind::videoUndecodableSilent && error.picture &&
            error.picture != run.open.videoUndecodable) {
            run.open.videoUndecodable = error.picture;
            page_.run().view().runChanged();
        }
        return;
    }
    // The response depends on more than the error: a TLS failure, a local file and playback
    // already seen all weigh in. Three of its alternatives are acted on below; with any other the
    // run is left as it is.
    const FileEndResponse response =
        fileEndResponse(error, run.recovery.tlsFailure != nullptr, run.open.playingLocalFile, run.report.playbackObserved);
    fileLog().info(kPlayerPageOpenTag, QStringLiteral("file ended with an error: %1 → %2")
                                           .arg(error.toString(), toString(response)));
    if (const auto* card = std::get_if<FileEndCard>(&response)) {
        // Stored first, because failOpen takes the codec for the tracker from this field.
        run.open.videoUndecodable = error.picture;
        page_.run().view().hideSnackBar();
        failOpen(run.open.openAttempt, card->kind, error.toString());
    } else if (std::holds_alternative<FileEndUnrecognizedFormat>(response)) {
        showUnsupportedVideo(UnsupportedVideo{QString(), UnsupportedVideoKind::unrecognizedFormat});
    } else if (std::holds_alternative<FileEndAskCredentials>(response)) {
        spawn(credentialsAfterFileEnd(error), QStringLiteral("PlayerPage"));
    }
}

// Settles whether a file that ended with an error did so because of the source's credentials. Only
// a real credential problem fails the run; otherwise the error is left to recovery.
QCoro::Task<> PlayerPageOpen::credentialsAfterFileEnd(FileEndError error) {
    QPointer<PlayerPageController> alive(&page_);
    const int n = page_.run().open.openAttempt;
    QCoro::Task<std::optional<CredentialStatus>> asking =
        page_.run().routes().credentialProblemAfterFailure(page_.run().item->sourceId());
    const std::optional<CredentialStatus> status = co_await std::move(asking);
    // While the question was pending another handler may have failed the run or recorded a TLS
    // failure. That reason stands, and this answer is dropped.
    if (!alive || isStale(n) || page_.run().open.openPhase == PlayerOpenPhase::failed ||
        page_.run().recovery.tlsFailure)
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

// Undoes only what a rejected certificate left behind. With that cause and a failed recovery
// phase, the result is serverUnreachable and no phase. With any other cause, both the cause and
// the phase stay as they were, so a recovery in progress is not disturbed.
void PlayerPageOpen::clearCertificateFailure() {
    PlaybackRun& run = page_.run();
    run.recovery.tlsFailure.reset();
    run.recovery.tlsProbe.reset();
    if (run.recovery.failureCause == FailureCause::certificateRejected) {
        run.recovery.failureCause = FailureCause::serverUnreachable;
        if (run.recovery.recoveryPhase == RecoveryPhase::failed)
            run.recovery.recoveryPhase = RecoveryPhase::none;
    }
}

// Retries in one of two ways. A run that never reached started is opened again from scratch under
// a new attempt number; one that was playing keeps its number and goes through recovery.
void PlayerPageOpen::retryNow() {
    PlaybackRun& run = page_.run();
    clearCertificateFailure();
    if (run.open.openPhase != PlayerOpenPhase::started) {
        retryOpen();
        return;
    }
    PlaybackRecovery& recovery = page_.run().recoverer();
    recovery.cancelTimers();
    // A retry asked for here begins with a full allowance, so rounds and attempts used up earlier
    // do not count against it.
    run.recovery.recoveryRounds = 0;
    run.recovery.recoveryAttempts = 0;
    recovery.resetPrematureEofTracking();
    // Set before recovery is launched, so the view leaves its waiting or failed state at once
    // rather than when the first step reports back.
    run.recovery.recoveryPhase = RecoveryPhase::reconnecting;
    run.recovery.probing = false;
    run.recovery.retryAt.reset();
    page_.run().view().runChanged();
    spawn(recovery.recoverPlayback(), QStringLiteral("PlayerPage"));
}

// Reopens and then gives focus back to the page, except when an overlay owns it, since taking
// focus away would leave that overlay's controls without keys.
void PlayerPageOpen::retryOpen() {
    if (page_.run().closing)
        return;
    restartOpen();
    if (!page_.overlayOwnsFocus())
        page_.run().view().restoreFocus();
}

// Clears the recovery counts, the grace period and the premature end tracking, none of which
// runOpenAttempt resets itself. Starting an attempt directly would carry the old counts into the
// new file.
void PlayerPageOpen::restartOpen() {
    PlaybackRun& run = page_.run();
    if (page_.run().closing)
        return;
    page_.run().recoverer().cancelTimers();
    run.recovery.recoveryRounds = 0;
    run.recovery.recoveryAttempts = 0;
    run.recovery.recoveryGraceUntil.reset();
    page_.run().recoverer().resetPrematureEofTracking();
    spawn(runOpenAttempt(), QStringLiteral("PlayerPage"));
}

// Answers in text whether the key was used up. An overlay that owns the focus gets its keys
// untouched. While recovery is waiting, a select key retries at once, but not during a probe; then
// it is treated like any other startup key.
QString PlayerPageOpen::handleStartupKey(int key) {
    const StartupOverlay overlay = page_.startupOverlay();
    if (overlayOwnsFocus(overlay))
        return QStringLiteral("ignored");
    const bool select = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select ||
                        key == Qt::Key_Space;
    if (overlay == StartupOverlay::recoveryWaiting && !page_.run().recovery.probing && select) {
        retryNow();
        return QStringLiteral("handled");
    }
    // Playback keys are swallowed so they do not act on a player that is not ready.
    return isSwallowedAtStartup(key) ? QStringLiteral("handled") : QStringLiteral("ignored");
}

// Moves the run from starting to started on the first sign of playback, judged by duration,
// buffering and last position. It can be called as often as wanted: outside the starting phase it
// does nothing, so the tracker hears of the start once per open.
void PlayerPageOpen::checkStarted() {
    PlaybackRun& run = page_.run();
    PlayerSession* session = page_.runtime().session();
    if (run.open.openPhase != PlayerOpenPhase::starting || page_.run().closing || !session)
        return;
    const PlayerState& state = session->state();
    if (!isPlaybackStartSignal(state.duration, state.isBuffering, session->lastPosition()))
        return;
    fileLog().info(kPlayerPageOpenTag, QStringLiteral("Initial open reached playback"));
    page_.runtime().openResult->started();
    run.open.openPhase = PlayerOpenPhase::started;
    page_.run().view().runChanged();
}

// Only the tracker is told. The attempt goes on and can still reach started afterwards.
void PlayerPageOpen::openTimedOut() { page_.runtime().openResult->timedOut(); }

void PlayerPageOpen::onEnded(const PlaybackEndSignal&) {
    // A default signal is enough here, because handleEnd reads the signal only for interruptions.
    spawn(handleEnd({}, false), QStringLiteral("PlayerPage"));
}

void PlayerPageOpen::onInterrupted(const PlaybackEndSignal& signal) {
    spawn(handleEnd(signal, true), QStringLiteral("PlayerPage"));
}

// Handles a true end and a broken stream in one path. An interruption is first recovered or left
// waiting; only when recovery is used up and the item counts as watched does it fall through to
// the queue rules that a true end reaches directly.
QCoro::Task<> PlayerPageOpen::handleEnd(PlaybackEndSignal signal, bool interrupted) {
    QPointer<PlayerPageController> alive(&page_);
    PlayerPageFields& f = page_.mutableFields();
    PlaybackRun& run = page_.run();
    PlayerPageRuntime& rt = page_.runtime();
    PlayerSession* session = rt.session();
    if (!session)
        co_return;
    if (interrupted) {
        // In each of these states something else already decides what happens to the file, so
        // starting a recovery as well would interfere with it.
        if (f.switchingItem || run.recovery.recovering || run.open.openInFlight ||
            run.open.openPhase == PlayerOpenPhase::failed || page_.run().closing || run.recovery.tlsFailure)
            co_return;
        // Interruptions within 10 seconds of the last one, in either direction and including
        // exactly 10, count as the same trouble spot. Breaks at 600 s and 607 s give a count of 2.
        // The reference moves along, so 616 s makes it 3, being 9 s from 607; a break at 640 s
        // starts again at 1.
        if (run.recovery.interruptionPosition &&
            abs(signal.position - *run.recovery.interruptionPosition) <= microseconds(seconds(10)))
            ++run.recovery.interruptionCount;
        else
            run.recovery.interruptionCount = 1;
        run.recovery.interruptionPosition = signal.position;
        fileLog().warning(kPlayerPageOpenTag,
                          QStringLiteral("Stream interrupted at %1s of %2s (attempt %3/%4)")
                              .arg(duration_cast<seconds>(signal.position).count())
                              .arg(duration_cast<seconds>(signal.duration).count())
                              .arg(run.recovery.interruptionCount)
                              .arg(PlaybackRecovery::kMaxAttempts));
        // The comparison includes the limit, so the interruption numbered kMaxAttempts is still
        // recovered and the one after it is not. Each gets a fresh set of recovery attempts.
        if (run.recovery.interruptionCount <= PlaybackRecovery::kMaxAttempts) {
            run.recovery.recoveryAttempts = 0;
            co_await page_.run().recoverer().recoverPlayback();
            co_return;
        }
        // Before the watched threshold, giving up would lose part of the item, so the run waits
        // instead. Past it, the missing rest is treated as if the item had ended.
        if (!isWatched(signal.progress())) {
            page_.run().recoverer().enterWaitingPhase();
            co_return;
        }
        fileLog().info(kPlayerPageOpenTag,
                       QStringLiteral("Premature EOF past %1% with recovery exhausted - "
                                      "treating as end of media")
                           .arg(qRound(kCreditsShare * 100)));
    }
    if (!alive || run.open.openPhase != PlayerOpenPhase::started || page_.run().closing)
        co_return;
    PlayQueueManager* queue = rt.queue();
    if (!queue)
        co_return;
    const PlayQueueState queueState = queue->state();
    // A single item on repeat is rewound and played in the open file, which avoids a full switch
    // to the same item. If a switch is already under way, neither happens, as the seek could hit
    // the wrong file.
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
    // Repeating the whole queue wraps around. With three items, the end of index 0 or 1 moves on
    // by one, and the end of index 2 goes back to index 0.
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

// Moves on without the viewer asking. autoAdvance may pass over items, and a count above zero is
// announced to the viewer. The title is set before the switch so the view can name the target
// early; switchToItem clears it at the end.
QCoro::Task<> PlayerPageOpen::playNextAuto() {
    PlayQueueManager* queue = page_.runtime().queue();
    if (!queue || !canNavigateQueue())
        co_return;
    const std::optional<PlayQueueManager::Advance> advance = queue->autoAdvance();
    if (!advance)
        co_return;
    page_.mutableFields().switchingToTitle = advance->item.title();
    page_.run().view().runChanged();
    if (advance->skipped > 0)
        page_.run().view().showSnackBar(qtTrId("player.skippedWatchedEpisodes", advance->skipped));
    QCoro::Task<> switching = switchToItem(advance->item, QStringLiteral("auto"), false);
    co_await std::move(switching);
}

// Acts on the skip state for the intro and the credits separately. The intro is marked as skipped
// in the same call that requests the seek, without waiting for the seek to finish.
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
    // Credits are cut short only if another item follows. On the last item they play out, even
    // when the whole queue repeats, and handleEnd then does the wrapping.
    if (state.repeatMode == RepeatMode::one || !state.hasNext())
        return;
    // Repeating the queue takes the plain next item, as handleEnd does in that mode, while
    // otherwise the automatic advance may pass items over.
    if (state.repeatMode == RepeatMode::all)
        spawn(playNext(), QStringLiteral("PlayerPage"));
    else
        spawn(playNextAuto(), QStringLiteral("PlayerPage"));
}

// Collects the three marker kinds used here and ignores others. If a kind occurs twice, the later
// entry wins. A handle with none of them leaves the markers already set alone, whereas a single
// creditsStart replaces the set with two empty intro values.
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

// Records a rejected certificate and shows it in the form that fits the phase: as a recovery state
// if playback had started, otherwise as a failed open. The full diagnosis arrives later and is
// filled in then.
void PlayerPageOpen::onTlsFailure(std::shared_ptr<PlaybackTlsFailure> failure) {
    PlaybackRun& run = page_.run();
    PlayerSession* session = page_.runtime().session();
    // Failures are compared by pointer, so the same object reported twice is handled once while a
    // new object is let through. Without the lease, the session's file is not this run's.
    if (page_.run().closing || !failure || failure == run.recovery.tlsFailure || !session || !session->holds(page_.run().lease))
        return;
    const QString phase = failure->afterStart() ? QStringLiteral("midstream") : QStringLiteral("open");
    const auto sourceId = page_.run().item->sourceId();
    std::optional<SourceType> type;
    // The source type is needed only for the log and the report, so it is looked up in the cache
    // without waiting and falls back to "unknown".
    if (sourceId) {
        const auto cached = run.open.tlsPolicyCache.constFind(*sourceId);
        if (cached != run.open.tlsPolicyCache.cend())
            type = cached->second;
    }
    const QString typeName = type ? toWire(*type) : QStringLiteral("unknown");
    fileLog().warning(kPlayerPageOpenTag,
                      QStringLiteral("Server certificate rejected (%1, %2); playback stopped")
                          .arg(phase, typeName));
    run.recovery.tlsFailure = failure;
    // Whatever is known so far is stored now, so the view has something to show before the future
    // completes.
    run.recovery.tlsProbe = failure->diagnosis();
    QPointer<PlayerPageController> alive(&page_);
    spawn(
        [alive, failure, phase, typeName]() -> QCoro::Task<> {
            const TlsProbeResult diagnosis = co_await failure->diagnosisFuture();
            co_await SecurityAnalytics::reportTlsCertRejected(diagnosis, phase, typeName);
            // The report above goes out even if the page has closed. The run is updated only if
            // this failure is still the current one, since a retry clears it and a late diagnosis
            // must not bring it back.
            if (alive && alive->run().recovery.tlsFailure == failure) {
                alive->run().recovery.tlsProbe = diagnosis;
                alive->rebuild();
            }
        },
        QStringLiteral("PlayerPage"));
    if (run.open.openPhase == PlayerOpenPhase::started)
        page_.run().recoverer().enterCertificateRejectedPhase();
    else
        failOpen(run.open.openAttempt, OpenFailureKind::certificateRejected,
                 QStringLiteral("server certificate rejected"));
}

// Works like onFileEnded, but the URL comes from the signal itself. During a switch the change can
// be kept in its own slot, where a later one replaces it.
void PlayerPageOpen::onVideoRouteChanged(const VideoRouteChange& change) {
    PlayerPageFields& f = page_.mutableFields();
    PlaybackRun& run = page_.run();
    PlayerSession* session = page_.runtime().session();
    if (page_.run().closing || !session)
        return;
    const VideoRouteChangeAction action =
        videoRouteChangeAction(change.url, session->holds(page_.run().lease), run.open.openedUrl, f.switchingItem);
    fileLog().info(kPlayerPageOpenTag,
                   QStringLiteral("%1 → %2").arg(change.toString(), toWire(action)));
    if (action == VideoRouteChangeAction::apply) {
        applyVideoRouteChange(change);
    } else if (action == VideoRouteChangeAction::defer) {
        f.deferredRouteChange = change;
    }
}

// Callers ask this before they touch the queue. switchToItem refuses in the same states, but its
// refusal would come after next() or goToIndex() had been called, and the queue could then
// disagree with what is playing.
bool PlayerPageOpen::canNavigateQueue() const {
    const PlayerPageFields& f = page_.fields();
    const PlaybackRun& run = page_.run();
    return !f.switchingItem && run.open.openPhase == PlayerOpenPhase::started && !page_.run().closing;
}

// Takes the plain next item without passing any over. byViewer goes through to the session's
// beginMediaSwitch and tells an automatic move from a chosen one.
QCoro::Task<> PlayerPageOpen::playNext(bool byViewer) {
    PlayQueueManager* queue = page_.runtime().queue();
    if (!queue || !canNavigateQueue())
        co_return;
    const std::optional<PlayerMediaItem> next = queue->next();
    if (!next)
        co_return;
    page_.mutableFields().switchingToTitle = next->title();
    page_.run().view().runChanged();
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
    page_.run().view().runChanged();
    QCoro::Task<> switching = switchToItem(*previous, QStringLiteral("previous"));
    co_await std::move(switching);
}

// An index for which the queue returns no item leaves the current one playing. Unlike the next and
// previous moves, this one sets no title ahead of the switch.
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

// Only a refusal needs a response; a route change without an unsupported verdict leaves the run
// unchanged.
void PlayerPageOpen::applyVideoRouteChange(const VideoRouteChange& change) {
    if (const auto unsupported = change.verdict.unsupported)
        showUnsupportedVideo(*unsupported);
}

// Wraps switchSteps in what must happen around each switch: the session's begin and end calls, the
// switch flag, and the replay of signals held back. The item and reason are taken by value because
// they must outlast the waits.
QCoro::Task<> PlayerPageOpen::switchToItem(PlayerMediaItem item, QString reason, bool byViewer) {
    QPointer<PlayerPageController> alive(&page_);
    PlayerPageFields& f = page_.mutableFields();
    PlaybackRun& run = page_.run();
    PlayerPageRuntime& rt = page_.runtime();
    // The session adapter may die with the page before the switch ends.
    QPointer<PlayerSession> session(rt.session());
    if (page_.run().closing || f.switchingItem || run.open.openPhase != PlayerOpenPhase::started || !session)
        co_return;
    fileLog().info(kPlayerPageOpenTag,
                   QStringLiteral("Switching item (%1%2)")
                       .arg(reason, byViewer ? QString() : QStringLiteral(", automatic")));
    // Raised before switchStarted is emitted and before the first wait, so a second switch asked
    // for in between is refused.
    f.switchingItem = true;
    rt.openResult->flush();
    const qint64 token = session->beginMediaSwitch(byViewer);
    // With no URL set, signals cannot match the file being left. Signals held from before are
    // dropped too, as they concern that file.
    run.open.openedUrl.reset();
    f.deferredRouteChange.reset();
    f.deferredFileEnd.reset();
    emit page_.switchStarted();
    page_.run().view().runChanged();
    std::exception_ptr failure;
    try {
        QCoro::Task<> switching = switchSteps(std::move(item));
        co_await std::move(switching);
    } catch (...) {
        // Kept so that the session's switch is ended and the flag lowered before the error goes on
        // to the caller. Otherwise a failed resolve would leave the page switching for good, with
        // further moves refused.
        failure = std::current_exception();
    }
    if (session)
        session->endMediaSwitch(token);
    // f and run refer to data inside the page, so they are touched only while it exists. The
    // session has its own guard and is told of the end either way.
    if (alive) {
        f.switchingItem = false;
        f.switchingToTitle.reset();
        page_.run().view().runChanged();
        // A held route change counts only if its URL is the one the switch opened, and a held file
        // error only if the session still reports it. The route goes first: if it fails the run at
        // once, applyFileEnd meets the failed phase and raises no second card.
        const std::optional<VideoRouteChange> route = std::exchange(f.deferredRouteChange, std::nullopt);
        if (route && !page_.run().closing && route->url == run.open.openedUrl)
            applyVideoRouteChange(*route);
        const std::optional<FileEndError> fileEnd = std::exchange(f.deferredFileEnd, std::nullopt);
        if (fileEnd && !page_.run().closing && session && session->state().fileEndError == *fileEnd)
            applyFileEnd(*fileEnd);
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Does the switch itself in order: close off the old item, resolve and adopt the new one, open it,
// then start its tracking, resume and track choices. Exceptions pass through to switchToItem.
QCoro::Task<> PlayerPageOpen::switchSteps(PlayerMediaItem item) {
    QPointer<PlayerPageController> alive(&page_);
    PlayerPageFields& f = page_.mutableFields();
    PlaybackRun& run = page_.run();
    PlayerPageRuntime& rt = page_.runtime();
    PlayerSession* session = rt.session();
    // A switch does not raise openAttempt, so there is no number to compare; the page's existence
    // and the closing flag decide.
    const auto live = [alive] { return alive && !alive->closing(); };

    // The item being left: a thumbnail when it has none, its progress and its server session.
    rt.captureIfNoThumbnail();
    // Started while run.item still names the item being left, so it must stay above the assignment
    // further down.
    spawn(page_.run().reports().savePlaybackProgress(), QStringLiteral("PlayerPage"));
    if (page_.run().item && page_.run().item->sourceId() && page_.run().item->path()) {
        // Position and duration are read only while the lease is held. Without it they would
        // describe another holder's file, so the stop is reported without them.
        const bool held = session->holds(page_.run().lease);
        page_.run().reports().reportPlaybackStop(held ? std::optional(session->state().position) : std::nullopt,
                                        held ? std::optional(session->state().duration) : std::nullopt);
    }
    rt.endTracking(QStringLiteral("switched"));
    page_.run().recoverer().cancelTimers();

    QCoro::Task<PlaybackUrl> resolving = page_.run().routes().getPlaybackUrl(item, false);
    const PlaybackUrl resolved = co_await std::move(resolving);
    if (!live())
        co_return;
    // The item is replaced only after its URL is known. If resolving throws, the run still names
    // the old item.
    page_.run().item = item.withUrl(resolved.url);
    run.open.playingLocalFile = resolved.isLocal;
    run.resume.resumeSettled = false;
    run.report.playbackObserved = false;
    page_.run().reports().resetProgressTracking();
    ++run.resume.resumeGeneration;
    // The old item's choices in flight must not touch the new file.
    ++run.trackChoice.subtitleChoiceGeneration;
    ++run.trackChoice.audioChoiceGeneration;
    page_.run().view().runChanged();
    page_.syncAudioSession();
    PlayerSubtitleChoice* choice = rt.services.subtitleChoice;
    if (choice)
        choice->reset();
    page_.run().trackChooser().retireStreamingSidecars();
    page_.run().comments().clear();
    // Left in place, the old item's markers could make handleAutoSkip seek in the new file or skip
    // ahead too early.
    if (rt.services.skips)
        rt.services.skips->clearMarkers();
    if (choice)
        choice->attachPlayer();

    QCoro::Task<PlaybackTlsPolicy> deciding = page_.run().routes().tlsPolicyFor(item);
    const PlaybackTlsPolicy policy = co_await std::move(deciding);
    if (!live())
        co_return;
    clearCertificateFailure();
    // Set just before the open, since a route change held back during the switch is later compared
    // with this URL.
    run.open.openedUrl = resolved.url;
    page_.run().view().runChanged();

    // The switch passes the route's headers, so a source with a login plays after a switch.
    QCoro::Task<PlayerOpenOutcome> opening =
        session->open(resolved.url, page_.run().lease, item.title(), policy, resolved.headers);
    const PlayerOpenOutcome outcome = co_await std::move(opening);
    if (!live())
        co_return;
    // The player now belongs to another holder, so the remaining steps must not change its speed,
    // position or tracks.
    if (outcome == PlayerOpenOutcome::superseded && !session->holds(page_.run().lease))
        co_return;
    if (outcome == PlayerOpenOutcome::failed && showUnsupportedVideoIfRefused())
        co_return;

    // A queue item plays without a server session handle.
    run.open.playbackHandle.reset();
    run.open.playMethod.reset();
    page_.run().recoverer().resetPrematureEofTracking();
    page_.run().recoverer().clearRecoveryPhase();
    run.open.loopbackUrl = isLoopbackUrl(resolved.url);
    run.report.stopReported = false;
    spawn(rt.startTracking(page_.run().routes().resolveSourceType()), QStringLiteral("PlayerPage"));

    // A speed boost in force is not carried over: the speed before it is.
    double speed = session->state().playbackSpeed;
    // With a restore speed of 1.25 during a boost to 2.0, the session reads 2.0 but the new item
    // gets 1.25. The exchange also empties the field, so the end of the boost is not applied again
    // later.
    if (f.boostRestoreSpeed)
        speed = *std::exchange(f.boostRestoreSpeed, std::nullopt);
    if (speed != 1.0) {
        QCoro::Task<> speeding = session->setPlaybackSpeed(speed);
        co_await std::move(speeding);
        if (!live())
            co_return;
    }
    // No promise is passed here, unlike in runOpenAttempt, because the switch sends no start
    // report that depends on the resume decision.
    spawn(page_.run().resumer().resumeFromSavedPosition(), QStringLiteral("PlayerPage"));
    spawn(page_.run().trackChooser().applySmartSubtitle(), QStringLiteral("PlayerPage"));
    spawn(page_.run().trackChooser().applySmartAudioTrack(), QStringLiteral("PlayerPage"));
    page_.run().comments().afterSwitch();
}

} // namespace kestro

/*
 * Brings a stalled or interrupted playback back. Buffering starts a check that ticks each second;
 * stallTick() decides whether the stall deserves a recovery, and recoverPlayback() opens the item
 * afresh at the saved position. When that fails, enterWaitingPhase() backs off, probeAndRetry()
 * tests the source and tries again, and enterFailedPhase() ends the ladder once the rounds are
 * spent. The progress of all this is kept in run_.recovery, with eligible() as the common gate.
 * Attempts count quick retries, rounds count the waits between them, and only a success or real
 * playback progress clears the rounds here.
 */
#include "domain/playback/run/playback_recovery.h"

#include "core/logging/file_log_service.h"
#include "domain/playback/run/playback_run.h"
#include "domain/playback/run/player_session.h"
#include "domain/playback/watch_rules.h"
#include "domain/sources/smb/smb_channel.h"
#include "domain/sources/source_manager.h"
#include "toolkit/async/delay.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/clock.h"
#include "toolkit/value_text.h"

namespace kestro {

using namespace std::chrono;

namespace {

const QString kPlaybackRecoveryTag = QStringLiteral("Player");

// A failure of one recovery attempt: logged, then the ladder waits.
struct RecoveryFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace

microseconds PlaybackRecovery::now() const { return Clock::instance().monotonic(); }

// Refuses recovery while another one runs, an open is in flight or has failed, the run is closing,
// or a certificate was rejected. With ignoreRecovering a recovery can test the other conditions
// from within, where recovering is its own flag.
bool PlaybackRecovery::eligible(bool ignoreRecovering) const {
    return (ignoreRecovering || !run_.recovery.recovering) && !run_.open.openInFlight &&
           run_.open.openPhase != PlayerOpenPhase::failed && !run_.closing && !run_.recovery.tlsFailure;
}

void PlaybackRecovery::markStallClock() { run_.recovery.stallClockStart = now(); }

// Only growth past the highest buffer seen counts as progress. Readings of 12 s, 10 s and 13 s
// restart the stall clock at 12 and 13, not at 10.
void PlaybackRecovery::onBuffer(microseconds buffer) {
    if (buffer > run_.recovery.bufferedHighWater) {
        run_.recovery.bufferedHighWater = buffer;
        run_.recovery.stallClockStart = now();
    }
}

void PlaybackRecovery::onBufferingChange(bool buffering) {
    if (run_.closing)
        return;
    run_.tracker.setBuffering(buffering);
    if (buffering) {
        fileLog().debug(kPlaybackRecoveryTag, QStringLiteral("Buffering started"));
        startStallCheck();
        return;
    }
    fileLog().debug(kPlaybackRecoveryTag, QStringLiteral("Buffering ended"));
    cancelStallCheck();
    // Back to zero so that the first data of the next stall counts as progress, even if that stall
    // has a smaller buffer than this one had.
    run_.recovery.bufferedHighWater = microseconds(0);
    // The end of buffering can be the moment a starting open turns out to be playing.
    run_.opener().checkStarted();
}

// Starting again replaces the running check and counts the stall from now.
void PlaybackRecovery::startStallCheck() {
    cancelStallCheck();
    run_.recovery.stallClockStart = now();
    stallCheck_.start(run_.services().timers, seconds(1), [this] {
        // One tick at a time: a tick that awaits the SMB check holds the next ones back.
        if (!stallTickRunning_)
            spawn(stallTick(), QStringLiteral("PlayerPage"));
    });
}

void PlaybackRecovery::cancelStallCheck() { stallCheck_.cancel(); }

// Stops the timers only; the phase, the counters and the retry time stay as they are.
void PlaybackRecovery::cancelTimers() {
    cancelStallCheck();
    probeTimer_.reset();
    countdown_.cancel();
}

// One look at a running stall. It ends in nothing to do, a restarted stall clock, the waiting
// phase, an error card for a local file, or a recovery.
QCoro::Task<> PlaybackRecovery::stallTick() {
    const RunAlive alive = run_.alive();
    PlayerSession* session = run_.session();
    if (!session || !session->state().isBuffering || !eligible())
        co_return;
    // Measured from the last buffer growth and not from the start of buffering, so a slow stream
    // that still gains data is left alone.
    const microseconds stalled = now() - run_.recovery.stallClockStart;
    if (stalled < kStallLimit)
        co_return;
    // A stream that was just re-opened has to fill its buffer, and recovering it again would throw
    // that work away.
    if (run_.recovery.recoveryGraceUntil && now() < *run_.recovery.recoveryGraceUntil) {
        fileLog().debug(kPlaybackRecoveryTag,
                        QStringLiteral("Buffer stalled but within post-recovery grace - waiting"));
        co_return;
    }
    if (const auto switchedAt = session->lastTrackSwitchAt(); switchedAt && now() - *switchedAt < kGrace) {
        fileLog().debug(kPlaybackRecoveryTag,
                        QStringLiteral("Buffer stalled right after a track switch - mpv is "
                                       "re-reading its cache, waiting"));
        co_return;
    }
    fileLog().warning(
        kPlaybackRecoveryTag,
        QStringLiteral("Buffer stalled for %1s").arg(duration_cast<seconds>(stalled).count()));
    if (!run_.open.playingLocalFile) {
        // A remote stream has no local server whose health could explain the stall, so it goes
        // straight to the attempt limit.
        if (!run_.open.loopbackUrl) {
            fileLog().warning(kPlaybackRecoveryTag,
                              QStringLiteral("Remote stream stalled (not via local stream "
                                             "server) - triggering recovery"));
        } else {
            fileLog().info(kPlaybackRecoveryTag, QStringLiteral("Checking socket health..."));
            // Held across the wait, which may outlast several one-second ticks; without it each of
            // them would start another health check.
            stallTickRunning_ = true;
            const QVariantMap health = co_await SmbChannel::ensureServerHealthy();
            // Checked before any member is touched, as this object may have gone with the run.
            if (!alive)
                co_return;
            stallTickRunning_ = false;
            const bool healthy = health.value(QStringLiteral("healthy")).toBool();
            const bool restarted = health.value(QStringLiteral("restarted")).toBool();
            // A healthy server that was not restarted means the data is merely slow, so the stall
            // is timed anew. A server that had to be restarted leads to recovery even if it is
            // healthy now.
            if (healthy && !restarted) {
                fileLog().info(kPlaybackRecoveryTag,
                               QStringLiteral("Socket is healthy, SMB download is slow - "
                                              "continuing to wait"));
                run_.recovery.stallClockStart = now();
                co_return;
            }
            fileLog().warning(kPlaybackRecoveryTag,
                              QStringLiteral("Socket unhealthy (healthy: %1, restarted: %2) - "
                                             "triggering recovery")
                                  .arg(value_text::boolean(healthy), value_text::boolean(restarted)));
            // A close, a new open or a certificate failure may have come during the health check.
            if (!eligible())
                co_return;
        }
        // Quick retries are spent; from here the slower ladder of waits and probes takes over.
        if (run_.recovery.recoveryAttempts >= kMaxAttempts) {
            fileLog().error(kPlaybackRecoveryTag,
                            QStringLiteral("Max recovery attempts reached (3), backing off"));
            enterWaitingPhase();
            co_return;
        }
    } else {
        const std::optional<QString> error = session->state().error;
        // A local file has no connection to repair, so without an error from the player the stall
        // is simply waited out.
        if (!error) {
            fileLog().info(kPlaybackRecoveryTag,
                           QStringLiteral("Local file playback - skipping SMB health check"));
            run_.recovery.stallClockStart = now();
            co_return;
        }
        fileLog().warning(kPlaybackRecoveryTag,
                          QStringLiteral("Local file has error during buffer stall: ") + *error);
        if (run_.recovery.recoveryAttempts >= kMaxAttempts) {
            fileLog().error(kPlaybackRecoveryTag,
                            QStringLiteral("Max recovery attempts reached for local file"));
            // A local file ends on an error card instead of the ladder: probeSource() calls local
            // files reachable without testing anything, so waiting rounds would tell nothing new.
            cancelStallCheck();
            run_.view().showPlayerError(error, session->state().unsupportedVideoCodec);
            co_return;
        }
    }
    ++run_.recovery.recoveryAttempts;
    // No check runs during the recovery; its finishing step starts one again if the player is
    // still buffering.
    cancelStallCheck();
    co_await recoverPlayback();
}

// One rung of the ladder: a wait, then a probe. Recoveries that fail and probes that fail both
// come here.
void PlaybackRecovery::enterWaitingPhase() {
    if (run_.open.openPhase == PlayerOpenPhase::failed)
        return;
    // Waiting cannot cure a rejected certificate. A started playback goes to its certificate card,
    // while an open that is still starting is left as it is.
    if (run_.recovery.tlsFailure) {
        if (run_.open.openPhase == PlayerOpenPhase::started)
            enterCertificateRejectedPhase();
        return;
    }
    cancelStallCheck();
    probeTimer_.reset();
    countdown_.cancel();
    run_.recovery.progressAnchor.reset();
    // The limit is tested before the count goes up. With the limit of 3 that the log names, calls
    // at counts 0, 1 and 2 each wait, and the fourth call gives up.
    if (run_.recovery.recoveryRounds >= kMaxRounds) {
        fileLog().warning(kPlaybackRecoveryTag,
                          QStringLiteral("Recovery rounds exhausted (3) - giving up"));
        enterFailedPhase();
        return;
    }
    // The delay is taken from the count before it is raised, so the first wait uses round 0
    // although the log calls it round 1.
    const milliseconds wait = backoffDelay(run_.recovery.recoveryRounds);
    ++run_.recovery.recoveryRounds;
    fileLog().info(kPlaybackRecoveryTag,
                   QStringLiteral("Backing off %1s before probe (round %2/%3)")
                       .arg(duration_cast<seconds>(wait).count())
                       .arg(run_.recovery.recoveryRounds)
                       .arg(kMaxRounds));
    run_.recovery.recoveryPhase = RecoveryPhase::waiting;
    run_.recovery.probing = false;
    run_.recovery.retryAt = now() + wait;
    run_.view().runChanged();
    // This timer only makes the view redraw the remaining seconds; the probe has its own timer
    // below.
    countdown_.start(run_.services().timers, seconds(1), [this] {
        if (run_.recovery.retryAt)
            run_.view().runChanged();
    });
    probeTimer_ = run_.services().timers(
        wait, [this] { spawn(probeAndRetry(), QStringLiteral("PlayerPage")); });
}

// The end of the ladder. The failure cause is left as the last probe or interruption set it, so
// the card can still tell what happened.
void PlaybackRecovery::enterFailedPhase() {
    // An open that never got to play is reported as timed out before the phase changes.
    if (run_.open.openPhase == PlayerOpenPhase::starting)
        run_.opener().openTimedOut();
    probeTimer_.reset();
    countdown_.cancel();
    cancelStallCheck();
    run_.recovery.progressAnchor.reset();
    run_.recovery.recoveryPhase = RecoveryPhase::failed;
    run_.recovery.probing = false;
    run_.recovery.retryAt.reset();
    run_.view().runChanged();
}

// The end for a certificate failure, reached without using up rounds. Unlike enterFailedPhase() it
// also stops the player and sets the cause.
void PlaybackRecovery::enterCertificateRejectedPhase() {
    probeTimer_.reset();
    countdown_.cancel();
    cancelStallCheck();
    run_.recovery.progressAnchor.reset();
    PlayerSession* session = run_.session();
    // A position kept by an earlier attempt wins. Otherwise the last one is read here, before the
    // stop below is started.
    if (!run_.recovery.recoveryPosition && session)
        run_.recovery.recoveryPosition = session->lastPosition();
    if (session && run_.lease)
        spawn(session->stop(run_.lease), QStringLiteral("PlayerPage"));
    run_.recovery.recoveryPhase = RecoveryPhase::failed;
    run_.recovery.failureCause = FailureCause::certificateRejected;
    run_.recovery.probing = false;
    run_.recovery.retryAt.reset();
    run_.view().runChanged();
}

// Rounds up so the countdown does not show 0 while time is left: 1200 ms gives (1200 + 999) / 1000
// = 2, and 1 ms gives 1. No retry planned, or one already due, gives 0.
int PlaybackRecovery::secondsUntilRetry() const {
    const auto& retryAt = run_.recovery.retryAt;
    if (!retryAt)
        return 0;
    const qint64 remaining = duration_cast<milliseconds>(*retryAt - now()).count();
    return remaining > 0 ? int((remaining + 999) / 1000) : 0;
}

// Runs when the back-off ends: a source that answers gets a recovery, one that does not gets the
// next waiting round.
QCoro::Task<> PlaybackRecovery::probeAndRetry() {
    const RunAlive alive = run_.alive();
    countdown_.cancel();
    run_.recovery.probing = true;
    // With the time cleared, secondsUntilRetry() gives 0 and the view can show the probe instead
    // of a countdown.
    run_.recovery.retryAt.reset();
    run_.view().runChanged();
    const bool reachable = co_await probeSource();
    // The run may have closed, begun a new open or met a certificate failure during the probe, and
    // the result then no longer matters.
    if (!alive || !eligible(true))
        co_return;
    run_.recovery.probing = false;
    run_.view().runChanged();
    if (reachable) {
        fileLog().info(kPlaybackRecoveryTag,
                       QStringLiteral("Source probe succeeded - re-opening stream"));
        run_.recovery.failureCause = FailureCause::streamInterrupted;
        // The quick attempts start afresh but the rounds do not, so a source that answers the
        // probe and still never plays runs out of rounds in the end.
        run_.recovery.recoveryAttempts = 0;
        run_.recovery.recoveryPhase = RecoveryPhase::reconnecting;
        run_.view().runChanged();
        co_await recoverPlayback();
    } else {
        fileLog().warning(kPlaybackRecoveryTag,
                          QStringLiteral("Source probe failed - source unreachable"));
        // Set before the next call, which may be the one that gives up and shows the cause.
        run_.recovery.failureCause = FailureCause::serverUnreachable;
        enterWaitingPhase();
    }
}

// True also when there is nothing to test: a local file, an item without a source, or no source
// manager. The re-open then has to show whether it works.
QCoro::Task<bool> PlaybackRecovery::probeSource() {
    SourceManager* sources = run_.services().sources;
    const auto sourceId = run_.item->sourceId();
    if (run_.open.playingLocalFile || !sourceId || !sources)
        co_return true;
    try {
        const std::shared_ptr<SourceAdapter> adapter = co_await sources->getAdapter(*sourceId);
        // Bounded, so that a source that never answers cannot hold up the ladder.
        QCoro::Task<ConnectionResult> testing =
            withTimeout(adapter->testConnection(), kProbeLimit, run_.services().timers);
        const ConnectionResult result = co_await std::move(testing);
        co_return result.ok;
    } catch (const std::exception& error) {
        fileLog().warning(kPlaybackRecoveryTag,
                          QStringLiteral("Source probe threw: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        fileLog().warning(kPlaybackRecoveryTag,
                          QStringLiteral("Source probe threw: unknown error"));
    }
    // A probe that threw counts as unreachable, the same as a connection test that was not ok.
    co_return false;
}

// An empty stage ends the display. The view is told either way, but only a real stage is logged.
void PlaybackRecovery::setStage(std::optional<RecoveryStage> stage) {
    run_.recovery.recoveryStage = stage;
    if (stage)
        fileLog().debug(kPlaybackRecoveryTag,
                        QStringLiteral("Recovery stage: ") + toWire(*stage));
    run_.view().runChanged();
}

// First settles the position and restarts the SMB stream server where one is used, then opens a
// fresh URL, waits for the player, seeks and plays. The attempt is a success only once the
// playhead moves or the player stays paused on purpose. Failures go to enterWaitingPhase(); a run
// that ended in between is left without touching its state.
QCoro::Task<> PlaybackRecovery::recoverPlayback() {
    if (!eligible())
        co_return;
    const RunAlive alive = run_.alive();
    PlayerSession* session = run_.session();
    // Set before the first wait, so a second call meanwhile is turned away by eligible().
    run_.recovery.recovering = true;
    if (run_.recovery.recoveryPhase != RecoveryPhase::reconnecting) {
        run_.recovery.recoveryPhase = RecoveryPhase::reconnecting;
        run_.view().runChanged();
    }
    fileLog().info(kPlaybackRecoveryTag,
                   QStringLiteral("Starting playback recovery, attempt: %1/%2")
                       .arg(run_.recovery.recoveryAttempts + 1)
                       .arg(kMaxAttempts));
    // The position saved by the first attempt outlives later ones. After a stall at 25:00, a
    // second attempt still aims there even if the re-opened player stands at 0.
    const bool fromLadder = run_.recovery.recoveryPosition.has_value();
    microseconds position = fromLadder ? *run_.recovery.recoveryPosition : session->state().position;
    fileLog().info(
        kPlaybackRecoveryTag,
        QStringLiteral("Saved position for recovery: %1s (from %2)")
            .arg(duration_cast<seconds>(position).count())
            .arg(fromLadder ? QStringLiteral("ladder anchor") : QStringLiteral("player state")));
    // A copy, because the run's item may change while this coroutine waits.
    const PlayerMediaItem item = *run_.item;
    const auto& history = run_.services().history;
    bool failed = false;
    try {
        // A position still at the start may only mean that the player lost its place, so the watch
        // history is asked. A finished entry is ignored, as its position would lead to the end. If
        // the history cannot be read, recovery goes on with the position it has.
        if (!isPastStart(duration_cast<seconds>(position)) && item.sourceId() && item.path() &&
            history && history->item) {
            try {
                QCoro::Task<std::optional<HistoryItem>> reading =
                    history->item(*item.sourceId(), *item.path());
                const std::optional<HistoryItem> entry = co_await std::move(reading);
                if (!alive)
                    co_return;
                if (entry && !entry->finished && isPastStart(duration_cast<seconds>(entry->position))) {
                    position = entry->position;
                    fileLog().info(kPlaybackRecoveryTag,
                                   QStringLiteral("Using history position for recovery: %1s")
                                       .arg(duration_cast<seconds>(position).count()));
                }
            } catch (...) {
                fileLog().error(kPlaybackRecoveryTag,
                                QStringLiteral("Failed to get history position for recovery"));
            }
        }
        // Kept for the next attempt, which finds it as its ladder anchor if this one fails.
        run_.recovery.recoveryPosition = position;
        // Only a stream served through the loopback address depends on the local server; for
        // others a restart would change nothing.
        if (!run_.open.playingLocalFile && run_.open.loopbackUrl) {
            setStage(RecoveryStage::server);
            fileLog().info(kPlaybackRecoveryTag,
                           QStringLiteral("Restarting SMB stream server..."));
            const QVariantMap answer = co_await SmbChannel::restartStreamServer();
            if (!alive)
                co_return;
            QStringList parts;
            for (auto it = answer.cbegin(); it != answer.cend(); ++it)
                parts << it.key() + QStringLiteral(": ") + it.value().toString();
            const QString text = QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
            fileLog().info(kPlaybackRecoveryTag,
                           QStringLiteral("Stream server restart result: ") + text);
            // Not fatal: the fresh URL below may work all the same, and the open decides.
            if (!answer.value(QStringLiteral("success")).toBool())
                fileLog().warning(kPlaybackRecoveryTag,
                                  QStringLiteral("Stream server restart reported failure, "
                                                 "continuing anyway: ") +
                                      text);
        } else {
            fileLog().info(kPlaybackRecoveryTag,
                           QStringLiteral("Skipping SMB stream server restart (local=%1, "
                                          "viaStreamServer=%2)")
                               .arg(value_text::boolean(run_.open.playingLocalFile), value_text::boolean(run_.open.loopbackUrl)));
        }
        // Without a source, a path and a manager no fresh URL can be asked for; the second half
        // relies on this when it dereferences the item's source and path.
        if (!item.sourceId() || !item.path() || !run_.services().sources) {
            fileLog().error(kPlaybackRecoveryTag,
                            QStringLiteral("Recovery skipped: sourceId=%1 path=%2 manager=%3")
                                .arg(item.sourceId().value_or(QStringLiteral("null")),
                                     item.path().value_or(QStringLiteral("null")),
                                     value_text::boolean(run_.services().sources != nullptr)));
            failed = true;
        }
    } catch (...) {
        fileLog().error(kPlaybackRecoveryTag, QStringLiteral("Playback recovery aborted"));
        failed = true;
    }
    // Closes an attempt whatever its result. Watching for stalls resumes only if the player is
    // still buffering, attempts are left and the ladder is neither waiting nor failed.
    const auto finish = [this, alive] {
        if (!alive)
            return;
        run_.recovery.recovering = false;
        setStage(std::nullopt);
        PlayerSession* session = run_.session();
        if (!run_.closing && run_.recovery.recoveryPhase != RecoveryPhase::waiting &&
            run_.recovery.recoveryPhase != RecoveryPhase::failed && run_.recovery.recoveryAttempts < kMaxAttempts &&
            session && session->state().isBuffering)
            startStallCheck();
    };
    // The waiting phase is entered before finish(), which reads the phase and would otherwise
    // start a stall check beside the back-off.
    if (failed) {
        enterWaitingPhase();
        co_return finish();
    }
    try {
        fileLog().info(kPlaybackRecoveryTag,
                       QStringLiteral("Getting fresh playback URL for source: %1, path: %2")
                           .arg(*item.sourceId(), *item.path()));
        // Strict, because the lenient form would hide a route failure behind the item's raw URL
        // and the attempt would open something unplayable.
        const PlaybackUrl resolved = co_await run_.routes().getPlaybackUrl(item, true);
        if (!alive)
            co_return;
        // The recovering flag is this attempt's own and is ignored; the other conditions may have
        // changed during the wait.
        if (!eligible(true))
            co_return finish();
        fileLog().info(kPlaybackRecoveryTag, QStringLiteral("New playback URL: %1 (isLocal: %2)")
                                                   .arg(resolved.url, value_text::boolean(resolved.isLocal)));
        // Can differ from before: a download finished since the open makes the fresh URL a local
        // file.
        run_.open.playingLocalFile = resolved.isLocal;
        run_.view().runChanged();
        const PlaybackTlsPolicy policy = co_await run_.routes().tlsPolicyFor(item);
        if (!alive)
            co_return;
        if (!eligible(true))
            co_return finish();
        setStage(RecoveryStage::video);
        fileLog().info(kPlaybackRecoveryTag, QStringLiteral("Opening media with new URL..."));
        run_.open.openedUrl = resolved.url;
        // Recorded ahead of the open; a resume floor that is already set is kept.
        if (isPastStart(duration_cast<seconds>(position)) && !run_.resume.resumeFloor)
            run_.setResumeTarget(position, false);
        // The route's headers go with the re-open, so a source with a login recovers.
        QCoro::Task<PlayerOpenOutcome> opening =
            session->open(resolved.url, run_.lease, item.title(), policy, resolved.headers);
        const PlayerOpenOutcome outcome = co_await std::move(opening);
        if (!alive)
            co_return;
        // Superseded means that another open took the player over. That is no failure of this
        // attempt, so the ladder is not entered.
        if (run_.closing || outcome == PlayerOpenOutcome::superseded)
            co_return finish();
        if (outcome == PlayerOpenOutcome::failed) {
            // A video the engine refuses gets its own card, since opening the same video again
            // would not help.
            if (run_.opener().showUnsupportedVideoIfRefused())
                co_return finish();
            throw RecoveryFailure("Player open failed during recovery");
        }
        // The order matters: the stop belongs to the old handle and has to be reported before the
        // new one is adopted below.
        run_.reports().reportPlaybackStop(position, std::nullopt, false);
        run_.open.playbackHandle = resolved.handle;
        run_.adoptPlayMethod(resolved.handle);
        run_.open.loopbackUrl = isLoopbackUrl(resolved.url);
        // Lets the stop of the re-opened playback be reported in its turn.
        run_.report.stopReported = false;
        if (resolved.handle)
            spawn(run_.reports().reportPlaybackStart(), QStringLiteral("PlayerPage"));
        run_.recovery.recoveryGraceUntil = now() + kGrace;
        // Held still until the seek is done, so that nothing plays from the wrong place.
        co_await session->pause(PlaybackCause::system);
        if (!alive)
            co_return;
        // Rounds of 100 ms each: 50 give a local file 5 s, 100 give a stream 10 s.
        const int rounds = run_.open.playingLocalFile ? 50 : 100;
        fileLog().debug(
            kPlaybackRecoveryTag,
            QStringLiteral("Waiting for player to be ready (max %1ms)...").arg(rounds * 100));
        bool ready = false;
        for (int round = 1; round <= rounds && !ready; ++round) {
            QCoro::Task<> waiting = delay(milliseconds(100), run_.services().timers);
            co_await std::move(waiting);
            if (!alive)
                co_return;
            if (run_.closing)
                co_return finish();
            // Thrown into the common failure path, where enterWaitingPhase() recognises the
            // certificate failure and does not wait.
            if (run_.recovery.tlsFailure)
                throw RecoveryFailure("Server certificate rejected during recovery");
            // A known duration is the sign that the media is loaded and can be sought.
            if (session->state().duration > milliseconds(0)) {
                fileLog().info(kPlaybackRecoveryTag,
                               QStringLiteral("Player ready after %1ms").arg(round * 100));
                ready = true;
            } else if (const auto error = session->state().error) {
                fileLog().error(kPlaybackRecoveryTag,
                                QStringLiteral("Player error during recovery: ") + *error);
                throw RecoveryFailure(("Player error: " + *error).toStdString());
            }
        }
        if (!ready)
            throw RecoveryFailure(
                QStringLiteral("Player not ready after %1ms (no duration)").arg(rounds * 100).toStdString());
        if (isPastStart(duration_cast<seconds>(position))) {
            setStage(RecoveryStage::seek);
            fileLog().info(kPlaybackRecoveryTag,
                           QStringLiteral("Seeking to saved position: %1s")
                               .arg(duration_cast<seconds>(position).count()));
            co_await session->seek(position);
            if (!alive)
                co_return;
            QCoro::Task<> settling = delay(milliseconds(100), run_.services().timers);
            co_await std::move(settling);
            if (!alive)
                co_return;
        }
        // False means that playback stays paused, for instance on a chosen pause. This still
        // counts as recovered, but the playhead cannot be used as proof.
        const bool played = co_await session->play(PlaybackCause::system);
        if (!alive)
            co_return;
        if (played) {
            fileLog().debug(kPlaybackRecoveryTag, QStringLiteral("Resumed playback"));
            // An accepted play request does not show that data flows, so the position has to move
            // before the recovery is believed.
            if (!co_await playheadAdvanced(alive))
                throw RecoveryFailure("Stream re-opened but the playhead never advanced in 5000ms");
            if (!alive)
                co_return;
        } else {
            fileLog().info(kPlaybackRecoveryTag,
                           QStringLiteral("Recovery complete - leaving paused (paused before "
                                          "background, a chosen pause is held, or no audio "
                                          "focus)"));
        }
        run_.recovery.recoveryAttempts = 0;
        clearRecoveryPhase();
        fileLog().info(kPlaybackRecoveryTag, QStringLiteral("Playback recovery successful!"));
        // The media was opened anew, so the track choice is made again for it.
        run_.trackChooser().chooseAgain();
    } catch (const std::exception& error) {
        if (!alive)
            co_return;
        fileLog().error(kPlaybackRecoveryTag, QStringLiteral("Failed to recover playback"),
                        QString::fromUtf8(error.what()));
        // Comes before finish() for the same reason as the early failure above: finish() must see
        // the waiting phase.
        enterWaitingPhase();
    }
    finish();
}

// Waits up to 50 rounds of 100 ms for the position to gain 500 ms: from 60.0 s it has 5 s to reach
// 60.5 s. Errors are thrown, and false means it stood still.
QCoro::Task<bool> PlaybackRecovery::playheadAdvanced(RunAlive alive) {
    PlayerSession* session = run_.session();
    const microseconds start = session->state().position;
    for (int round = 0; round < 50; ++round) {
        QCoro::Task<> waiting = delay(milliseconds(100), run_.services().timers);
        co_await std::move(waiting);
        // True here only says that there is nothing left to wait for; the caller checks the run
        // itself.
        if (!alive || run_.closing)
            co_return true;
        if (run_.recovery.tlsFailure)
            throw RecoveryFailure("Server certificate rejected while waiting for playback");
        if (const auto error = session->state().error)
            throw RecoveryFailure(("Player error while waiting for playback: " + *error).toStdString());
        if (session->state().position - start >= milliseconds(500))
            co_return true;
    }
    co_return false;
}

// Takes the recovery card down and forgets the ladder, so the next trouble starts with full
// attempts and rounds. A certificate failure keeps its card, and with nothing to clear the call
// costs nothing.
void PlaybackRecovery::clearRecoveryPhase() {
    if (run_.recovery.tlsFailure ||
        (run_.recovery.recoveryPhase == RecoveryPhase::none && run_.recovery.recoveryRounds == 0 && !run_.recovery.retryAt))
        return;
    probeTimer_.reset();
    countdown_.cancel();
    run_.recovery.recoveryRounds = 0;
    run_.recovery.recoveryAttempts = 0;
    run_.recovery.recoveryPosition.reset();
    run_.recovery.retryAt.reset();
    run_.recovery.probing = false;
    // The view is told only if a phase was showing, not when just the counters were reset.
    const bool changed = run_.recovery.recoveryPhase != RecoveryPhase::none;
    run_.recovery.recoveryPhase = RecoveryPhase::none;
    if (changed)
        run_.view().runChanged();
}

// Progress is measured from where playing began, and a pause drops the anchor so that a later
// start is measured afresh.
void PlaybackRecovery::onPlayingChanged(bool playing, microseconds position) {
    if (playing)
        run_.recovery.progressAnchor = position;
    else
        run_.recovery.progressAnchor.reset();
}

// Feeds each position to the progress rule and keeps the anchor it returns. Real playback, not
// just a filled buffer, is what clears the ladder here.
void PlaybackRecovery::confirmProgress(microseconds position) {
    const RecoveryProgress progress = trackRecoveryProgress(run_.recovery.progressAnchor, position);
    run_.recovery.progressAnchor = progress.anchor;
    if (progress.progressed)
        clearRecoveryPhase();
}

// The count and the position describe the same series of interruptions, so they are reset
// together.
void PlaybackRecovery::resetPrematureEofTracking() {
    run_.recovery.interruptionCount = 0;
    run_.recovery.interruptionPosition.reset();
}

} // namespace kestro

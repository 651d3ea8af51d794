#include "presentation/pages/player/player_page_recovery.h"

#include "core/logging/file_log_service.h"
#include "domain/playback/run/playback_open_result_tracker.h"
#include "domain/sources/smb/smb_channel.h"
#include "domain/sources/source_manager.h"
#include "presentation/pages/player/player_page_controller.h"
#include "presentation/pages/player/player_page_open.h"
#include "presentation/pages/player/player_page_subtitles.h"
#include "presentation/pages/player/player_page_texts.h"
#include "toolkit/async/delay.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/clock.h"

namespace kestro {

using namespace std::chrono;

namespace {

const QString kPlayerPageRecoveryTag = QStringLiteral("Player");

QString yesNo(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// A failure of one recovery attempt: logged, then the ladder waits.
struct RecoveryFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace

microseconds PlayerPageRecovery::now() const { return Clock::instance().monotonic(); }

bool PlayerPageRecovery::eligible(bool ignoreRecovering) const {
    const PlaybackRun& run = page_.run();
    return (ignoreRecovering || !run.recovery.recovering) && !run.open.openInFlight &&
           run.open.openPhase != PlayerOpenPhase::failed && !page_.run().closing && !run.recovery.tlsFailure;
}

void PlayerPageRecovery::onBuffer(microseconds buffer) {
    PlaybackRun& run = page_.run();
    if (buffer > run.recovery.bufferedHighWater) {
        run.recovery.bufferedHighWater = buffer;
        run.recovery.stallClockStart = now();
    }
}

void PlayerPageRecovery::onBufferingChange(bool buffering) {
    if (page_.run().closing)
        return;
    page_.run().tracker.setBuffering(buffering);
    if (buffering) {
        fileLog().debug(kPlayerPageRecoveryTag, QStringLiteral("Buffering started"));
        startStallCheck();
        return;
    }
    fileLog().debug(kPlayerPageRecoveryTag, QStringLiteral("Buffering ended"));
    cancelStallCheck();
    page_.run().recovery.bufferedHighWater = microseconds(0);
    page_.runtime().open->checkStarted();
}

void PlayerPageRecovery::startStallCheck() {
    cancelStallCheck();
    page_.run().recovery.stallClockStart = now();
    stallCheck_.start(page_.runtime().services.timers, seconds(1), [this] {
        // One tick at a time: a tick that awaits the SMB check holds the next ones back.
        if (!stallTickRunning_)
            spawn(stallTick(), QStringLiteral("PlayerPage"));
    });
}

void PlayerPageRecovery::cancelStallCheck() { stallCheck_.cancel(); }

void PlayerPageRecovery::cancelTimers() {
    cancelStallCheck();
    probeTimer_.reset();
    countdown_.cancel();
}

QCoro::Task<> PlayerPageRecovery::stallTick() {
    QPointer<PlayerPageController> alive(&page_);
    PlaybackRun& run = page_.run();
    PlayerSession* session = page_.runtime().session();
    if (!session || !session->state().isBuffering || !eligible())
        co_return;
    const microseconds stalled = now() - run.recovery.stallClockStart;
    if (stalled < kStallLimit)
        co_return;
    if (run.recovery.recoveryGraceUntil && now() < *run.recovery.recoveryGraceUntil) {
        fileLog().debug(kPlayerPageRecoveryTag,
                        QStringLiteral("Buffer stalled but within post-recovery grace - waiting"));
        co_return;
    }
    if (const auto switchedAt = session->lastTrackSwitchAt(); switchedAt && now() - *switchedAt < kGrace) {
        fileLog().debug(kPlayerPageRecoveryTag,
                        QStringLiteral("Buffer stalled right after a track switch - mpv is "
                                       "re-reading its cache, waiting"));
        co_return;
    }
    fileLog().warning(
        kPlayerPageRecoveryTag,
        QStringLiteral("Buffer stalled for %1s").arg(duration_cast<seconds>(stalled).count()));
    if (!run.open.playingLocalFile) {
        if (!run.open.loopbackUrl) {
            fileLog().warning(kPlayerPageRecoveryTag,
                              QStringLiteral("Remote stream stalled (not via local stream "
                                             "server) - triggering recovery"));
        } else {
            fileLog().info(kPlayerPageRecoveryTag, QStringLiteral("Checking socket health..."));
            stallTickRunning_ = true;
            const QVariantMap health = co_await SmbChannel::ensureServerHealthy();
            if (!alive)
                co_return;
            stallTickRunning_ = false;
            const bool healthy = health.value(QStringLiteral("healthy")).toBool();
            const bool restarted = health.value(QStringLiteral("restarted")).toBool();
            if (healthy && !restarted) {
                fileLog().info(kPlayerPageRecoveryTag,
                               QStringLiteral("Socket is healthy, SMB download is slow - "
                                              "continuing to wait"));
                run.recovery.stallClockStart = now();
                co_return;
            }
            fileLog().warning(kPlayerPageRecoveryTag,
                              QStringLiteral("Socket unhealthy (healthy: %1, restarted: %2) - "
                                             "triggering recovery")
                                  .arg(yesNo(healthy), yesNo(restarted)));
            if (!eligible())
                co_return;
        }
        if (run.recovery.recoveryAttempts >= kMaxAttempts) {
            fileLog().error(kPlayerPageRecoveryTag,
                            QStringLiteral("Max recovery attempts reached (3), backing off"));
            enterWaitingPhase();
            co_return;
        }
    } else {
        const std::optional<QString> error = session->state().error;
        if (!error) {
            fileLog().info(kPlayerPageRecoveryTag,
                           QStringLiteral("Local file playback - skipping SMB health check"));
            run.recovery.stallClockStart = now();
            co_return;
        }
        fileLog().warning(kPlayerPageRecoveryTag,
                          QStringLiteral("Local file has error during buffer stall: ") + *error);
        if (run.recovery.recoveryAttempts >= kMaxAttempts) {
            fileLog().error(kPlayerPageRecoveryTag,
                            QStringLiteral("Max recovery attempts reached for local file"));
            cancelStallCheck();
            page_.run().view().showSnackBar(
                playerErrorText(error, session->state().unsupportedVideoCodec));
            co_return;
        }
    }
    ++run.recovery.recoveryAttempts;
    cancelStallCheck();
    co_await recoverPlayback();
}

void PlayerPageRecovery::enterWaitingPhase() {
    PlaybackRun& run = page_.run();
    if (run.open.openPhase == PlayerOpenPhase::failed)
        return;
    if (run.recovery.tlsFailure) {
        if (run.open.openPhase == PlayerOpenPhase::started)
            enterCertificateRejectedPhase();
        return;
    }
    cancelStallCheck();
    probeTimer_.reset();
    countdown_.cancel();
    run.recovery.progressAnchor.reset();
    if (run.recovery.recoveryRounds >= kMaxRounds) {
        fileLog().warning(kPlayerPageRecoveryTag,
                          QStringLiteral("Recovery rounds exhausted (3) - giving up"));
        enterFailedPhase();
        return;
    }
    const milliseconds wait = backoffDelay(run.recovery.recoveryRounds);
    ++run.recovery.recoveryRounds;
    fileLog().info(kPlayerPageRecoveryTag,
                   QStringLiteral("Backing off %1s before probe (round %2/%3)")
                       .arg(duration_cast<seconds>(wait).count())
                       .arg(run.recovery.recoveryRounds)
                       .arg(kMaxRounds));
    run.recovery.recoveryPhase = RecoveryPhase::waiting;
    run.recovery.probing = false;
    run.recovery.retryAt = now() + wait;
    page_.run().view().runChanged();
    countdown_.start(page_.runtime().services.timers, seconds(1), [this] {
        if (page_.run().recovery.retryAt)
            page_.run().view().runChanged();
    });
    probeTimer_ = page_.runtime().services.timers(
        wait, [this] { spawn(probeAndRetry(), QStringLiteral("PlayerPage")); });
}

void PlayerPageRecovery::enterFailedPhase() {
    PlaybackRun& run = page_.run();
    if (run.open.openPhase == PlayerOpenPhase::starting)
        page_.runtime().openResult->timedOut();
    probeTimer_.reset();
    countdown_.cancel();
    cancelStallCheck();
    run.recovery.progressAnchor.reset();
    run.recovery.recoveryPhase = RecoveryPhase::failed;
    run.recovery.probing = false;
    run.recovery.retryAt.reset();
    page_.run().view().runChanged();
}

void PlayerPageRecovery::enterCertificateRejectedPhase() {
    PlaybackRun& run = page_.run();
    probeTimer_.reset();
    countdown_.cancel();
    cancelStallCheck();
    run.recovery.progressAnchor.reset();
    PlayerSession* session = page_.runtime().session();
    if (!run.recovery.recoveryPosition && session)
        run.recovery.recoveryPosition = session->lastPosition();
    if (session && page_.run().lease)
        spawn(session->stop(page_.run().lease), QStringLiteral("PlayerPage"));
    run.recovery.recoveryPhase = RecoveryPhase::failed;
    run.recovery.failureCause = FailureCause::certificateRejected;
    run.recovery.probing = false;
    run.recovery.retryAt.reset();
    page_.run().view().runChanged();
}

int PlayerPageRecovery::secondsUntilRetry() const {
    const auto& retryAt = page_.run().recovery.retryAt;
    if (!retryAt)
        return 0;
    const qint64 remaining = duration_cast<milliseconds>(*retryAt - now()).count();
    return remaining > 0 ? int((remaining + 999) / 1000) : 0;
}

QCoro::Task<> PlayerPageRecovery::probeAndRetry() {
    QPointer<PlayerPageController> alive(&page_);
    PlaybackRun& run = page_.run();
    countdown_.cancel();
    run.recovery.probing = true;
    run.recovery.retryAt.reset();
    page_.run().view().runChanged();
    const bool reachable = co_await probeSource();
    if (!alive || !eligible(true))
        co_return;
    run.recovery.probing = false;
    page_.run().view().runChanged();
    if (reachable) {
        fileLog().info(kPlayerPageRecoveryTag,
                       QStringLiteral("Source probe succeeded - re-opening stream"));
        run.recovery.failureCause = FailureCause::streamInterrupted;
        run.recovery.recoveryAttempts = 0;
        run.recovery.recoveryPhase = RecoveryPhase::reconnecting;
        page_.run().view().runChanged();
        co_await recoverPlayback();
    } else {
        fileLog().warning(kPlayerPageRecoveryTag,
                          QStringLiteral("Source probe failed - source unreachable"));
        run.recovery.failureCause = FailureCause::serverUnreachable;
        enterWaitingPhase();
    }
}

QCoro::Task<bool> PlayerPageRecovery::probeSource() {
    const PlaybackRun& run = page_.run();
    SourceManager* sources = page_.runtime().services.sources;
    const auto sourceId = page_.run().item->sourceId();
    if (run.open.playingLocalFile || !sourceId || !sources)
        co_return true;
    try {
        const std::shared_ptr<SourceAdapter> adapter = co_await sources->getAdapter(*sourceId);
        QCoro::Task<ConnectionResult> testing =
            withTimeout(adapter->testConnection(), kProbeLimit, page_.runtime().services.timers);
        const ConnectionResult result = co_await std::move(testing);
        co_return result.ok;
    } catch (const std::exception& error) {
        fileLog().warning(kPlayerPageRecoveryTag,
                          QStringLiteral("Source probe threw: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        fileLog().warning(kPlayerPageRecoveryTag,
                          QStringLiteral("Source probe threw: unknown error"));
    }
    co_return false;
}

void PlayerPageRecovery::setStage(std::optional<RecoveryStage> stage) {
    page_.run().recovery.recoveryStage = stage;
    if (stage)
        fileLog().debug(kPlayerPageRecoveryTag,
                        QStringLiteral("Recovery stage: ") + toWire(*stage));
    page_.run().view().runChanged();
}

QCoro::Task<> PlayerPageRecovery::recoverPlayback() {
    if (!eligible())
        co_return;
    QPointer<PlayerPageController> alive(&page_);
    PlaybackRun& run = page_.run();
    PlayerPageRuntime& rt = page_.runtime();
    PlayerSession* session = rt.session();
    run.recovery.recovering = true;
    if (run.recovery.recoveryPhase != RecoveryPhase::reconnecting) {
        run.recovery.recoveryPhase = RecoveryPhase::reconnecting;
        page_.run().view().runChanged();
    }
    fileLog().info(kPlayerPageRecoveryTag,
                   QStringLiteral("Starting playback recovery, attempt: %1/%2")
                       .arg(run.recovery.recoveryAttempts + 1)
                       .arg(kMaxAttempts));
    const bool fromLadder = run.recovery.recoveryPosition.has_value();
    microseconds position = fromLadder ? *run.recovery.recoveryPosition : session->state().position;
    fileLog().info(
        kPlayerPageRecoveryTag,
        QStringLiteral("Saved position for recovery: %1s (from %2)")
            .arg(duration_cast<seconds>(position).count())
            .arg(fromLadder ? QStringLiteral("ladder anchor") : QStringLiteral("player state")));
    const PlayerMediaItem item = *page_.run().item;
    const auto& history = rt.services.history;
    bool failed = false;
    try {
        if (duration_cast<seconds>(position) <= seconds(5) && item.sourceId() && item.path() &&
            history && history->item) {
            try {
                QCoro::Task<std::optional<HistoryItem>> reading =
                    history->item(*item.sourceId(), *item.path());
                const std::optional<HistoryItem> entry = co_await std::move(reading);
                if (!alive)
                    co_return;
                if (entry && !entry->finished && duration_cast<seconds>(entry->position) > seconds(5)) {
                    position = entry->position;
                    fileLog().info(kPlayerPageRecoveryTag,
                                   QStringLiteral("Using history position for recovery: %1s")
                                       .arg(duration_cast<seconds>(position).count()));
                }
            } catch (...) {
                fileLog().error(kPlayerPageRecoveryTag,
                                QStringLiteral("Failed to get history position for recovery"));
            }
        }
        run.recovery.recoveryPosition = position;
        if (!run.open.playingLocalFile && run.open.loopbackUrl) {
            setStage(RecoveryStage::server);
            fileLog().info(kPlayerPageRecoveryTag,
                           QStringLiteral("Restarting SMB stream server..."));
            const QVariantMap answer = co_await SmbChannel::restartStreamServer();
            if (!alive)
                co_return;
            QStringList parts;
            for (auto it = answer.cbegin(); it != answer.cend(); ++it)
                parts << it.key() + QStringLiteral(": ") + it.value().toString();
            const QString text = QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
            fileLog().info(kPlayerPageRecoveryTag,
                           QStringLiteral("Stream server restart result: ") + text);
            if (!answer.value(QStringLiteral("success")).toBool())
                fileLog().warning(kPlayerPageRecoveryTag,
                                  QStringLiteral("Stream server restart reported failure, "
                                                 "continuing anyway: ") +
                                      text);
        } else {
            fileLog().info(kPlayerPageRecoveryTag,
                           QStringLiteral("Skipping SMB stream server restart (local=%1, "
                                          "viaStreamServer=%2)")
                               .arg(yesNo(run.open.playingLocalFile), yesNo(run.open.loopbackUrl)));
        }
        if (!item.sourceId() || !item.path() || !rt.services.sources) {
            fileLog().error(kPlayerPageRecoveryTag,
                            QStringLiteral("Recovery skipped: sourceId=%1 path=%2 manager=%3")
                                .arg(item.sourceId().value_or(QStringLiteral("null")),
                                     item.path().value_or(QStringLiteral("null")),
                                     yesNo(rt.services.sources != nullptr)));
            failed = true;
        }
    } catch (...) {
        fileLog().error(kPlayerPageRecoveryTag, QStringLiteral("Playback recovery aborted"));
        failed = true;
    }
    const auto finish = [this, alive] {
        if (!alive)
            return;
        PlaybackRun& run = page_.run();
        run.recovery.recovering = false;
        setStage(std::nullopt);
        PlayerSession* session = page_.runtime().session();
        if (!page_.run().closing && run.recovery.recoveryPhase != RecoveryPhase::waiting &&
            run.recovery.recoveryPhase != RecoveryPhase::failed && run.recovery.recoveryAttempts < kMaxAttempts &&
            session && session->state().isBuffering)
            startStallCheck();
    };
    if (failed) {
        enterWaitingPhase();
        co_return finish();
    }
    try {
        fileLog().info(kPlayerPageRecoveryTag,
                       QStringLiteral("Getting fresh playback URL for source: %1, path: %2")
                           .arg(*item.sourceId(), *item.path()));
        const PlaybackUrl resolved = co_await rt.open->getPlaybackUrl(item, true);
        if (!alive)
            co_return;
        if (!eligible(true))
            co_return finish();
        fileLog().info(kPlayerPageRecoveryTag, QStringLiteral("New playback URL: %1 (isLocal: %2)")
                                                   .arg(resolved.url, yesNo(resolved.isLocal)));
        run.open.playingLocalFile = resolved.isLocal;
        page_.run().view().runChanged();
        const PlaybackTlsPolicy policy = co_await rt.open->tlsPolicyFor(item);
        if (!alive)
            co_return;
        if (!eligible(true))
            co_return finish();
        setStage(RecoveryStage::video);
        fileLog().info(kPlayerPageRecoveryTag, QStringLiteral("Opening media with new URL..."));
        run.open.openedUrl = resolved.url;
        if (duration_cast<seconds>(position) > seconds(5) && !run.resume.resumeFloor)
            rt.open->setResumeTarget(position, false);
        // The route's headers go with the re-open, so a source with a login recovers.
        QCoro::Task<PlayerOpenOutcome> opening =
            session->open(resolved.url, page_.run().lease, item.title(), policy, resolved.headers);
        const PlayerOpenOutcome outcome = co_await std::move(opening);
        if (!alive)
            co_return;
        if (page_.run().closing || outcome == PlayerOpenOutcome::superseded)
            co_return finish();
        if (outcome == PlayerOpenOutcome::failed) {
            if (rt.open->showUnsupportedVideoIfRefused())
                co_return finish();
            throw RecoveryFailure("Player open failed during recovery");
        }
        page_.run().reports().reportPlaybackStop(position, std::nullopt, false);
        run.open.playbackHandle = resolved.handle;
        rt.open->adoptPlayMethod(resolved.handle);
        run.open.loopbackUrl = PlayerPageOpen::isLoopbackUrl(resolved.url);
        run.report.stopReported = false;
        if (resolved.handle)
            spawn(page_.run().reports().reportPlaybackStart(), QStringLiteral("PlayerPage"));
        run.recovery.recoveryGraceUntil = now() + kGrace;
        co_await session->pause(PlaybackCause::system);
        if (!alive)
            co_return;
        const int rounds = run.open.playingLocalFile ? 50 : 100;
        fileLog().debug(
            kPlayerPageRecoveryTag,
            QStringLiteral("Waiting for player to be ready (max %1ms)...").arg(rounds * 100));
        bool ready = false;
        for (int round = 1; round <= rounds && !ready; ++round) {
            QCoro::Task<> waiting = delay(milliseconds(100), rt.services.timers);
            co_await std::move(waiting);
            if (!alive)
                co_return;
            if (page_.run().closing)
                co_return finish();
            if (run.recovery.tlsFailure)
                throw RecoveryFailure("Server certificate rejected during recovery");
            if (session->state().duration > milliseconds(0)) {
                fileLog().info(kPlayerPageRecoveryTag,
                               QStringLiteral("Player ready after %1ms").arg(round * 100));
                ready = true;
            } else if (const auto error = session->state().error) {
                fileLog().error(kPlayerPageRecoveryTag,
                                QStringLiteral("Player error during recovery: ") + *error);
                throw RecoveryFailure(("Player error: " + *error).toStdString());
            }
        }
        if (!ready)
            throw RecoveryFailure(
                QStringLiteral("Player not ready after %1ms (no duration)").arg(rounds * 100).toStdString());
        if (duration_cast<seconds>(position) > seconds(5)) {
            setStage(RecoveryStage::seek);
            fileLog().info(kPlayerPageRecoveryTag,
                           QStringLiteral("Seeking to saved position: %1s")
                               .arg(duration_cast<seconds>(position).count()));
            co_await session->seek(position);
            if (!alive)
                co_return;
            QCoro::Task<> settling = delay(milliseconds(100), rt.services.timers);
            co_await std::move(settling);
            if (!alive)
                co_return;
        }
        const bool played = co_await session->play(PlaybackCause::system);
        if (!alive)
            co_return;
        if (played) {
            fileLog().debug(kPlayerPageRecoveryTag, QStringLiteral("Resumed playback"));
            if (!co_await playheadAdvanced(alive))
                throw RecoveryFailure("Stream re-opened but the playhead never advanced in 5000ms");
            if (!alive)
                co_return;
        } else {
            fileLog().info(kPlayerPageRecoveryTag,
                           QStringLiteral("Recovery complete - leaving paused (paused before "
                                          "background, a chosen pause is held, or no audio "
                                          "focus)"));
        }
        run.recovery.recoveryAttempts = 0;
        clearRecoveryPhase();
        fileLog().info(kPlayerPageRecoveryTag, QStringLiteral("Playback recovery successful!"));
        if (rt.services.subtitleChoice)
            rt.services.subtitleChoice->markStreamReopened();
        spawn(rt.subtitle->applySmartSubtitle(), QStringLiteral("PlayerPage"));
        spawn(rt.open->applySmartAudioTrack(), QStringLiteral("PlayerPage"));
    } catch (const std::exception& error) {
        if (!alive)
            co_return;
        fileLog().error(kPlayerPageRecoveryTag, QStringLiteral("Failed to recover playback"),
                        QString::fromUtf8(error.what()));
        enterWaitingPhase();
    }
    finish();
}

QCoro::Task<bool> PlayerPageRecovery::playheadAdvanced(QPointer<PlayerPageController> alive) {
    PlayerSession* session = page_.runtime().session();
    const microseconds start = session->state().position;
    for (int round = 0; round < 50; ++round) {
        QCoro::Task<> waiting = delay(milliseconds(100), page_.runtime().services.timers);
        co_await std::move(waiting);
        if (!alive || page_.run().closing)
            co_return true;
        if (page_.run().recovery.tlsFailure)
            throw RecoveryFailure("Server certificate rejected while waiting for playback");
        if (const auto error = session->state().error)
            throw RecoveryFailure(("Player error while waiting for playback: " + *error).toStdString());
        if (session->state().position - start >= milliseconds(500))
            co_return true;
    }
    co_return false;
}

void PlayerPageRecovery::clearRecoveryPhase() {
    PlaybackRun& run = page_.run();
    if (run.recovery.tlsFailure ||
        (run.recovery.recoveryPhase == RecoveryPhase::none && run.recovery.recoveryRounds == 0 && !run.recovery.retryAt))
        return;
    probeTimer_.reset();
    countdown_.cancel();
    run.recovery.recoveryRounds = 0;
    run.recovery.recoveryAttempts = 0;
    run.recovery.recoveryPosition.reset();
    run.recovery.retryAt.reset();
    run.recovery.probing = false;
    const bool changed = run.recovery.recoveryPhase != RecoveryPhase::none;
    run.recovery.recoveryPhase = RecoveryPhase::none;
    if (changed)
        page_.run().view().runChanged();
}

void PlayerPageRecovery::confirmProgress(microseconds position) {
    PlaybackRun& run = page_.run();
    const RecoveryProgress progress = trackRecoveryProgress(run.recovery.progressAnchor, position);
    run.recovery.progressAnchor = progress.anchor;
    if (progress.progressed)
        clearRecoveryPhase();
}

void PlayerPageRecovery::resetPrematureEofTracking() {
    page_.run().recovery.interruptionCount = 0;
    page_.run().recovery.interruptionPosition.reset();
}

} // namespace kestro

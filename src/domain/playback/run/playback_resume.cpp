/*
 * Chooses where an opened item continues and moves the player there in two passes. The local
 * history is decided on first and its seek starts at once; the media server's answer, awaited for
 * up to 3 s, then goes into a second decision that may replace the target. Both seeks run through
 * the same wait for a duration and up to two verified attempts. The passes share the run's resume
 * state: the generation number, the floor and the viewer's seek flag, which are tested again after
 * awaits because they may have changed. A viewer's seek sets that flag, and a resume still under
 * way then gives up.
 */
#include "domain/playback/run/playback_resume.h"

#include <QCoreApplication>

#include "core/logging/file_log_service.h"
#include "domain/capabilities/progress_syncable.h"
#include "domain/history/resume_decision.h"
#include "domain/playback/run/playback_run.h"
#include "domain/playback/run/player_session.h"
#include "domain/playback/watch_rules.h"
#include "domain/sources/media_server/media_server_adapter_base.h"
#include "domain/sources/source_manager.h"
#include "toolkit/async/delay.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/clock.h"
#include "toolkit/value_text.h"

namespace kestro {

using namespace std::chrono;

namespace {

const QString kPlaybackResumeTag = QStringLiteral("Resume");

} // namespace

// Short-circuit order matters: once the run is gone, run_ must not be read, so alive is tested
// first. A different generation means that a newer resume has started since.
bool PlaybackResume::seekAlive(const RunAlive& alive, int generation) const {
    return alive && !run_.closing && run_.resume.resumeGeneration == generation &&
           !run_.resume.userSeeked;
}

QCoro::Task<> PlaybackResume::resumeFromSavedPosition(SharedFuture<void>::Promise decided) {
    // Taken before the first await. After an await the run, and this object with it, may be gone,
    // so this token is tested before members are touched again.
    const RunAlive alive = run_.alive();
    // Outdates a resume still running. If the counter stood at 4, this one holds 5, and the older
    // one, still holding 4, fails seekAlive and can no longer mark the run settled.
    const int g = ++run_.resume.resumeGeneration;
    std::optional<SharedFuture<bool>> localSeek;
    // The ending shared by the paths on which the run still exists. It completes the decision
    // before waiting for the local seek, so whoever waits for the target does not wait for the
    // landing. It captures by reference and thus sees a localSeek assigned later. After a server
    // win the promise has already been completed by the time this runs.
    const auto settle = [&]() -> QCoro::Task<> {
        decided.complete();
        if (localSeek) {
            // A failed seek must not escape here: resumeSettled would stay unset, and progress is
            // writable only once the resume has settled.
            try {
                co_await *localSeek;
            } catch (...) {
                bestEffort(FailureLevel::debug, kPlaybackResumeTag,
                           QStringLiteral("Seeking to the local position"));
            }
        }
        // An outdated resume leaves the flag alone, since it now speaks for the newer one.
        if (alive && run_.resume.resumeGeneration == g)
            run_.resume.resumeSettled = true;
    };
    // An empty function counts as on; only one that answers false skips the resume.
    if (run_.services().resumePlayback && !run_.services().resumePlayback()) {
        fileLog().info(kPlaybackResumeTag, QStringLiteral("Resume disabled in settings, skipping"));
        co_await settle();
        co_return;
    }
    // A copy, because run_.item may change during the awaits below. The caller must have set the
    // item, as it is dereferenced without a test.
    const PlayerMediaItem item = *run_.item;
    if (!item.sourceId() || !item.path()) {
        fileLog().info(kPlaybackResumeTag, QStringLiteral("No sourceId or path, skipping"));
        co_await settle();
        co_return;
    }
    const QString sourceId = *item.sourceId();
    const QString path = *item.path();
    fileLog().info(kPlaybackResumeTag,
                   QStringLiteral("Attempting to resume for %1:%2").arg(sourceId, path));
    // Stays empty without a history service, without an entry, or when the lookup throws. The
    // server alone can then still supply a position.
    std::optional<HistoryItem> local;
    if (run_.services().history && run_.services().history->item) {
        try {
            local = co_await run_.services().history->item(sourceId, path);
        } catch (const std::exception& error) {
            fileLog().error(kPlaybackResumeTag, QStringLiteral("Error getting local history"),
                            QString::fromUtf8(error.what()));
        }
        if (!alive)
            co_return;
    }
    const std::optional<microseconds> localDuration =
        local ? std::optional<microseconds>(local->duration) : std::nullopt;
    const std::optional<microseconds> localPosition =
        local ? std::optional<microseconds>(local->position) : std::nullopt;
    const bool finished = local && local->finished;
    const std::optional<Timestamp> lastPlayed =
        local ? std::optional(local->lastPlayed) : std::nullopt;
    fileLog().info(kPlaybackResumeTag,
                   QStringLiteral("Local history: position=%1s, finished=%2")
                       .arg(localPosition ? QString::number(wholeSeconds(*localPosition))
                                          : QStringLiteral("null"),
                            value_text::boolean(finished)));
    // First pass, without any server values, so that playback need not wait for the network.
    const ResumeDecision first = decideResume(localDuration, finished, localPosition, lastPlayed);
    // The viewer may have sought while the history was being read; that choice stands.
    if (first.winner == ResumeWinner::local && !run_.resume.userSeeked) {
        fileLog().info(kPlaybackResumeTag,
                       QStringLiteral("Seeking to local %1s").arg(wholeSeconds(first.position)));
        // Set before the seek starts, because the seek releases the floor by comparing it with its
        // own target. It is unconfirmed until the server has been heard.
        run_.setResumeTarget(first.position, false);
        // Not awaited here: the seek proceeds while the server is asked, and settle() collects its
        // result.
        localSeek = SharedFuture<bool>::fromTask(seekAndVerify(first.position, g));
    }
    if (run_.open.playingLocalFile || !run_.services().sources) {
        co_await settle();
        co_return;
    }
    // A failed lookup leaves this null. Both casts below then give null too, and the resume
    // settles on the local result.
    std::shared_ptr<SourceAdapter> adapter;
    try {
        adapter = co_await run_.services().sources->getAdapter(sourceId);
    } catch (const std::exception& error) {
        fileLog().error(kPlaybackResumeTag, QStringLiteral("Failed to get server progress"),
                        QString::fromUtf8(error.what()));
    }
    if (!alive)
        co_return;
    // The adapter must both offer progress and be a media server; one that meets just one of the
    // two is not asked.
    auto* server = dynamic_cast<ProgressSyncable*>(adapter.get());
    if (!server || !dynamic_cast<MediaServerAdapterBase*>(adapter.get())) {
        co_await settle();
        co_return;
    }
    // The answer may outlive the 3 s wait: its late value still reaches the stop reports.
    const int epoch = run_.report.progressEpoch;
    // One request with two readers: the listener spawned below, which has no time limit, and the
    // wait of 3 s.
    const SharedFuture<std::optional<PlaybackProgress>> progressAnswer =
        SharedFuture<std::optional<PlaybackProgress>>::fromTask(server->getProgress(run_.reports().reportItem()));
    spawn(
        [this, alive, progressAnswer, epoch]() -> QCoro::Task<> {
            try {
                const std::optional<PlaybackProgress> answer = co_await progressAnswer;
                // A changed epoch means the progress tracking was reset after the request, so the
                // answer no longer belongs to what is being tracked.
                if (!alive || !answer || run_.report.progressEpoch != epoch)
                    co_return;
                if (isWorthSaving(answer->position, answer->duration))
                    run_.report.serverKnownPosition = answer->position;
            } catch (...) {
                // The same failure ends the 3 s wait below, which warns about it.
                bestEffort(FailureLevel::debug, kPlaybackResumeTag,
                           QStringLiteral("Taking the server's late progress"));
            }
        },
        QStringLiteral("PlayerPage"));
    std::optional<PlaybackProgress> serverProgress;
    try {
        QCoro::Task<std::optional<PlaybackProgress>> answering =
            withTimeout(progressAnswer.wait(), seconds(3), run_.services().timers);
        serverProgress = co_await std::move(answering);
    } catch (const TimeoutError&) {
        // Slower than 3 s: playback starts without it; the late answer still reaches the reports.
    } catch (...) {
        bestEffort(FailureLevel::warning, kPlaybackResumeTag,
                   QStringLiteral("Reading the server progress"));
    }
    if (!alive)
        co_return;
    // Reached after a timeout, a failure and an empty answer alike. A local seek already started
    // remains in force, and settle() waits for it.
    if (!serverProgress) {
        fileLog().info(kPlaybackResumeTag, QStringLiteral("No server progress"));
        co_await settle();
        co_return;
    }
    // The server's duration steps in just when there is no local entry.
    const std::optional<microseconds> duration = localDuration ? localDuration : serverProgress->duration;
    // Second pass, with the same local values and the server's position and time added.
    const ResumeDecision second = decideResume(duration, finished, localPosition, lastPlayed,
                                               serverProgress->position, serverProgress->updatedAt);
    fileLog().info(kPlaybackResumeTag, QStringLiteral("Reconciled: winner=%1, position=%2s")
                                   .arg(toString(second.winner))
                                   .arg(wholeSeconds(second.position)));
    if (second.winner == ResumeWinner::server) {
        // During the wait a newer resume or the viewer may have taken over, and the server's
        // position must not move the playhead then.
        if (run_.resume.resumeGeneration != g || run_.resume.userSeeked) {
            co_await settle();
            co_return;
        }
        // Replaces the floor of the local seek. With 600 s stored locally and 900 s on the server,
        // the floor becomes 900 s, and the local seek, comparing it with 600 s, cannot release it.
        run_.setResumeTarget(second.position, true);
        // Completed before the seek, which can take over a minute when the duration is slow to
        // appear.
        decided.complete();
        try {
            co_await seekAndVerify(second.position, g);
            if (alive && run_.resume.resumeGeneration == g)
                run_.view().showSnackBar(qtTrId("player.resumedFromOtherDevice"));
        } catch (const std::exception& error) {
            fileLog().error(kPlaybackResumeTag, QStringLiteral("Failed to get server progress"),
                            QString::fromUtf8(error.what()));
        }
        if (!alive)
            co_return;
        co_await settle();
        co_return;
    }
    // The server did not win, so the local target stands confirmed if the floor still holds it. An
    // empty floor, as after a seek that has already landed, leaves nothing to confirm.
    if (run_.resume.resumeGeneration == g && run_.resume.resumeFloor && *run_.resume.resumeFloor == second.position)
        run_.resume.resumeTargetConfirmed = true;
    co_await settle();
}

// Answers true only when the playhead was seen near the target. Being superseded, getting no
// duration, a target at or past the end and two missed attempts all answer false.
QCoro::Task<bool> PlaybackResume::seekAndVerify(microseconds target, int generation) {
    const RunAlive alive = run_.alive();
    if (!seekAlive(alive, generation)) {
        fileLog().info(kPlaybackResumeTag,
                       QStringLiteral("SeekAndVerify: superseded or leaving, aborting"));
        co_return false;
    }
    fileLog().info(kPlaybackResumeTag,
                   QStringLiteral("SeekAndVerify: waiting for player ready (target=%1s)")
                       .arg(wholeSeconds(target)));
    // The wait for a duration is capped: a player that never reports one would otherwise keep
    // the resume unsettled and no progress would be written for the whole session.
    static constexpr seconds kDurationWaitCap{60};
    // Measured on the monotonic clock, so a change of the system time neither shortens nor
    // stretches the wait.
    const microseconds waitStart = Clock::instance().monotonic();
    bool ready = false;
    bool warned = false;
    // Polls about every 200 ms and takes a duration above zero as the sign that the player can
    // seek. The loop condition tests the run again after each pause.
    while (seekAlive(alive, generation)) {
        if (run_.services().session->state().duration > microseconds(0)) {
            ready = true;
            break;
        }
        // After 30 s without a duration one warning is logged and polling goes on; from 60 s the
        // loop ends with ready still false.
        const microseconds waited = Clock::instance().monotonic() - waitStart;
        if (!warned && waited >= seconds(30)) {
            fileLog().warning(
                kPlaybackResumeTag, QStringLiteral("SeekAndVerify: no duration after 30s, still waiting"));
            warned = true;
        }
        if (waited >= kDurationWaitCap)
            break;
        QCoro::Task<> waiting = delay(milliseconds(200), run_.services().timers);
        co_await std::move(waiting);
    }
    if (!ready || !seekAlive(alive, generation)) {
        fileLog().info(kPlaybackResumeTag,
                       QStringLiteral("SeekAndVerify: superseded or leaving during wait"));
        // An empty floor, or one since set to another target, does not compare equal and is left
        // alone.
        if (alive && run_.resume.resumeFloor == target)
            run_.reports().releaseResumeFloor();
        co_return false;
    }
    const microseconds duration = run_.services().session->state().duration;
    // Equality counts as past the end: a target of 2400 s in an item of 2400 s is not sought. No
    // await lies between the last liveness test and this point, so run_ can be used directly.
    if (target >= duration) {
        fileLog().info(kPlaybackResumeTag, QStringLiteral("SeekAndVerify: target %1s is past the duration "
                                                  "%2s, not resuming")
                                       .arg(wholeSeconds(target))
                                       .arg(wholeSeconds(duration)));
        if (run_.resume.resumeFloor == target)
            run_.reports().releaseResumeFloor();
        co_return false;
    }
    // Half a second passes between the first duration and the seek, long enough for the viewer to
    // act, hence the test that follows.
    QCoro::Task<> waiting = delay(milliseconds(500), run_.services().timers);
    co_await std::move(waiting);
    if (!seekAlive(alive, generation))
        co_return false;
    bool ok = co_await seekWithVerify(target, 1);
    // A second attempt is made only while this resume is still current. If both miss, the floor is
    // left as it is, unlike in the early exits above.
    if (!ok && seekAlive(alive, generation)) {
        fileLog().info(kPlaybackResumeTag, QStringLiteral("SeekAndVerify: retrying after 500ms delay"));
        QCoro::Task<> pausing = delay(milliseconds(500), run_.services().timers);
        co_await std::move(pausing);
        if (seekAlive(alive, generation)) {
            ok = co_await seekWithVerify(target, 2);
            if (!ok)
                fileLog().error(kPlaybackResumeTag,
                                QStringLiteral("SeekAndVerify: all attempts failed, giving up"));
        }
    }
    co_return ok;
}

// Seeks once and waits for the playhead to arrive, watching the session's state changes rather
// than relying on the seek call having returned.
QCoro::Task<bool> PlaybackResume::seekWithVerify(microseconds target, int attempt) {
    const RunAlive alive = run_.alive();
    PlayerSession* session = run_.services().session;
    SharedFuture<void>::Promise verified;
    const SharedFuture<void> decided = verified.future();
    const auto check = [&, target] {
        // The connection outlives the run only until this coroutine ends.
        if (!alive)
            return;
        const microseconds p = session->state().position;
        // The tolerance is inclusive on both sides: for a target of 600 s, readings from 597 s to
        // 603 s pass. State changes keep coming, so the isFinished test lets the promise complete
        // just once.
        if (!decided.isFinished() && abs(p - target) <= seconds(3)) {
            fileLog().info(
                kPlaybackResumeTag,
                QStringLiteral("SeekAndVerify: attempt %1 verified (current=%2s, target=%3s)")
                    .arg(attempt)
                    .arg(wholeSeconds(p))
                    .arg(wholeSeconds(target)));
            // Released before the promise completes, so that the waiting code continues with the
            // floor already gone.
            if (run_.resume.resumeFloor == target)
                run_.reports().releaseResumeFloor();
            verified.complete();
        }
    };
    // Connected before the seek is issued, so an arrival signalled while the seek is still running
    // is not missed.
    const QMetaObject::Connection watch =
        QObject::connect(session, &PlayerSession::stateChanged, session, check);
    fileLog().info(kPlaybackResumeTag, QStringLiteral("SeekAndVerify: attempt %1, seeking to %2s")
                                   .arg(attempt)
                                   .arg(wholeSeconds(target)));
    co_await session->seek(target);
    bool ok = true;
    if (alive) {
        // Covers a playhead that is already in place with no further state change to come; the
        // wait below then ends at once.
        check();
        try {
            // The 5 s count from the return of the seek, not from its start. Running out throws
            // and makes the attempt a miss.
            QCoro::Task<> deciding = withTimeout(decided.wait(), seconds(5), run_.services().timers);
            co_await std::move(deciding);
        } catch (...) {
            ok = false;
        }
    }
    // check refers to locals of this coroutine, so it must be disconnected before they go,
    // including when the run has ended.
    QObject::disconnect(watch);
    if (!alive)
        co_return false;
    if (!ok)
        fileLog().warning(kPlaybackResumeTag,
                          QStringLiteral("SeekAndVerify: attempt %1 failed, currentPos=%2s, "
                                         "target=%3s")
                              .arg(attempt)
                              .arg(wholeSeconds(session->state().position))
                              .arg(wholeSeconds(target)));
    co_return ok;
}

QCoro::Task<> PlaybackResume::userSeek(std::chrono::microseconds target,
                                       std::function<QCoro::Task<>()> perform) {
    const RunAlive alive = run_.alive();
    // Taken before the seek, so that a reset of the tracking during it can be noticed afterwards.
    const int epoch = run_.report.progressEpoch;
    // A resume seek still in flight gives up.
    run_.resume.userSeeked = true;
    // Comes before the seek is performed, so that the new position is not held against the old
    // resume target.
    run_.reports().releaseResumeFloor();
    QCoro::Task<> performing = perform();
    co_await std::move(performing);
    // The order matters: holdsLease() is true only with a session, which makes the dereference
    // after it valid. The duration is cut to whole milliseconds, so 900 µs counts as none.
    if (!alive || run_.closing || run_.report.progressEpoch != epoch || !run_.holdsLease() ||
        duration_cast<milliseconds>(run_.session()->state().duration).count() <= 0)
        co_return;
    // The requested target is trusted, not a playhead reading, which may still lag behind the
    // seek.
    run_.report.lastTrustedPosition = target;
}

} // namespace kestro

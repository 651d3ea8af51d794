/*
 * Decides which playback position of the open item may be stored or reported, and sends it to the
 * local history and to the source's server. A reading first passes a writability check, which also
 * maintains the resume floor and the last trusted position in the run's shared state. The save
 * timer drives periodic saves, while start and stop reports bracket a server session, and a start
 * first waits for any stop still being sent. Coroutines copy what they need before suspending,
 * because the run can end or move to another session while they wait.
 */
#include "domain/playback/run/playback_reports.h"

#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "domain/capabilities/progress_syncable.h"
#include "domain/capabilities/streamable.h"
#include "domain/media/media_item.h"
#include "domain/playback/run/playback_run.h"
#include "domain/playback/run/player_page_rules.h"
#include "domain/playback/run/player_session.h"
#include "domain/sources/media_server/media_server_adapter_base.h"
#include "domain/sources/source_manager.h"
#include "domain/sync/pending_report_service.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/with_timeout.h"

namespace kestro {

using namespace std::chrono;

namespace {

const QString kSaveTag = QStringLiteral("SaveProgress");

// One decimal place, so 90 s of 1200 s gives "7.5". A duration of zero or less gives "0" instead
// of dividing by it.
QString percentText(qint64 position, qint64 duration) {
    if (duration < 1)
        return QStringLiteral("0");
    return QString::number(100.0 * double(position) / double(duration), 'f', 1);
}

} // namespace

// Builds the minimal item the adapters need from the run's open item, which must be set: it is
// dereferenced unchecked. Callers take it before their first await, while the run is still there
// to read.
MediaItem PlaybackReports::reportItem() const {
    const PlayerMediaItem& item = *run_.item;
    const QString path = item.path().value_or(QString());
    MediaItem media;
    media.sourceId = item.sourceId().value_or(QString());
    // The id is the last path segment: "shows/12/345" gives "345", and a path without a slash is
    // its own id. A trailing slash leaves that segment empty, so the whole path is used instead.
    media.id = path.section(QLatin1Char('/'), -1);
    if (media.id.isEmpty())
        media.id = path;
    media.kind = MediaKind::movie;
    media.path = item.path();
    return media;
}

// Nothing is written until the open has started, the resume decision is settled and this run holds
// the player lease. Without the lease, the player's position need not belong to this item.
bool PlaybackReports::progressWritable() const {
    const PlaybackRun& run = run_;
    return run.open.openPhase == PlayerOpenPhase::started && run.resume.resumeSettled && run_.holdsLease();
}

// The check without side effects: it neither releases the floor nor records the position. An
// unknown duration is judged as one second.
bool PlaybackReports::readingWritable(Micros position, std::optional<Micros> duration) const {
    const PlaybackRun& run = run_;
    return progressWritable() &&
           isPlayheadWritable(duration.value_or(seconds(1)), run.report.playbackObserved, position,
                              run.resume.resumeFloor);
}

// The live counterpart of readingWritable, which changes run state: it can release the resume
// floor and it records accepted readings as the last trusted position. Use it only for readings
// that come from current playback.
bool PlaybackReports::playheadWritable(Micros position, std::optional<Micros> duration) {
    PlaybackRun& run = run_;
    // The floor goes once playback is within 3 s of it or past it: with a floor of 600 s, 597 s
    // releases it and 596 s does not. This must come before the check below, so that the reading
    // that reaches the target is already judged without a floor.
    if (run.resume.resumeFloor && position + seconds(3) >= *run.resume.resumeFloor &&
        run.open.openPhase == PlayerOpenPhase::started && run_.holdsLease())
        releaseResumeFloor();
    const bool writable = readingWritable(position, duration);
    if (writable)
        run.report.lastTrustedPosition = position;
    return writable;
}

// Both fields are cleared together, since the confirmation says something about the floor and
// means nothing once that is gone.
void PlaybackReports::releaseResumeFloor() {
    run_.resume.resumeFloor.reset();
    run_.resume.resumeTargetConfirmed = false;
}

// Rebuilt from the open's handle on each call, so results from before and after an await can
// differ. reportPlaybackStart compares them to notice that the session changed.
std::optional<PlaybackSession> PlaybackReports::activeSession() const {
    const auto& handle = run_.open.playbackHandle;
    return PlaybackSession::fromHandle(handle ? &*handle : nullptr);
}

// Gathers the facts for a report now and leaves the decision to the returned function, because
// keepIsExact may be known only once the adapter has been fetched. The function owns a copy of the
// facts, so it can be called after the run is gone.
std::function<SessionReportPosition(bool)>
PlaybackReports::sessionReportFor(std::optional<Micros> position, std::optional<Micros> duration,
                                     bool live) {
    bool writable = false;
    // Runs before the facts are gathered, as a live check may release the floor and move the last
    // trusted position, and the facts must show the result.
    if (position)
        writable = live ? playheadWritable(*position, duration) : readingWritable(*position, duration);
    const PlaybackRun& run = run_;
    SessionReportFacts facts;
    facts.lastTrusted = run.report.lastTrustedPosition;
    facts.resumeTarget = run.resume.resumeFloor;
    facts.resumeTargetFromServer = run.resume.resumeTargetConfirmed;
    facts.reading = position;
    facts.readingWritable = writable;
    facts.serverPosition = run.report.serverKnownPosition;
    return [facts](bool keepIsExact) mutable {
        facts.keepIsExact = keepIsExact;
        return sessionReportPosition(facts);
    };
}

// Saves the playhead locally and then syncs it to the server. If the playhead isn't writable, the
// local save is skipped, but an open session may still get a report built from remembered
// positions.
QCoro::Task<> PlaybackReports::savePlaybackProgress() {
    const RunAlive alive = run_.alive();
    PlaybackRun& run = run_;
    PlayerSession* session = run_.session();
    if (run_.closing || !session || !run_.item || !run_.item->sourceId() ||
        !run_.item->path())
        co_return;
    // Copied, with position, duration and pause state read once, so that the log, the history
    // entry and the server sync describe the same moment even if the run changes during the await.
    const PlayerMediaItem item = *run_.item;
    const bool owned = run.open.openPhase == PlayerOpenPhase::started && run_.holdsLease();
    const Micros position = session->state().position;
    const Micros duration = session->state().duration;
    const bool paused = !session->state().isPlaying;
    const std::optional<PlaybackSession> active = activeSession();
    // Empty once the stop has been reported, so a late save can't report progress into a session
    // already ended.
    const std::optional<PlaybackSession> reportSession =
        run.report.stopReported ? std::nullopt : active;
    if (playheadWritable(position, duration)) {
        fileLog().info(
            kSaveTag,
            QStringLiteral("Saving: pos=%1s, dur=%2s (%3%), path=%4")
                .arg(wholeSeconds(position))
                .arg(wholeSeconds(duration))
                .arg(percentText(wholeSeconds(position), wholeSeconds(duration)), *item.path()));
        const auto& history = run_.services().history;
        if (history && history->updatePosition) {
            try {
                HistoryPlayback playback;
                playback.duration = duration_cast<milliseconds>(duration);
                playback.metadata = item.metadata();
                playback.origin = item.origin();
                playback.path = *item.path();
                playback.position = duration_cast<milliseconds>(position);
                playback.sourceId = *item.sourceId();
                playback.title = item.title();
                co_await history->updatePosition(std::move(playback));
                fileLog().info(kSaveTag, QStringLiteral("Saved to local DB successfully"));
            } catch (const std::exception& error) {
                fileLog().error(kSaveTag, QStringLiteral("Error saving to local DB"),
                                QString::fromUtf8(error.what()));
            }
            // The history write suspends, and the run may have ended meanwhile. The sync below
            // reads members, so it must not start then. A failed write does not prevent the sync.
            if (!alive)
                co_return;
        }
        // Without a session the sync goes out sessionless. With a session whose stop was already
        // reported, active is set but reportSession is empty, and nothing is sent.
        if (!active || reportSession)
            spawn(syncToServer(duration, *item.path(), position, reportSession, *item.sourceId(),
                               paused),
                  QStringLiteral("PlayerPage"));
        co_return;
    }
    fileLog().info(kSaveTag, QStringLiteral("Local save skipped: pos=%1s dur=%2s resumeFloor=%3s")
                                 .arg(wholeSeconds(position))
                                 .arg(wholeSeconds(duration))
                                 .arg(run.resume.resumeFloor ? QString::number(wholeSeconds(*run.resume.resumeFloor))
                                                    : QStringLiteral("null")));
    // The current reading was refused, so none is passed on: the decision rests on the last
    // trusted position, the resume target and the server's known position. Only a result that
    // names a position is sent.
    if (reportSession && owned) {
        const SessionReportPosition report = sessionReportFor(std::nullopt, std::nullopt)(false);
        if (const auto* at = std::get_if<ReportPosition>(&report))
            spawn(syncToServer(duration, *item.path(), at->position, reportSession,
                               *item.sourceId(), paused),
                  QStringLiteral("PlayerPage"));
    }
}

// Takes its arguments by value because it is spawned and outlives the caller's locals. The
// services and the item are read from the run before the first await, and nothing after it goes
// through the run.
QCoro::Task<> PlaybackReports::syncToServer(std::optional<Micros> duration, QString path,
                                               Micros position,
                                               std::optional<PlaybackSession> session,
                                               QString sourceId, bool paused) {
    SourceManager* sources = run_.services().sources;
    PendingReportService* pending = run_.services().pendingReports;
    if (!sources)
        co_return;
    const MediaItem item = reportItem();
    try {
        const std::shared_ptr<SourceAdapter> adapter = co_await sources->getAdapter(sourceId);
        // The adapter must be both progress-syncable and a media server. Others end here, with
        // nothing sent or queued.
        auto* syncable = dynamic_cast<ProgressSyncable*>(adapter.get());
        if (!syncable || !dynamic_cast<MediaServerAdapterBase*>(adapter.get()))
            co_return;
        // Whole seconds serve only the log; the sync call gets the full-precision values. An
        // unknown duration logs as 0 s and 0%.
        const qint64 p = wholeSeconds(position);
        const qint64 d = duration ? wholeSeconds(*duration) : 0;
        debugConsole(QStringLiteral("Syncing progress: path=%1, progress=%2%, position=%3s/%4s")
                         .arg(path, percentText(p, d))
                         .arg(p)
                         .arg(d));
        const bool ok = co_await syncable->syncProgress(item, position, duration, session, paused);
        debugConsole(QStringLiteral("Progress sync result: %1").arg(ok ? "true" : "false"));
        // A report that reached the server lets the missed ones follow; a failed one waits.
        if (!pending)
            co_return;
        if (ok)
            spawn(pending->flush(), QStringLiteral("PlayerPage"));
        else
            spawn(pending->enqueue(PendingReport{item.id, position, sourceId}),
                  QStringLiteral("PlayerPage"));
    } catch (const std::exception& error) {
        debugConsole(QStringLiteral("Error syncing to Emby: ") + QString::fromUtf8(error.what()));
    }
}

// Sends the start after up to two waits, for the previous stop and for the resume decision. After
// each wait it gives up if the run has ended or the session is no longer the one it began with.
QCoro::Task<>
PlaybackReports::reportPlaybackStart(std::optional<SharedFuture<void>> resumeDecided) {
    const RunAlive alive = run_.alive();
    SourceManager* sources = run_.services().sources;
    if (!run_.item || !run_.item->sourceId() || !run_.item->path() || !sources)
        co_return;
    const QString sourceId = *run_.item->sourceId();
    const std::optional<PlaybackSession> first = activeSession();
    const auto idOf = [](const std::optional<PlaybackSession>& s) {
        return s ? std::optional(s->playSessionId) : std::nullopt;
    };
    // Keeps the order on the server: an earlier stop should arrive before this start. The wait is
    // bounded by kStopWaitLimit, and a failure in it is only noted, so a stuck stop can't hold
    // back the start for good.
    if (stopReport_) {
        try {
            QCoro::Task<> stopped =
                withTimeout(stopReport_->wait(), kStopWaitLimit, run_.services().timers);
            co_await std::move(stopped);
        } catch (...) {
            bestEffort(FailureLevel::debug, kSaveTag,
                       QStringLiteral("Waiting for the stop report"));
        }
        if (!alive || idOf(activeSession()) != idOf(first))
            co_return;
    }
    if (resumeDecided) {
        try {
            co_await *resumeDecided;
        } catch (...) {
            bestEffort(FailureLevel::debug, kSaveTag,
                       QStringLiteral("Waiting for the resume decision"));
        }
        // A start after the stop would open a session on the server that nothing ends.
        if (!alive || run_.report.stopReported || idOf(activeSession()) != idOf(first))
            co_return;
    }
    // The resume target until the playhead reaches it, else the playhead.
    PlayerSession* player = run_.session();
    // Read only after the resume decision, which can set the floor. With a floor of 600 s and the
    // player still at 0, the start is reported at 600 s.
    const Micros startsAt =
        run_.resume.resumeFloor.value_or(player ? player->state().position : Micros(0));
    const bool paused = player && !player->state().isPlaying;
    const MediaItem item = reportItem();
    try {
        const std::shared_ptr<SourceAdapter> adapter = co_await sources->getAdapter(sourceId);
        if (auto* streamable = dynamic_cast<Streamable*>(adapter.get()))
            co_await streamable->reportPlaybackStart(item, first, startsAt, paused);
    } catch (const std::exception& error) {
        debugConsole(QStringLiteral("[Player] Failed to report playback start: ") +
                     QString::fromUtf8(error.what()));
    }
}

// Decides synchronously whether a stop goes out, then hands the sending to sendStop. Once
// stopReported is set, further calls return at once, so overlapping close paths don't send it
// twice.
void PlaybackReports::reportPlaybackStop(std::optional<Micros> position,
                                            std::optional<Micros> duration, bool live) {
    PlaybackRun& run = run_;
    SourceManager* sources = run_.services().sources;
    if (!sources || run.report.stopReported || !run_.item || !run_.item->sourceId())
        return;
    const std::optional<PlaybackSession> session = activeSession();
    auto decide = sessionReportFor(position, duration, live);
    if (!session) {
        // Passing false matches what sendStop will pass without a session, so this check and the
        // later decision agree.
        const SessionReportPosition report = decide(false);
        const auto* at = std::get_if<ReportPosition>(&report);
        // A sessionless stop only goes out with a trustworthy position.
        if (!at || (at->source != SessionReportSource::reading &&
                    at->source != SessionReportSource::lastTrusted))
            return;
    }
    // Set only after the sessionless check, so a call refused there leaves a later one free to
    // report. It is set before the task starts, so a save running meanwhile already sees the
    // session as stopped.
    run.report.stopReported = true;
    // Kept as a shared future so that the next reportPlaybackStart can wait for it.
    stopReport_ = SharedFuture<void>::fromTask(
        sendStop(session, std::move(decide), position, *run_.item->sourceId()));
}

QCoro::Task<> PlaybackReports::sendStop(std::optional<PlaybackSession> session,
                                           std::function<SessionReportPosition(bool)> decide,
                                           std::optional<Micros> reading, QString sourceId) {
    // Touches no run state after its first await: the run may be gone by then.
    SourceManager* sources = run_.services().sources;
    const MediaItem item = reportItem();
    try {
        const std::shared_ptr<SourceAdapter> adapter = co_await sources->getAdapter(sourceId);
        auto* streamable = dynamic_cast<Streamable*>(adapter.get());
        if (!streamable)
            co_return;
        // Whether leaving out the position is exact depends on the adapter, hence the decision
        // only now. Without a session it is always false.
        const bool keepIsExact = session && streamable->positionlessStopIsExact();
        const SessionReportPosition report = decide(keepIsExact);
        fileLog().info(
            QStringLiteral("Player"),
            QStringLiteral("Session stop: reading=%1s -> %2")
                .arg(reading ? QString::number(wholeSeconds(*reading)) : QStringLiteral("null"),
                     toString(report)));
        // Stays empty when the decision names no position, and the stop is then sent without one.
        std::optional<Micros> position;
        if (const auto* at = std::get_if<ReportPosition>(&report))
            position = at->position;
        co_await streamable->reportPlaybackStop(item, position, session);
    } catch (const std::exception& error) {
        debugConsole(QStringLiteral("[Player] Failed to report playback stop: ") +
                     QString::fromUtf8(error.what()));
    }
}

// Without the lease neither position nor duration is taken from the player, and the stop falls
// back on the positions remembered for this run.
void PlaybackReports::reportStopWithPlayhead() {
    PlayerSession* session = run_.session();
    if (!run_.item || !run_.item->sourceId() || !run_.item->path() || !session)
        return;
    const bool held = run_.holdsLease();
    reportPlaybackStop(held ? std::optional(session->lastPosition()) : std::nullopt,
                       held ? std::optional(session->state().duration) : std::nullopt);
}

// Forgets the positions and the seek flag of the previous playback, so none of them can count as
// trusted for the next. stopReported and playbackObserved are left as they are.
void PlaybackReports::resetProgressTracking() {
    PlaybackRun& run = run_;
    ++run.report.progressEpoch;
    releaseResumeFloor();
    run.resume.userSeeked = false;
    run.report.serverKnownPosition.reset();
    run.report.lastTrustedPosition.reset();
}

void PlaybackReports::startHistorySaveTimer() {
    // Each tick starts a save without waiting for its result, then flushes the tracker. The
    // callback holds a bare this, so it must not fire once this object is gone.
    saveTimer_.start(run_.services().timers, kSaveInterval, [this] {
        spawn(savePlaybackProgress(), QStringLiteral("PlayerPage"));
        run_.tracker.flush();
    });
}

void PlaybackReports::cancelHistorySaveTimer() { saveTimer_.cancel(); }

} // namespace kestro

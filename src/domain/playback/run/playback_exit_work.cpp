/*
 * Does the last work for an item when playback is left: takes a still, writes the history position
 * and sends the stop report. start() launches these steps without waiting and returns three
 * futures: the screenshot's answer, the reports, and all the work together. Failures inside the
 * steps are noted and swallowed, so waiting on the futures is about time, not success. The
 * screenshot is asked for first and the stop report goes out last.
 */
#include "domain/playback/run/playback_exit_work.h"

#include <vector>

#include "core/logging/debug_console.h"
#include "domain/playback/run/playback_run.h"
#include "domain/playback/run/player_session.h"
#include "domain/playback/watch_rules.h"
#include "domain/thumbnail/exit_still.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/with_timeout.h"

namespace kestro {

using namespace std::chrono;

namespace {

const QString kExitWorkTag = QStringLiteral("Resume");

// An already completed future, for a step that has nothing to wait for.
SharedFuture<void> done() {
    SharedFuture<void>::Promise promise;
    promise.complete();
    return promise.future();
}

// Done when every task settled, failed ones included. Each task settles the whole on its own
// turn: the tasks do not wait on one another.
SharedFuture<void> allSettled(std::vector<SharedFuture<void>> tasks) {
    // Shared by the waiting coroutines below, which outlive the call to allSettled.
    struct Pending {
        int left = 0;
        SharedFuture<void>::Promise done;
    };
    auto pending = std::make_shared<Pending>();
    // The full count is set before the first coroutine starts. One whose task is already complete
    // may finish at once, and a count raised step by step could then reach 0 too early.
    pending->left = int(tasks.size());
    const SharedFuture<void> all = pending->done.future();
    // Without tasks no coroutine would ever bring the count to 0, and the waiters would hang.
    if (tasks.empty())
        pending->done.complete();
    for (SharedFuture<void>& each : tasks) {
        // The lambda captures nothing and takes parameters instead: parameters are kept in the
        // coroutine's frame, while captures would die with the temporary lambda at the end of the
        // statement.
        spawn(
            [](SharedFuture<void> task, std::shared_ptr<Pending> pending) -> QCoro::Task<> {
                try {
                    co_await task;
                } catch (...) {
                    bestEffort(FailureLevel::debug, kExitWorkTag,
                               QStringLiteral("Waiting for an exit step"));
                }
                // Sits after the catch so that a failed task counts too: three tasks, one of them
                // failing, still go 2, 1, 0.
                if (--pending->left == 0)
                    pending->done.complete();
            }(std::move(each), pending),
            QStringLiteral("PlayerPage"));
    }
    return all;
}

} // namespace

// Spawns the capture and returns without waiting for it. It needs an item with source id and path,
// a session and the thumbnail service.
void captureIfNoThumbnail(PlaybackRun& run) {
    const PlaybackRunServices& services = run.services();
    PlayerSession* session = services.session;
    if (!run.item || !run.item->sourceId() || !run.item->path() || !session ||
        !services.thumbnails)
        return;
    const PlayerMediaItem item = *run.item;
    const PlaybackThumbnails thumbnails = *services.thumbnails;
    // An existing thumbnail is left as it is; without a thumbnailPath callback the check is passed
    // over and the capture goes on.
    if (thumbnails.thumbnailPath && thumbnails.thumbnailPath(*item.sourceId(), *item.path()))
        return;
    if (session->lastPosition() < kStartLimit)
        return;
    spawn(
        [](PlayerSession* session, PlaybackThumbnails thumbnails,
           PlayerMediaItem item) -> QCoro::Task<> {
            try {
                const std::optional<QByteArray> bytes = co_await session->screenshot();
                // No picture, or an empty one, ends the step without saving.
                if (bytes && !bytes->isEmpty()) {
                    QCoro::Task<std::optional<QString>> saving = thumbnails.saveScreenshot(
                        *item.sourceId(), *item.path(), item.title(), *bytes);
                    co_await std::move(saving);
                }
            } catch (...) {
                bestEffort(FailureLevel::debug, kExitWorkTag,
                           QStringLiteral("Saving the exit screenshot"));
            }
        }(session, thumbnails, item),
        QStringLiteral("PlayerPage"));
}

// Reads everything it needs from the run up front, because the spawned steps carry on after this
// returns. The local save (still and history) depends on position and duration; the stop report
// goes out with or without it.
PlaybackExitWork PlaybackExitWork::start(PlaybackRun& run) {
    const PlaybackRunServices& services = run.services();
    PlayerSession* session = services.session;
    std::optional<SharedFuture<void>> screenshotTaken;
    if (!run.item || !run.item->sourceId() || !run.item->path() || !session) {
        debugConsole(QStringLiteral("[PlayerPage] _captureAndSaveOnDispose: skipped - no "
                                    "sourceId/path"));
        // Three completed futures, so a caller can wait on them as usual. No stop report is sent
        // on this path.
        return {done(), done(), done()};
    }
    const PlayerMediaItem item = *run.item;
    // Without the lease the session's readings are not taken as this item's: position and duration
    // stay none, both for the local save and for the stop report.
    const bool owned = run.holdsLease();
    const std::optional<microseconds> position =
        owned ? std::optional(session->lastPosition()) : std::nullopt;
    const std::optional<microseconds> duration =
        owned ? std::optional(session->state().duration) : std::nullopt;
    std::vector<SharedFuture<void>> work;
    // What the pages below read again after playback: the history write and the stop report.
    std::vector<SharedFuture<void>> reports;
    // The one-second minimum also keeps the division below away from zero.
    if (!position || !duration || *duration < seconds(1) || !services.history) {
        // The last text covers any duration under a second, so 400 ms is logged as 0 too.
        const QString reason = !owned              ? QStringLiteral("player not ours")
                               : !services.history ? QStringLiteral("no notifier")
                                                   : QStringLiteral("duration is 0");
        debugConsole(QStringLiteral("[PlayerPage] _captureAndSaveOnDispose: local save skipped - ") +
                     reason);
    } else {
        const double fraction = double(duration_cast<milliseconds>(*position).count()) /
                                double(duration_cast<milliseconds>(*duration).count());
        // The hero picture is kept only for an unfinished item: 45 of 60 minutes gives 0.75 and
        // keeps it, 57 of 60 gives 0.95 and does not.
        const bool keepHero = !isWatched(fraction);
        if (exitStillAllowed(run.open.openPhase, run.report.playbackObserved, *position) && services.thumbnails) {
            // Asked while the media is still loaded; the release waits for the answer (or 1 s).
            // The answer is kept beside a void signal, which every waiter awaits.
            struct Shot {
                std::optional<QByteArray> bytes;
                SharedFuture<void>::Promise answered;
            };
            const auto shot = std::make_shared<Shot>();
            spawn(
                [](PlayerSession* session, std::shared_ptr<Shot> shot) -> QCoro::Task<> {
                    try {
                        shot->bytes = co_await session->screenshot();
                    } catch (...) {
                        bestEffort(FailureLevel::debug, kExitWorkTag,
                                   QStringLiteral("Taking the exit screenshot"));
                    }
                    // Completed after a failed screenshot as well, with bytes left empty;
                    // otherwise everyone waiting for the shot would hang. The bytes are stored
                    // before the signal, so a waiter that wakes finds them.
                    shot->answered.complete();
                }(session, shot),
                QStringLiteral("PlayerPage"));
            // Signals only that the screenshot was answered. Saving it runs on in the work list,
            // so the player need not be held until the files are written.
            screenshotTaken = shot->answered.future();
            // The media's own URL only when it was a local file.
            std::optional<QString> opened = session->state().currentMediaUrl;
            // A remote address such as one starting with "http:" is dropped and the headless
            // source gets none in its place; "file:" URLs and absolute paths pass.
            if (opened && !opened->startsWith(QLatin1String("file:")) && !opened->startsWith(u'/'))
                opened.reset();
            StillSource headless;
            if (services.thumbnails->headlessStill)
                headless = services.thumbnails->headlessStill(opened, *item.sourceId(), *item.path(),
                                                              duration_cast<milliseconds>(*position));
            // Takes its inputs as parameters, not captures, since the coroutine outlives this
            // block.
            auto save = [](std::shared_ptr<Shot> shot, PlaybackThumbnails thumbnails,
                           PlayerMediaItem item, bool keepHero, StillSource headless) -> QCoro::Task<> {
                // Made before the co_await: GCC 12 destroys the captures of a lambda made inside
                // the awaited expression twice, which freed the shot under its other waiters.
                auto stillTask =
                    captureExitStill(headless, [shot]() -> QCoro::Task<std::optional<QByteArray>> {
                        // The signal carries no data; the bytes are read from the shot once it has
                        // fired.
                        co_await shot->answered.future();
                        co_return shot->bytes;
                    });
                const std::optional<ExitStill> still = co_await std::move(stillTask);
                debugConsole(QStringLiteral("[PlayerPage] _captureAndSaveOnDispose: still = ") +
                             (still ? QStringLiteral("%1 bytes from %2")
                                          .arg(still->bytes.size())
                                          .arg(toString(still->origin))
                                    : QStringLiteral("none")));
                if (!still)
                    co_return;
                try {
                    QCoro::Task<std::optional<QString>> saving = thumbnails.saveScreenshot(
                        *item.sourceId(), *item.path(), item.title(), still->bytes);
                    co_await std::move(saving);
                    // Reached only when the thumbnail save did not throw, so a failure there
                    // leaves the hero unsaved as well.
                    if (keepHero) {
                        QCoro::Task<std::optional<QString>> keeping =
                            thumbnails.saveHero(*item.sourceId(), *item.path(), still->bytes);
                        co_await std::move(keeping);
                    }
                } catch (const std::exception& error) {
                    debugConsole(QStringLiteral("[PlayerPage] _saveExitStill: save error = ") +
                                 QString::fromUtf8(error.what()));
                }
            };
            // Goes into work alone: whoever waits for the reports does not wait for the picture to
            // be saved.
            work.push_back(SharedFuture<void>::fromTask(
                save(shot, *services.thumbnails, item, keepHero, headless)));
        } else {
            debugConsole(QStringLiteral("[PlayerPage] _captureAndSaveOnDispose: screenshot skipped "
                                        "- not started, not played yet, position < 5s or no "
                                        "thumbnailService"));
        }
        const SessionReportPosition report = run.reports().sessionReportFor(position, duration)(false);
        const auto* at = std::get_if<ReportPosition>(&report);
        // History is written only from a position that was read or last trusted; any other result
        // of the report leaves the stored progress untouched.
        if (at && (at->source == SessionReportSource::reading ||
                   at->source == SessionReportSource::lastTrusted) &&
            services.history->updatePosition) {
            HistoryPlayback playback;
            playback.duration = duration_cast<milliseconds>(*duration);
            playback.metadata = item.metadata();
            playback.origin = item.origin();
            playback.path = *item.path();
            // The position comes from the report, not from the session's last position read above,
            // and the two may differ.
            playback.position = duration_cast<milliseconds>(at->position);
            playback.sourceId = *item.sourceId();
            playback.title = item.title();
            // The write function is passed by value, so the coroutine holds its own copy after
            // services is out of reach.
            reports.push_back(SharedFuture<void>::fromTask(
                [](std::function<QCoro::Task<>(HistoryPlayback)> write,
                   HistoryPlayback playback) -> QCoro::Task<> {
                    try {
                        co_await write(std::move(playback));
                    } catch (...) {
                        bestEffort(FailureLevel::debug, kExitWorkTag,
                                   QStringLiteral("Writing the history position"));
                    }
                }(services.history->updatePosition, std::move(playback))));
            // The same future stands in both lists: the write runs once and two groups wait for
            // it.
            work.push_back(reports.back());
        } else {
            debugConsole(QStringLiteral("[PlayerPage] _captureAndSaveOnDispose: local progress "
                                        "skipped - not writable"));
        }
    }
    // No screenshot was asked for, so there is no answer to wait for.
    if (!screenshotTaken)
        screenshotTaken = done();
    run.reports().reportPlaybackStop(position, duration);
    // Asked after reportPlaybackStop, and there may be none; the lists then hold only the local
    // steps.
    if (const auto stop = run.reports().stopReport()) {
        work.push_back(*stop);
        reports.push_back(*stop);
    }
    return {*screenshotTaken, allSettled(std::move(reports)), allSettled(std::move(work))};
}

// Waits for the screenshot's answer, but no longer than kScreenshotWait. What the wait throws is
// noted and dropped, so the caller goes on either way.
QCoro::Task<> PlaybackExitWork::screenshotAnswered(CancellableTimerStarter timers) const {
    try {
        QCoro::Task<> answered = withTimeout(screenshotTaken.wait(), kScreenshotWait, timers);
        co_await std::move(answered);
    } catch (...) {
        bestEffort(FailureLevel::debug, QStringLiteral("PlayerPage"),
                   QStringLiteral("Waiting for the exit screenshot"));
    }
}

} // namespace kestro

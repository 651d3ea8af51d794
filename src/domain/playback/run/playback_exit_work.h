#pragma once

#include <QCoroTask>

#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

class PlaybackRun;

// The work a run leaves when its screen goes: the exit still, the final history write and the
// stop report. It was started with the values it took and touches neither the run nor its
// screen, so it may outlive both.
struct PlaybackExitWork {
    // The longest the release of the player waits for the still's screenshot.
    static constexpr std::chrono::seconds kScreenshotWait{1};

    // Completes once the still's screenshot answered (or there was none to take).
    SharedFuture<void> screenshotTaken;
    // The part that pages below read back: the history write and the stop report.
    SharedFuture<void> reports;
    // All of it, failed tasks included.
    SharedFuture<void> all;

    // Starts the exit work of the run's item at the player's last position.
    static PlaybackExitWork start(PlaybackRun& run);
    // Waits for the screenshot, kScreenshotWait at most; never throws.
    QCoro::Task<> screenshotAnswered(CancellableTimerStarter timers) const;
};

// Before a switch: a thumbnail for the item being left when it has none, from 5 s of play.
// Runs on the values it took; failures are ignored.
void captureIfNoThumbnail(PlaybackRun& run);

} // namespace kestro

#include "domain/diagnostics/playback_tracker.h"

#include "toolkit/clock.h"

namespace kestro {

using namespace std::chrono;

bool PlaybackTracker::clockRuns() const {
    return active_ && playing_ && !buffering_ && foreground_;
}

void PlaybackTracker::settleClock() {
    const Micros now = Clock::instance().monotonic();
    if (runningSince_)
        gathered_ += now - *runningSince_;
    runningSince_ = clockRuns() ? std::optional(now) : std::nullopt;
}

void PlaybackTracker::start(SourceType sourceType, bool isLocal) {
    active_ = true;
    sourceType_ = sourceType;
    isLocal_ = isLocal;
    gathered_ = Micros{0};
    runningSince_.reset();
    settleClock();
}

void PlaybackTracker::setForeground(bool foreground) {
    settleClock();
    foreground_ = foreground;
    settleClock();
}

void PlaybackTracker::setPlaying(bool playing) {
    settleClock();
    playing_ = playing;
    settleClock();
}

void PlaybackTracker::setBuffering(bool buffering) {
    settleClock();
    buffering_ = buffering;
    settleClock();
}

PlaybackTracker::Micros PlaybackTracker::pendingWatchTime() const {
    Micros total = gathered_;
    if (runningSince_)
        total += Clock::instance().monotonic() - *runningSince_;
    return total;
}

void PlaybackTracker::flush() {
    if (!active_)
        return;
    settleClock();
    // The heartbeat carries whole seconds; the rest stays for the next one.
    if (gathered_ >= kHeartbeat)
        gathered_ -= duration_cast<seconds>(gathered_);
}

void PlaybackTracker::end(Micros /*mediaDuration*/, Micros /*position*/, const QString& /*reason*/) {
    if (!active_)
        return;
    active_ = false;
    gathered_ = Micros{0};
    runningSince_.reset();
}

} // namespace kestro

/*
 * Measures watched time for one tracking at a time and hands it to the playback analytics. The
 * setters, flush and end go through settleClock, which banks the running stretch in gathered_ and
 * decides whether a new one opens. start has to come first, since flush and end do nothing without
 * an active tracking.
 */
#include "domain/diagnostics/playback_tracker.h"

#include <cmath>

#include "domain/analytics/playback_analytics.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"

namespace kestro {

using namespace std::chrono;

namespace {
// The end goes before the buffered heartbeats are flushed, so they leave with or before it.
QCoro::Task<> sendPlaybackEnd(SourceType type, int percent, QString reason,
                              std::optional<TextureSubsEndFields> textureSubs) {
    co_await PlaybackAnalytics::trackEnd(type, percent, std::move(reason), std::move(textureSubs));
    co_await PlaybackAnalytics::flush();
}
} // namespace

bool PlaybackTracker::clockRuns() const {
    return active_ && playing_ && !buffering_ && foreground_;
}

// Closes the open stretch and, if the flags allow, opens the next at the same instant. One clock
// reading serves both, so no time is lost or counted twice between stretches.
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
    playing_ = false;
    buffering_ = false;
    foreground_ = true;
    spawn(PlaybackAnalytics::trackStart(sourceType, isLocal), QStringLiteral("PlaybackTracker"));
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
    if (gathered_ >= kHeartbeat) {
        // With 65.4 s gathered, the heartbeat carries 65 and 0.4 s remains.
        const seconds whole = duration_cast<seconds>(gathered_);
        PlaybackAnalytics::trackHeartbeat(*sourceType_, whole.count());
        gathered_ -= whole;
    }
}

int PlaybackTracker::completionPercent(Micros mediaDuration, Micros position,
                                       const QString& reason) {
    if (reason == QLatin1String("completed"))
        return 100;
    const qint64 total = duration_cast<seconds>(mediaDuration).count();
    // A duration under one second, or an unknown one given as zero, would break the division
    // below.
    if (total < 1)
        return 0;
    const double share = double(duration_cast<seconds>(position).count()) / double(total) * 100.0;
    // Rounds halves up: 125.9 s of 600 s counts as 125, a share of 20.83, and gives 21. A position
    // past the end is held at 100.
    return static_cast<int>(std::floor(std::clamp(share, 0.0, 100.0) + 0.5));
}

void PlaybackTracker::end(Micros mediaDuration, Micros position, const QString& reason,
                          std::optional<TextureSubsEndFields> textureSubs) {
    if (!active_)
        return;
    settleClock();
    active_ = false;
    // settleClock ran while active_ was still set and may have opened a new stretch; left in
    // place, it would keep pendingWatchTime growing after the end.
    runningSince_.reset();
    // The last heartbeat skips the 30 s threshold, so it can carry any smaller count, even 0.
    PlaybackAnalytics::trackHeartbeat(*sourceType_, duration_cast<seconds>(gathered_).count());
    gathered_ = Micros{0};
    spawn(sendPlaybackEnd(*sourceType_, completionPercent(mediaDuration, position, reason), reason,
                          std::move(textureSubs)),
          QStringLiteral("PlaybackTracker"));
}

} // namespace kestro

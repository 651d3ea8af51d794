/*
 * Turns a position and a duration into the fill of a progress bar, or none when no bar is due.
 */
#include "domain/playback/resume_progress.h"

#include "domain/playback/watch_rules.h"

namespace kestro {

std::optional<double> ResumeProgress::fraction(bool finished, qint64 positionMs,
                                               qint64 durationMs) {
    // Comes before the finished test, so even a finished item without a duration gives none; it
    // also guards the division.
    if (durationMs <= 0)
        return std::nullopt;
    if (finished)
        return 1.0;
    const double share = static_cast<double>(positionMs) / static_cast<double>(durationMs);
    if (isWatched(share))
        return 1.0;
    if (share >= kProgressFloorShare && isPastStart(std::chrono::milliseconds(positionMs)))
        return share;
    return std::nullopt;
}

} // namespace kestro

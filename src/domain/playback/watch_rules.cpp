/*
 * Turns a position and a duration or share into yes-or-no answers about viewing progress, using
 * the header's limits and no state.
 */
#include "domain/playback/watch_rules.h"

namespace kestro {

using namespace std::chrono;

bool isPastStart(microseconds position) {
    return position > kStartLimit;
}

bool isWatched(double share) {
    return share >= kCreditsShare;
}

bool isResumable(microseconds position, std::optional<microseconds> duration) {
    if (!isPastStart(position))
        return false;
    const bool durationKnown = duration && *duration >= milliseconds(1);
    // An unknown duration passes. Of 60 min, 50 min gives 0.83 and resumes, while 54 min reaches
    // 0.9 and does not.
    return !durationKnown || !isWatched(double(position.count()) / double(duration->count()));
}

bool isInProgress(microseconds position, std::optional<double> share) {
    if (position < kStartLimit)
        return false;
    return !share || (*share >= kProgressFloorShare && !isWatched(*share));
}

bool isWorthSaving(microseconds position, std::optional<microseconds> duration) {
    // Also keeps the division below from a zero divisor.
    if (!duration || duration->count() <= 0)
        return false;
    const double share = double(position.count()) / double(duration->count());
    return share >= kServerPositionFloorShare && share <= kCreditsShare;
}

} // namespace kestro

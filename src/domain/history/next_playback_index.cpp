/*
 * Scans forward from the current item and never wraps round to the start.
 */
#include "domain/history/next_playback_index.h"

namespace kestro {

std::optional<int> nextPlaybackIndex(int current, const std::function<bool(int)>& isWatchedAt,
                                     int count) {
    if (current < 0 || count <= 0)
        return std::nullopt;
    for (int i = current + 1; i < count; ++i) {
        if (!isWatchedAt(i))
            return i;
    }
    // With items 3 and 4 watched, current 2 of 5 gives 3.
    if (current + 1 < count)
        return current + 1;
    return std::nullopt;
}

} // namespace kestro

/*
 * Reads back the origin stored with a history row and reduces it to what a resumed playback can
 * use.
 */
#include "domain/history/playback_origin_context.h"

#include "data/database/rows/play_history_row.h"

namespace kestro {

PlaybackOrigin originOfLastPlayback(const PlayHistoryRow& row) {
    if (!row.lastPlaybackOrigin)
        return PlaybackOrigin::other;
    // An origin text that does not parse counts as other, like a missing one.
    return playbackOriginFromWire(*row.lastPlaybackOrigin).value_or(PlaybackOrigin::other);
}

ResumeContext resolveResumeContext(bool favoritesQueueAvailable, PlaybackOrigin origin) {
    if (origin == PlaybackOrigin::favorites && favoritesQueueAvailable)
        return {true, PlaybackOrigin::favorites};
    // Favourites without a queue are recorded as other.
    return {false,
            origin == PlaybackOrigin::browser ? PlaybackOrigin::browser : PlaybackOrigin::other};
}

} // namespace kestro

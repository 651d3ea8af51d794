#pragma once

#include "data/models/playback_origin.h"

namespace kestro {

struct PlayHistoryRow;

// How a playback resumes: from the favourites queue or not, and the origin it records.
struct ResumeContext {
    bool useFavoritesQueue = false;
    PlaybackOrigin origin = PlaybackOrigin::other;

    bool operator==(const ResumeContext&) const = default;
};

// The origin the row names; other when it names none.
PlaybackOrigin originOfLastPlayback(const PlayHistoryRow& row);

// Favourites only when the origin is favourites and a favourites queue could be built.
ResumeContext resolveResumeContext(bool favoritesQueueAvailable, PlaybackOrigin origin);

} // namespace kestro

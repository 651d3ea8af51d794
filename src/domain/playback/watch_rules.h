#pragma once

#include <chrono>
#include <optional>

namespace kestro {

// How far into an item a viewer is: the limits every screen, store and server report share.
// The places that read them differ at the bounds, and each keeps its own: resuming counts 5 s
// itself as the start while a media server's item is in progress from 5 s on, and a server's
// position is kept up to the credits share itself, which already counts as watched.

// The first 5 s are the start of an item: nothing to resume before them.
inline constexpr std::chrono::seconds kStartLimit{5};
// The credits rule: from 90 % of the duration on the rest is credits, so the item is watched
// and no longer resumes.
inline constexpr double kCreditsShare = 0.9;
// Below 2 % a watched share shows no progress.
inline constexpr double kProgressFloorShare = 0.02;
// Below 5 % a position that a media server reported is not kept.
inline constexpr double kServerPositionFloorShare = 0.05;

// Past the start: beyond 5 s, 5 s itself not.
bool isPastStart(std::chrono::microseconds position);

// Watched: a share that reached the credits.
bool isWatched(double share);

// Resumable: past the start and, when the duration is known (1 ms or more), before the credits.
bool isResumable(std::chrono::microseconds position,
                 std::optional<std::chrono::microseconds> duration);

// In progress, as a media server's item is: from 5 s on, 5 s itself included, with a watched
// share that is unknown or from 2 % up to before the credits.
bool isInProgress(std::chrono::microseconds position, std::optional<double> share);

// Worth saving, as a resume point that a media server reported: from 5 % to 90 % of a known,
// positive duration, both bounds included.
bool isWorthSaving(std::chrono::microseconds position,
                   std::optional<std::chrono::microseconds> duration);

} // namespace kestro

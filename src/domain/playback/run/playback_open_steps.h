#pragma once

#include "domain/media/playback_handle.h"

namespace kestro {

// What the run's recovery and track choice ask of the screen's opener: the screen's cards,
// the open's start and the skip markers.
class PlaybackOpenSteps {
public:
    virtual ~PlaybackOpenSteps() = default;

    // The intro and credits markers a server's handle carries.
    virtual void applyMarkersFromHandle(const PlaybackHandle& handle) = 0;
    // The engine refused the video: its card shows, and the answer is true.
    virtual bool showUnsupportedVideoIfRefused() = 0;
    // A starting open that now plays counts as started.
    virtual void checkStarted() = 0;
    // A starting open that recovery gave up on counts as timed out.
    virtual void openTimedOut() = 0;
};

} // namespace kestro

#pragma once

#include <QCoroTask>
#include <chrono>
#include <optional>

#include "domain/media/media_item.h"
#include "domain/media/playback_handle.h"
#include "domain/media/playback_session.h"

namespace kestro {

// A source whose items the player can open.
class Streamable {
public:
    virtual ~Streamable() = default;

    virtual QCoro::Task<PlaybackHandle> getPlaybackHandle(MediaItem item) = 0;
    // Only media servers do anything with the two reports; `session` is absent when the
    // handle carried none. `position` is where playback starts, the resume point when it
    // resumes; `paused` the player's state then.
    virtual QCoro::Task<> reportPlaybackStart(MediaItem item,
                                              std::optional<PlaybackSession> session,
                                              std::chrono::microseconds position, bool paused) = 0;
    // An absent position leaves the server's stored position as it is.
    virtual QCoro::Task<> reportPlaybackStop(MediaItem item,
                                             std::optional<std::chrono::microseconds> position,
                                             std::optional<PlaybackSession> session) = 0;
    // Whether a stop report without a position leaves the stored position exactly as it was.
    virtual bool positionlessStopIsExact() const = 0;
};

} // namespace kestro

#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

#include "domain/media/media_item.h"
#include "domain/media/playback_session.h"

namespace kestro {

class ProgressSyncable {
public:
    virtual ~ProgressSyncable() = default;
    virtual QCoro::Task<std::optional<PlaybackProgress>> getProgress(MediaItem item) = 0;
    // True when the report reached the server. `paused`: the player's state at `position`.
    virtual QCoro::Task<bool> syncProgress(MediaItem item, std::chrono::microseconds position,
                                           std::optional<std::chrono::microseconds> duration,
                                           std::optional<PlaybackSession> session, bool paused) = 0;
    virtual QCoro::Task<bool> clearResumePosition(QString itemId) = 0;
};

} // namespace kestro

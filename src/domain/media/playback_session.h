#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "toolkit/timestamp.h"

namespace kestro {

struct PlaybackHandle;

// The media-server session identifiers that progress and stop reports carry.
struct PlaybackSession {
    QString playSessionId;
    std::optional<QString> mediaSourceId;
    QString playMethod;

    // Nothing without a handle or without a non-empty session id. An empty media source id
    // counts as absent; a missing play method is "DirectPlay".
    static std::optional<PlaybackSession> fromHandle(const PlaybackHandle* handle);
};

// A media server's stored progress for an item.
struct PlaybackProgress {
    // The server's resume position; zero when it has none.
    std::chrono::microseconds position{0};
    // The item's running time as the server gives it.
    std::optional<std::chrono::microseconds> duration;
    // When the server last saw the item played; the current time when it gives none.
    Timestamp updatedAt;

    bool operator==(const PlaybackProgress&) const = default;
};

} // namespace kestro

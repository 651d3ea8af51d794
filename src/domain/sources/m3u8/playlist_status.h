#pragma once

#include <QString>
#include <optional>

#include "toolkit/timestamp.h"

namespace kestro {

struct PlaylistStatusChanges;

// What the freshness captions of an IPTV playlist show.
struct PlaylistStatus {
    // When the playlist was last fetched or confirmed.
    std::optional<Timestamp> fetchedAt;
    std::optional<Timestamp> contentChangedAt;
    std::optional<int> channelCount;
    bool isRefreshing = false;
    // The text of the last failed fetch.
    std::optional<QString> lastError;

    // Replaces the fields the changes give; `clearError` drops the error (and a new error
    // given with it is ignored).
    PlaylistStatus copyWith(const PlaylistStatusChanges& changes) const;
    // "PlaylistStatus(fetchedAt: …, contentChangedAt: …, channels: …, refreshing: …, error: …)".
    QString toString() const;

    bool operator==(const PlaylistStatus&) const = default;
};

// The fields a copy replaces; unset members keep the original's value.
struct PlaylistStatusChanges {
    std::optional<Timestamp> fetchedAt;
    std::optional<Timestamp> contentChangedAt;
    std::optional<int> channelCount;
    std::optional<bool> isRefreshing;
    std::optional<QString> lastError;
    bool clearError = false;
};

} // namespace kestro

#pragma once

#include <QString>
#include <optional>

#include "toolkit/timestamp.h"

namespace kestro {

// What the freshness captions of an IPTV playlist show.
struct PlaylistStatus {
    // When the playlist was last fetched or confirmed.
    std::optional<Timestamp> fetchedAt;
    std::optional<Timestamp> contentChangedAt;
    std::optional<int> channelCount;
    bool isRefreshing = false;
    // The text of the last failed fetch.
    std::optional<QString> lastError;

    bool operator==(const PlaylistStatus&) const = default;
};

} // namespace kestro

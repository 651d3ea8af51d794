#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "toolkit/timestamp.h"

namespace kestro {

// When a cached copy of a remote playlist is due for revalidation.
class PlaylistRefreshPolicy {
public:
    // Used when neither the user nor the playlist sets an interval.
    static constexpr std::chrono::seconds kDefaultInterval{1800};
    // A shorter user or playlist interval is raised to this.
    static constexpr std::chrono::seconds kMinimumInterval{900};

    // The header's `refresh` value: a whole number n > 0 that means hours for 1 to 23, minutes
    // for 24 to 299 and seconds from 300 on (12 is twelve hours, 30 is thirty minutes, 3600
    // one hour). Nothing for any other text.
    static std::optional<std::chrono::microseconds> parseRefreshAttribute(const QString& text);

    // The check interval: the user's minutes setting when present (below 1: no automatic
    // refresh), else the playlist's own interval, else the default; never below the minimum.
    static std::optional<std::chrono::microseconds>
    intervalFor(std::optional<qint64> refreshIntervalMinutes,
                std::optional<std::chrono::microseconds> playlistInterval);

    // Due when the interval has passed since the fetch, or when the playlist's scheduled
    // refresh moment has come since the fetch. Never due without an interval.
    static bool isStale(Timestamp fetchedAt, std::optional<std::chrono::microseconds> interval,
                        Timestamp now, std::optional<Timestamp> refreshAt = std::nullopt);
};

} // namespace kestro

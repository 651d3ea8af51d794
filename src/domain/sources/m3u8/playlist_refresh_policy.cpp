/*
 * Works out how often a cached playlist is rechecked and whether a recheck is due, using only the
 * arguments given. The result of parseRefreshAttribute fits intervalFor as the playlist's
 * interval, and the interval chosen there fits isStale. An empty result means "no usable value"
 * from the parser but "never due" once it reaches isStale.
 */
#include "domain/sources/m3u8/playlist_refresh_policy.h"

#include <limits>

namespace kestro {

using std::chrono::microseconds;

std::optional<microseconds> PlaylistRefreshPolicy::parseRefreshAttribute(const QString& text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n <= 0)
        return std::nullopt;
    if (n < 24)
        return std::chrono::hours(n);
    if (n < 300)
        return std::chrono::minutes(n);
    // Beyond this the interval would not fit the microsecond count.
    if (n > std::numeric_limits<qint64>::max() / 1'000'000)
        return std::nullopt;
    // The minimum is not applied here: "300" gives five minutes, which intervalFor later raises to
    // fifteen.
    return std::chrono::seconds(n);
}

std::optional<microseconds>
PlaylistRefreshPolicy::intervalFor(std::optional<qint64> refreshIntervalMinutes,
                                   std::optional<microseconds> playlistInterval) {
    auto atLeastMinimum = [](microseconds interval) {
        return interval < kMinimumInterval ? microseconds(kMinimumInterval) : interval;
    };
    if (refreshIntervalMinutes) {
        if (*refreshIntervalMinutes < 1)
            return std::nullopt;
        constexpr qint64 kMaxMinutes = std::numeric_limits<qint64>::max() / 60'000'000;
        // Capping first keeps the conversion to microseconds from overflowing.
        return atLeastMinimum(std::chrono::minutes(qMin(*refreshIntervalMinutes, kMaxMinutes)));
    }
    if (playlistInterval)
        return atLeastMinimum(*playlistInterval);
    return kDefaultInterval;
}

bool PlaylistRefreshPolicy::isStale(Timestamp fetchedAt, std::optional<microseconds> interval,
                                    Timestamp now, std::optional<Timestamp> refreshAt) {
    if (!interval)
        return false;
    const microseconds sinceFetch(now.microsSinceEpoch - fetchedAt.microsSinceEpoch);
    if (sinceFetch >= *interval)
        return true;
    // With a six-hour interval, a fetch at 10:00 and a moment at 12:00, a check at 11:00 answers
    // false and one at 12:00 true.
    if (refreshAt)
        return !(now < *refreshAt) && fetchedAt < *refreshAt;
    return false;
}

} // namespace kestro

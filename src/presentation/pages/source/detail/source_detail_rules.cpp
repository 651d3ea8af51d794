/*
 * Sorts a series' seasons and finds the one holding a target episode. Both read a season's number
 * through seasonNumberOf(), so a season that carries it as episodeNumber is ranked and matched
 * alike.
 */
#include "presentation/pages/source/detail/source_detail_rules.h"

#include <algorithm>

namespace kestro {

namespace {
// Above any realistic season number, yet low enough that adding 1 stays within int. Seasons
// numbered 2, 0, none and 1 therefore come out as 1, 2, 0, none.
constexpr int kSpecialsRank = 1 << 30;
constexpr int kUnnumberedRank = kSpecialsRank + 1;

std::optional<int> seasonNumberOf(const MediaItem& season) {
    return season.seasonNumber ? season.seasonNumber : season.episodeNumber;
}
} // namespace

int seasonRank(const MediaItem& season) {
    const std::optional<int> number = seasonNumberOf(season);
    if (!number)
        return kUnnumberedRank;
    return *number == 0 ? kSpecialsRank : *number;
}

std::vector<MediaItem> orderSeasons(std::vector<MediaItem> seasons) {
    std::stable_sort(seasons.begin(), seasons.end(), [](const MediaItem& a, const MediaItem& b) {
        return seasonRank(a) < seasonRank(b);
    });
    return seasons;
}

std::optional<QString> seasonIdForTarget(const std::optional<SeriesEntry>& entry,
                                         const std::vector<MediaItem>& seasons) {
    if (!entry || !entry->episode)
        return std::nullopt;
    const MediaItem& target = *entry->episode;
    if (target.seasonId) {
        for (const MediaItem& season : seasons) {
            if (season.id == *target.seasonId)
                return season.id;
        }
    }
    // Reached also when the target names a season id that is not in the list.
    if (!target.seasonNumber)
        return std::nullopt;
    for (const MediaItem& season : seasons) {
        // The target's number is set here, so a season without a number cannot match. Specials
        // match as plain 0, not by their rank.
        if (seasonNumberOf(season) == target.seasonNumber)
            return season.id;
    }
    return std::nullopt;
}

} // namespace kestro

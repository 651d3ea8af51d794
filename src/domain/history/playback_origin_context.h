#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "data/database/rows/play_history_row.h"
#include "data/models/playback_origin.h"

namespace kestro {

// How a playback resumes: from the favourites queue or not, and the origin it records.
struct ResumeContext {
    bool useFavoritesQueue = false;
    PlaybackOrigin origin = PlaybackOrigin::other;

    bool operator==(const ResumeContext&) const = default;
};

// The origin the row names; other when it names none.
PlaybackOrigin originOfLastPlayback(const PlayHistoryRow& row);

// Favourites only when the origin is favourites and a favourites queue could be built.
ResumeContext resolveResumeContext(bool favoritesQueueAvailable, PlaybackOrigin origin);

// The item last played from the favourites: the one whose history row (found by `idOf(item)`)
// has the latest favourites time. Items without a row or that time are skipped; on a tie the
// earlier item stays. None when no item qualifies.
template <typename Item, typename IdOf>
std::optional<Item> mostRecentlyPlayedIn(const std::vector<Item>& items,
                                         const QHash<QString, PlayHistoryRow>& histories,
                                         IdOf idOf) {
    std::optional<Item> picked;
    std::optional<Timestamp> latest;
    for (const Item& item : items) {
        const auto row = histories.constFind(idOf(item));
        if (row == histories.cend() || !row->lastPlayedFromFavorites)
            continue;
        if (!latest || latest->microsSinceEpoch < row->lastPlayedFromFavorites->microsSinceEpoch) {
            latest = row->lastPlayedFromFavorites;
            picked = item;
        }
    }
    return picked;
}

} // namespace kestro

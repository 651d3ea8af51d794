#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/history/series_entry.h"
#include "domain/media/media_item.h"

namespace kestro {

// A season's place in the list: its season number, else its own number (a server's season
// carries it as episodeNumber); specials (0) after every numbered season, seasons with no
// number last.
int seasonRank(const MediaItem& season);
// The seasons by rank; equal ranks keep the server's order.
std::vector<MediaItem> orderSeasons(std::vector<MediaItem> seasons);
// The season to open for the entry's target episode: its own season when listed, else the
// first season numbered as the target's season; none without a target or a match.
std::optional<QString> seasonIdForTarget(const std::optional<SeriesEntry>& entry,
                                         const std::vector<MediaItem>& seasons);

} // namespace kestro

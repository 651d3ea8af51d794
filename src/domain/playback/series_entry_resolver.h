#pragma once

#include <QString>
#include <optional>
#include <span>
#include <vector>

#include "domain/history/series_entry.h"
#include "domain/media/media_item.h"

namespace kestro {

// The watched share of an item: the server's percentage, else the resume position over a
// duration of at least 1 ms; none when neither is known.
std::optional<double> watchedFraction(const MediaItem& item);
// Not played, and its resume position and watched share in progress by the watch rules.
bool isInProgress(const MediaItem& item);

// Which episode a series opens on and in which mode. `recentEpisodeId` is the server's hint
// of the last played episode, used when that episode was touched.
SeriesEntry resolveSeriesEntry(std::vector<MediaItem> episodes,
                               const std::optional<QString>& recentEpisodeId = std::nullopt);
// The index in `list` of the entry's episode; none without an episode or when `list` lacks it.
std::optional<int> episodeFocusIndex(const SeriesEntry& entry, std::span<const MediaItem> list);
// The unplayed, non-live episodes that come before `target`, in watching order.
std::vector<MediaItem> episodesBefore(std::span<const MediaItem> episodes, const MediaItem& target);

} // namespace kestro

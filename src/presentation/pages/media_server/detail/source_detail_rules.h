#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "data/models/download_record.h"
#include "domain/history/series_entry.h"
#include "domain/media/media_item.h"
#include "domain/media/playback_handle.h"
#include "domain/playback/player_media_item.h"
#include "presentation/widgets/download/episode_select_sheet.h"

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

// The episode's own name: the last part of a "Show - S01E02 - Name" title, else the title
// without a video extension.
QString buildEpisodeSubtitle(const MediaItem& episode);
// "Show · S01E02 · Name" when the series, season and episode are known, else the title
// without its video extension. `fallbackSeries` names the series of an episode that does not.
QString buildEpisodeTitle(const MediaItem& episode,
                          const std::optional<QString>& fallbackSeries = std::nullopt);
// The player metadata of an episode, with the season count (1 when none are loaded) and its
// own name.
nlohmann::ordered_json buildEpisodeMetadata(const MediaItem& episode, int seasonCount);

// The item a queue holds for one episode of the page: its path stands in for the address.
PlayerMediaItem queuedEpisodeItem(const QString& sourceId, const MediaItem& episode,
                                  int seasonCount, bool isWatched);
// The item the player opens for an episode, with its handle.
PlayerMediaItem playedEpisodeItem(const QString& sourceId, const MediaItem& episode,
                                  const PlaybackHandle& handle, int seasonCount, bool isWatched);
// The item the player opens for a single title: no queue, the title's own metadata.
PlayerMediaItem playedTitleItem(const QString& sourceId, const MediaItem& item,
                                const PlaybackHandle& handle);
// The download of a whole title. The kind stays "emby" for Jellyfin too: the downloads list
// files both under one kind.
DownloadRequest titleDownloadRequest(const QString& sourceId, const MediaItem& item);
// An episode of the selected season as the episode sheet offers it: the fields of its download
// request, and the status and stored progress of the first download of the same source id and
// path in `downloads`.
EpisodeSelectItem episodeSelectItem(const QString& sourceId, const MediaItem& episode,
                                    const MediaItem& series, const QString& seasonId,
                                    int seasonCount, const std::vector<DownloadItem>& downloads);

// "1h 2m" from an hour on, else "45m"; whole minutes, cut down.
QString detailDurationText(qint64 seconds);
// An episode row's time and progress: "10m / 25m" while a position of a second or more is
// held and the episode is not played, else the duration alone; the fraction is position over
// duration in whole seconds, capped at 1, when both are known and the position is above zero.
struct EpisodeTiming {
    std::optional<QString> text;
    std::optional<double> fraction;
    bool operator==(const EpisodeTiming&) const = default;
};
EpisodeTiming episodeTiming(const MediaItem& episode);

} // namespace kestro

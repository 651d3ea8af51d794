/*
 * Turns media items into the values the title page shows or hands on: season order, episode
 * titles, player items, download entries and time texts. The functions hold no state between
 * calls; what they need comes in as arguments, apart from the current locale, which the episode
 * title reads. The episode title is built from the subtitle, and the queue, player and download
 * builders build on that title in turn. They also share one path form, the item's id behind a
 * slash, and the episode sheet finds an existing download by it.
 */
#include "presentation/pages/media_server/detail/source_detail_rules.h"

#include <algorithm>

#include "core/formatting/file_extensions.h"
#include "core/formatting/formatters.h"
#include "core/localization/locale_settings.h"
#include "domain/media/media_item_x.h"

namespace kestro {

namespace {
// Both ranks fit a 32-bit int (1073741824 and one more) and lie far above real season numbers, so
// a plain integer comparison is enough to put these seasons last.
constexpr int kSpecialsRank = 1 << 30;
constexpr int kUnnumberedRank = kSpecialsRank + 1;

// The test is for presence, not value: a seasonNumber of 0 is used as it stands and does not fall
// through to episodeNumber.
std::optional<int> seasonNumberOf(const MediaItem& season) {
    return season.seasonNumber ? season.seasonNumber : season.episodeNumber;
}
} // namespace

int seasonRank(const MediaItem& season) {
    const std::optional<int> number = seasonNumberOf(season);
    if (!number)
        return kUnnumberedRank;
    // Seasons numbered 0, 2, none, 1 get the ranks 1073741824, 2, 1073741825, 1 and so end up as
    // 1, 2, 0, none.
    return *number == 0 ? kSpecialsRank : *number;
}

std::vector<MediaItem> orderSeasons(std::vector<MediaItem> seasons) {
    // A plain sort could swap seasons of equal rank, such as two without a number. The list is
    // taken by value, so the caller's copy keeps its order.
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
    // An id that is not in the list is no failure; the search goes on by number below.
    if (target.seasonId) {
        for (const MediaItem& season : seasons) {
            if (season.id == *target.seasonId)
                return season.id;
        }
    }
    // Needed before the comparison below: two empty optionals compare equal, so a target without a
    // number would pick the first unnumbered season.
    if (!target.seasonNumber)
        return std::nullopt;
    for (const MediaItem& season : seasons) {
        if (seasonNumberOf(season) == target.seasonNumber)
            return season.id;
    }
    return std::nullopt;
}

namespace {

std::optional<QString> episodeThumbnail(const MediaItem& episode) {
    return episode.images.posterUrl ? episode.images.posterUrl : episode.images.thumbUrl;
}

// Downloads are matched on this exact string, so entries stored under another form would no longer
// be found by episodeSelectItem.
QString itemPath(const MediaItem& item) {
    return QStringLiteral("/") + item.id;
}

} // namespace

QString buildEpisodeSubtitle(const MediaItem& episode) {
    if (const std::optional<QString> name = extractEpisodeNameFromFilename(episode.title))
        return *name;
    return FileExtensions::stripVideoExtension(episode.title);
}

// The episode's own series name wins over the fallback. The locale is read on each call, so a
// title already built keeps its language after a switch.
QString buildEpisodeTitle(const MediaItem& episode, const std::optional<QString>& fallbackSeries) {
    return Formatters::formatEpisodeTitle(buildEpisodeSubtitle(episode), episode.episodeNumber,
                                          FileExtensions::stripVideoExtension(episode.title),
                                          episode.seasonNumber,
                                          episode.seriesName ? episode.seriesName : fallbackSeries,
                                          LocaleSettings::instance().currentLocale());
}

nlohmann::ordered_json buildEpisodeMetadata(const MediaItem& episode, int seasonCount) {
    return toPlayerMetadata(episode, buildEpisodeSubtitle(episode), std::max(seasonCount, 1));
}

PlayerMediaItem queuedEpisodeItem(const QString& sourceId, const MediaItem& episode,
                                  int seasonCount, bool isWatched) {
    PlayerMediaItem::Extras extras;
    extras.thumbnailUrl = episodeThumbnail(episode);
    extras.metadata = buildEpisodeMetadata(episode, seasonCount);
    extras.isWatched = isWatched;
    const QString path = itemPath(episode);
    return PlayerMediaItem(path, buildEpisodeTitle(episode), sourceId, path, std::move(extras));
}

// Differs from queuedEpisodeItem only in the handle and its address; thumbnail, metadata, title
// and path are made the same way, so keep the two in step.
PlayerMediaItem playedEpisodeItem(const QString& sourceId, const MediaItem& episode,
                                  const PlaybackHandle& handle, int seasonCount, bool isWatched) {
    PlayerMediaItem::Extras extras;
    extras.thumbnailUrl = episodeThumbnail(episode);
    extras.playbackHandle = handle;
    extras.metadata = buildEpisodeMetadata(episode, seasonCount);
    extras.isWatched = isWatched;
    return PlayerMediaItem(handle.url, buildEpisodeTitle(episode), sourceId, itemPath(episode),
                           std::move(extras));
}

PlayerMediaItem playedTitleItem(const QString& sourceId, const MediaItem& item,
                                const PlaybackHandle& handle) {
    PlayerMediaItem::Extras extras;
    extras.thumbnailUrl = item.images.posterUrl;
    extras.playbackHandle = handle;
    extras.metadata = toPlayerMetadata(item);
    return PlayerMediaItem(handle.url, item.title, sourceId, itemPath(item), std::move(extras));
}

DownloadRequest titleDownloadRequest(const QString& sourceId, const MediaItem& item) {
    DownloadRequest request;
    request.sourceId = sourceId;
    request.sourceType = QStringLiteral("emby");
    request.sourcePath = itemPath(item);
    request.title = item.title;
    request.mediaRefId = item.id;
    request.embyItemId = item.id;
    request.imageUrl = item.images.posterUrl;
    return request;
}

EpisodeSelectItem episodeSelectItem(const QString& sourceId, const MediaItem& episode,
                                    const MediaItem& series, const QString& seasonId,
                                    int seasonCount, const std::vector<DownloadItem>& downloads) {
    EpisodeSelectItem item;
    item.sourceId = sourceId;
    item.sourceType = QStringLiteral("emby");
    item.sourcePath = itemPath(episode);
    item.title = buildEpisodeTitle(episode);
    item.fileSize = episode.sizeBytes;
    item.mediaRefId = episode.id;
    item.seriesId = series.id;
    item.seasonId = seasonId;
    // An episode without a number is stored as 0, the same as one really numbered 0.
    item.episodeNumber = episode.episodeNumber.value_or(0);
    item.seriesName = episode.seriesName ? episode.seriesName : std::optional<QString>(series.title);
    if (episode.seasonNumber)
        item.seasonNumber = *episode.seasonNumber;
    item.totalSeasons = seasonCount;
    item.embyItemId = episode.id;
    item.imageUrl = episode.images.posterUrl ? episode.images.posterUrl : episode.images.thumbUrl;
    for (const DownloadItem& download : downloads) {
        // Both parts must match, since two sources may use the same item id. The first hit ends
        // the scan; without one the status and progress keep their defaults.
        if (download.sourceId == sourceId && download.sourcePath == item.sourcePath) {
            item.downloadStatus = download.status;
            item.downloadProgress = download.progress;
            break;
        }
    }
    return item;
}

QString detailDurationText(qint64 seconds) {
    const qint64 hours = seconds / 3600;
    // The remainder is taken first, then divided: 3725 seconds leave 125 after the hour, which
    // gives 2 and "1h 2m". Anything under a minute reads "0m".
    const qint64 minutes = seconds % 3600 / 60;
    if (hours >= 1)
        return QStringLiteral("%1h %2m").arg(hours).arg(minutes);
    return QStringLiteral("%1m").arg(minutes);
}

// Without a duration both fields stay empty, even when a resume position is held.
EpisodeTiming episodeTiming(const MediaItem& episode) {
    EpisodeTiming timing;
    if (!episode.duration)
        return timing;
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    const qint64 d = duration_cast<seconds>(*episode.duration).count();
    std::optional<qint64> r;
    // A duration under one second is cut to 0, and the check on d keeps it out of the division
    // below. With 1500 seconds and a position of 600 the fraction is 0.4; a position past the end
    // gives 1.
    if (d >= 1 && episode.resumePosition && episode.resumePosition->count() > 0) {
        r = duration_cast<seconds>(*episode.resumePosition).count();
        timing.fraction = std::min(1.0, double(*r) / double(d));
    }
    // The played flag affects only the text: a played episode with a position shows "25m" but
    // still carries its fraction.
    if (r && *r >= 1 && !episode.isPlayed)
        timing.text = detailDurationText(*r) + QStringLiteral(" / ") + detailDurationText(d);
    else
        timing.text = detailDurationText(d);
    return timing;
}

} // namespace kestro

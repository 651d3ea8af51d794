/*
 * Picks the title for a server item: an episode goes through the shared formatter with its season,
 * number and series, anything else keeps its title.
 */
#include "domain/history/episode_title_resolver.h"

#include "core/formatting/formatters.h"
#include "domain/media/media_item.h"

namespace kestro::EpisodeTitleResolver {

QString embyItemToTitle(const MediaItem& item, AppLocale tables) {
    if (item.kind != MediaKind::episode)
        return item.title;
    return Formatters::formatEpisodeTitle(item.title, item.episodeNumber, item.title,
                                          item.seasonNumber, item.seriesName, tables);
}

} // namespace kestro::EpisodeTitleResolver

#pragma once

#include <QString>

#include "core/localization/app_locale.h"

namespace kestro {

struct MediaItem;

namespace EpisodeTitleResolver {

// "Series · S01E02 · Name" for a server episode whose series, season and number are known;
// its name otherwise, and the name of anything that is not an episode.
QString embyItemToTitle(const MediaItem& item, AppLocale tables);

} // namespace EpisodeTitleResolver

} // namespace kestro

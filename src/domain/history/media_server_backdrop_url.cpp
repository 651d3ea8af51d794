/*
 * Joins the configured server base, an item or series id and a fixed image route into one address.
 * A piece that is missing or cannot be read yields no value rather than an exception.
 */
#include "domain/history/media_server_backdrop_url.h"

#include <exception>

#include "data/models/emby_config.h"
#include "data/models/jellyfin_config.h"
#include "data/models/media_source.h"

namespace kestro {

std::optional<QString> mediaServerBackdropUrl(const MediaSource& source, const QString& itemPath,
                                              const std::optional<QString>& seriesId) {
    try {
        // The id is the last path segment: "shows/42" gives "42", while a trailing slash leaves it
        // empty.
        const QString itemId = itemPath.section(u'/', -1);
        if (itemId.isEmpty())
            return std::nullopt;
        QString serverUrl;
        if (source.type == SourceType::emby)
            serverUrl = source.configByKind<EmbyConfig>().serverUrl;
        else if (source.type == SourceType::jellyfin)
            serverUrl = source.configByKind<JellyfinConfig>().serverUrl;
        else
            return std::nullopt;
        // A base kept with its trailing slash would put two slashes before "Items".
        while (serverUrl.endsWith(u'/'))
            serverUrl.chop(1);
        return serverUrl + QStringLiteral("/Items/") +
               (seriesId && !seriesId->isEmpty() ? *seriesId : itemId) +
               QStringLiteral("/Images/Backdrop?maxWidth=1920");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace kestro

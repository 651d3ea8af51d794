/*
 * Declares the asynchronous interface for an item's details and for walking down from a series to
 * its seasons and their episodes.
 */
#pragma once

#include <QCoroTask>
#include <QString>
#include <vector>

#include "domain/media/media_item.h"

namespace kestro {

class MetadataProvider {
public:
    virtual ~MetadataProvider() = default;
    virtual QCoro::Task<MediaItem> getItemDetails(QString itemId) = 0;
    virtual QCoro::Task<std::vector<MediaItem>> getSeasons(QString seriesId) = 0;
    virtual QCoro::Task<std::vector<MediaItem>> getEpisodes(QString seasonId) = 0;
};

} // namespace kestro

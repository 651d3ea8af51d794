#include "domain/sources/media_server/item_conversion.h"

#include "core/formatting/iso_date_time.h"
#include "data/models/emby/emby_tick_helper.h"
#include "domain/sources/emby/emby_api_client.h"
#include "toolkit/async/thread_pools.h"

namespace kestro {

namespace {

std::optional<Timestamp> dateOf(const std::optional<QString>& text) {
    return text ? parseIsoDateTime(*text) : std::nullopt;
}

MediaImageSet imagesOf(const EmbyItem& item, const EmbyApiClient& client) {
    const QString primary = QStringLiteral("Primary");
    const QString backdrop = QStringLiteral("Backdrop");
    MediaImageSet images;
    if (item.primaryImageTag) {
        images.posterUrl = client.getImageUrl(item.id, primary, std::nullopt, item.primaryImageTag);
    } else if (item.type == EmbyItemType::episode && item.seriesId) {
        images.posterUrl =
            client.getImageUrl(*item.seriesId, primary, std::nullopt, item.seriesPrimaryImageTag);
    } else {
        images.posterUrl = client.getImageUrl(item.id, primary);
    }
    if (item.backdropImageTag) {
        images.backdropUrl =
            client.getImageUrl(item.id, backdrop, std::nullopt, item.backdropImageTag);
    } else if (item.parentBackdropImageTag && item.parentBackdropItemId) {
        images.backdropUrl = client.getImageUrl(*item.parentBackdropItemId, backdrop, std::nullopt,
                                                item.parentBackdropImageTag);
    } else {
        images.backdropUrl = client.getImageUrl(item.seriesId.value_or(item.id), backdrop);
    }
    if (item.thumbImageTag)
        images.thumbUrl = client.getImageUrl(item.id, QStringLiteral("Thumb"), std::nullopt,
                                             item.thumbImageTag);
    return images;
}

std::vector<MediaPerson> peopleOf(const std::optional<std::vector<EmbyPerson>>& people,
                                  const EmbyApiClient& client) {
    std::vector<MediaPerson> mapped;
    if (!people)
        return mapped;
    mapped.reserve(people->size());
    for (const EmbyPerson& person : *people) {
        MediaPerson media;
        media.id = person.id;
        media.name = person.name;
        media.role = person.role;
        media.kind = mediaPersonKindOf(person.type);
        if (person.primaryImageTag)
            media.imageUrl = client.getImageUrl(person.id, QStringLiteral("Primary"), std::nullopt,
                                                person.primaryImageTag);
        mapped.push_back(std::move(media));
    }
    return mapped;
}

} // namespace

QThreadPool& mediaServerReadPool() {
    return threadPool(QStringLiteral("MediaServerRead"), 2);
}

MediaKind mediaKindOf(EmbyItemType type) {
    switch (type) {
    case EmbyItemType::movie:
    case EmbyItemType::video:
        return MediaKind::movie;
    case EmbyItemType::series:
        return MediaKind::series;
    case EmbyItemType::season:
        return MediaKind::season;
    case EmbyItemType::episode:
        return MediaKind::episode;
    case EmbyItemType::musicAlbum:
        return MediaKind::musicAlbum;
    case EmbyItemType::musicArtist:
        return MediaKind::musicArtist;
    case EmbyItemType::audio:
        return MediaKind::musicTrack;
    case EmbyItemType::folder:
        return MediaKind::folder;
    case EmbyItemType::boxSet:
        return MediaKind::collection;
    case EmbyItemType::unknown:
        break;
    }
    return MediaKind::unknown;
}

MediaPersonKind mediaPersonKindOf(const std::optional<QString>& type) {
    if (type == QStringLiteral("Actor"))
        return MediaPersonKind::actor;
    if (type == QStringLiteral("Director"))
        return MediaPersonKind::director;
    if (type == QStringLiteral("Writer"))
        return MediaPersonKind::writer;
    if (type == QStringLiteral("Producer"))
        return MediaPersonKind::producer;
    if (type == QStringLiteral("GuestStar"))
        return MediaPersonKind::guestStar;
    if (type == QStringLiteral("Composer"))
        return MediaPersonKind::composer;
    return MediaPersonKind::other;
}

MediaItem embyItemToMediaItem(const EmbyItem& item, const EmbyApiClient& client,
                              const QString& sourceId) {
    MediaItem media;
    media.sourceId = sourceId;
    media.id = item.id;
    media.title = item.name;
    media.kind = mediaKindOf(item.type);
    media.sortTitle = item.sortName;
    media.overview = item.overview;
    media.genres = item.genres.value_or(QStringList());
    media.tags = item.tags.value_or(QStringList());
    media.productionYear = item.productionYear;
    media.premiereDate = dateOf(item.premiereDate);
    media.dateAdded = dateOf(item.dateCreated);
    media.communityRating = item.communityRating;
    media.officialRating = item.officialRating;
    media.duration = EmbyTickHelper::ticksToDuration(item.runTimeTicks);
    media.parentId = item.parentId;
    media.seriesId = item.seriesId;
    media.seriesName = item.seriesName;
    media.seasonId = item.seasonId;
    media.seasonNumber = item.parentIndexNumber;
    media.episodeNumber = item.indexNumber;
    media.images = imagesOf(item, client);
    media.people = peopleOf(item.people, client);
    media.providerIds = item.providerIds.value_or(std::map<QString, QString>());
    if (const auto& data = item.userData) {
        if (data->playbackPositionTicks != 0)
            media.resumePosition = EmbyTickHelper::ticksToDuration(data->playbackPositionTicks);
        if (data->playedPercentage)
            media.watchedPercent = *data->playedPercentage / 100.0;
        media.playCount = data->playCount;
        media.lastPlayedAt = data->lastPlayedDate;
        media.isPlayed = data->played;
        media.isFavorite = data->isFavorite;
    }
    media.isFolder = item.isFolder;
    media.raw = item.toJson();
    return media;
}

MediaItem embyLibraryToMediaItem(const EmbyLibrary& library, const EmbyApiClient& client,
                                 const QString& sourceId) {
    MediaItem media;
    media.sourceId = sourceId;
    media.id = library.id;
    media.title = library.name;
    media.kind = MediaKind::folder;
    media.dateAdded = library.dateCreated;
    media.collectionType = library.collectionType;
    media.images.posterUrl = client.getImageUrl(library.id, QStringLiteral("Primary"), std::nullopt,
                                                library.primaryImageTag);
    media.images.backdropUrl = client.getImageUrl(library.id, QStringLiteral("Backdrop"));
    media.isFolder = true;
    media.raw = library.toJson();
    return media;
}

} // namespace kestro

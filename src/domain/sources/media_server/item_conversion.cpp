/*
 * Converts the server's item and library records into the app's media items. Both item overloads
 * run through one template, which copies from a const record and moves out of an rvalue one, after
 * the helpers for images, people and dates have read what they need. Image addresses are composed
 * through the client, with fallbacks from an item to its series or parent. The conversions keep no
 * state of their own.
 */
#include "domain/sources/media_server/item_conversion.h"

#include <type_traits>
#include <utility>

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
    // An episode without a picture of its own borrows its series' poster; anything else without a
    // tag still gets an untagged URL on its own id, so the poster URL is assigned in all three
    // cases.
    if (item.primaryImageTag) {
        images.posterUrl = client.getImageUrl(item.id, primary, std::nullopt, item.primaryImageTag);
    } else if (item.type == EmbyItemType::episode && item.seriesId) {
        images.posterUrl =
            client.getImageUrl(*item.seriesId, primary, std::nullopt, item.seriesPrimaryImageTag);
    } else {
        images.posterUrl = client.getImageUrl(item.id, primary);
    }
    // The order matters: the item's own backdrop, then the parent's, which needs both tag and id,
    // and last an untagged URL on the series, or on the item when it has no series.
    if (item.backdropImageTag) {
        images.backdropUrl =
            client.getImageUrl(item.id, backdrop, std::nullopt, item.backdropImageTag);
    } else if (item.parentBackdropImageTag && item.parentBackdropItemId) {
        images.backdropUrl = client.getImageUrl(*item.parentBackdropItemId, backdrop, std::nullopt,
                                                item.parentBackdropImageTag);
    } else {
        images.backdropUrl = client.getImageUrl(item.seriesId.value_or(item.id), backdrop);
    }
    // Thumbs have no fallback: without a tag the URL stays unset.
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
        // Without a tag the person's image URL stays unset, unlike an item's poster.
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
    // Reached by unknown and by a value outside the enumerators; with no default label the
    // compiler can warn when a new type is not mapped.
    return MediaKind::unknown;
}

MediaPersonKind mediaPersonKindOf(const std::optional<QString>& type) {
    // An empty optional compares unequal to each of these names, so a missing type ends as other
    // without a check of its own.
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

namespace {

// The record's fields handed over when it is an rvalue, copied otherwise; what is read from
// several fields (the raw form, images, dates) is read before any is handed over.
template <typename Item>
MediaItem convertedItem(Item&& item, const EmbyApiClient& client, const QString& sourceId) {
    // Item is deduced as a reference for a const record and as a plain type for an rvalue, and
    // that picks the branch. The return type is plain auto, so the field leaves as a value, copied
    // or move-constructed.
    const auto take = [](auto& field) {
        if constexpr (std::is_lvalue_reference_v<Item>)
            return field;
        else
            return std::move(field);
    };
    MediaItem media;
    media.raw = item.toJson();
    media.images = imagesOf(item, client);
    media.people = peopleOf(item.people, client);
    media.premiereDate = dateOf(item.premiereDate);
    media.dateAdded = dateOf(item.dateCreated);
    media.sourceId = sourceId;
    media.kind = mediaKindOf(item.type);
    media.productionYear = item.productionYear;
    media.communityRating = item.communityRating;
    media.duration = EmbyTickHelper::ticksToDuration(item.runTimeTicks);
    media.seasonNumber = item.parentIndexNumber;
    media.episodeNumber = item.indexNumber;
    media.isFolder = item.isFolder;
    if (const auto& data = item.userData) {
        // Zero ticks mean no resume point, so the position stays unset instead of becoming zero.
        if (data->playbackPositionTicks != 0)
            media.resumePosition = EmbyTickHelper::ticksToDuration(data->playbackPositionTicks);
        // The server counts in percent, the app in fractions: 45 becomes 0.45.
        if (data->playedPercentage)
            media.watchedPercent = *data->playedPercentage / 100.0;
        media.playCount = data->playCount;
        media.lastPlayedAt = data->lastPlayedDate;
        media.isPlayed = data->played;
        media.isFavorite = data->isFavorite;
    }
    // From here on an rvalue record is being emptied. imagesOf above reads id and seriesId, so
    // moving these lines up could build URLs from emptied strings.
    media.id = take(item.id);
    media.title = take(item.name);
    media.sortTitle = take(item.sortName);
    media.overview = take(item.overview);
    // The check guards the dereference: a record without genres leaves the new item's list as
    // constructed. Tags and provider ids work the same way.
    if (item.genres)
        media.genres = take(*item.genres);
    if (item.tags)
        media.tags = take(*item.tags);
    media.officialRating = take(item.officialRating);
    media.parentId = take(item.parentId);
    media.seriesId = take(item.seriesId);
    media.seriesName = take(item.seriesName);
    media.seasonId = take(item.seasonId);
    if (item.providerIds)
        media.providerIds = take(*item.providerIds);
    return media;
}

} // namespace

MediaItem embyItemToMediaItem(const EmbyItem& item, const EmbyApiClient& client,
                              const QString& sourceId) {
    return convertedItem(item, client, sourceId);
}

MediaItem embyItemToMediaItem(EmbyItem&& item, const EmbyApiClient& client,
                              const QString& sourceId) {
    // A named rvalue reference is itself an lvalue, so without std::move the template would pick
    // the copying branch.
    return convertedItem(std::move(item), client, sourceId);
}

// A library becomes a folder whatever its collection type. Its image tag is passed on unchecked,
// with none of the fallbacks items have.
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

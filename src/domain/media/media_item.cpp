#include "domain/media/media_item.h"

#include <tuple>

#include "domain/media/media_value_forms.h"

namespace kestro {

using namespace media_forms;

namespace {

// Every field but raw, which compares and hashes by its own rule.
auto fieldsBesideRaw(const MediaItem& i) {
    return std::tie(i.sourceId, i.id, i.title, i.kind, i.sortTitle, i.overview, i.genres, i.tags,
                    i.productionYear, i.premiereDate, i.dateAdded, i.communityRating,
                    i.officialRating, i.duration, i.collectionType, i.parentId, i.seriesId,
                    i.seriesName, i.seasonId, i.seasonNumber, i.episodeNumber, i.images, i.people,
                    i.chapters, i.providerIds, i.resumePosition, i.watchedPercent, i.playCount,
                    i.lastPlayedAt, i.isPlayed, i.isFavorite, i.path, i.sizeBytes, i.modifiedAt,
                    i.isFolder, i.isLive);
}

} // namespace

bool MediaItem::isContainer() const {
    switch (kind) {
    case MediaKind::series:
    case MediaKind::season:
    case MediaKind::folder:
    case MediaKind::collection:
    case MediaKind::musicAlbum:
    case MediaKind::musicArtist:
        return true;
    default:
        return false;
    }
}

bool MediaItem::operator==(const MediaItem& other) const {
    return fieldsBesideRaw(*this) == fieldsBesideRaw(other) &&
           jsonEqualsUnordered(raw.get(), other.raw.get());
}

size_t qHash(const MediaItem& item, size_t seed) {
    ValueHash hash("MediaItem", seed);
    std::apply([&hash](const auto&... field) { (hash.add(field), ...); }, fieldsBesideRaw(item));
    return hash.add(item.raw.get()).value();
}

QString MediaItem::toString() const {
    return recordText("MediaItem", {QStringLiteral("sourceId: ") + text(sourceId),
                                    QStringLiteral("id: ") + text(id),
                                    QStringLiteral("title: ") + text(title),
                                    QStringLiteral("kind: ") + text(kind),
                                    QStringLiteral("sortTitle: ") + text(sortTitle),
                                    QStringLiteral("overview: ") + text(overview),
                                    QStringLiteral("genres: ") + text(genres),
                                    QStringLiteral("tags: ") + text(tags),
                                    QStringLiteral("productionYear: ") + text(productionYear),
                                    QStringLiteral("premiereDate: ") + text(premiereDate),
                                    QStringLiteral("dateAdded: ") + text(dateAdded),
                                    QStringLiteral("communityRating: ") + text(communityRating),
                                    QStringLiteral("officialRating: ") + text(officialRating),
                                    QStringLiteral("duration: ") + text(duration),
                                    QStringLiteral("collectionType: ") + text(collectionType),
                                    QStringLiteral("parentId: ") + text(parentId),
                                    QStringLiteral("seriesId: ") + text(seriesId),
                                    QStringLiteral("seriesName: ") + text(seriesName),
                                    QStringLiteral("seasonId: ") + text(seasonId),
                                    QStringLiteral("seasonNumber: ") + text(seasonNumber),
                                    QStringLiteral("episodeNumber: ") + text(episodeNumber),
                                    QStringLiteral("images: ") + text(images),
                                    QStringLiteral("people: ") + text(people),
                                    QStringLiteral("chapters: ") + text(chapters),
                                    QStringLiteral("providerIds: ") + text(providerIds),
                                    QStringLiteral("resumePosition: ") + text(resumePosition),
                                    QStringLiteral("watchedPercent: ") + text(watchedPercent),
                                    QStringLiteral("playCount: ") + text(playCount),
                                    QStringLiteral("lastPlayedAt: ") + text(lastPlayedAt),
                                    QStringLiteral("isPlayed: ") + text(isPlayed),
                                    QStringLiteral("isFavorite: ") + text(isFavorite),
                                    QStringLiteral("path: ") + text(path),
                                    QStringLiteral("sizeBytes: ") + text(sizeBytes),
                                    QStringLiteral("modifiedAt: ") + text(modifiedAt),
                                    QStringLiteral("isFolder: ") + text(isFolder),
                                    QStringLiteral("isLive: ") + text(isLive),
                                    QStringLiteral("raw: ") + rawText(raw.get())});
}

nlohmann::ordered_json MediaItem::toJson() const {
    Json j = Json::object();
    j["sourceId"] = json(sourceId);
    j["id"] = json(id);
    j["title"] = json(title);
    j["kind"] = json(kind);
    j["sortTitle"] = json(sortTitle);
    j["overview"] = json(overview);
    j["genres"] = json(genres);
    j["tags"] = json(tags);
    j["productionYear"] = json(productionYear);
    j["premiereDate"] = json(premiereDate);
    j["dateAdded"] = json(dateAdded);
    j["communityRating"] = json(communityRating);
    j["officialRating"] = json(officialRating);
    j["duration"] = json(duration);
    j["collectionType"] = json(collectionType);
    j["parentId"] = json(parentId);
    j["seriesId"] = json(seriesId);
    j["seriesName"] = json(seriesName);
    j["seasonId"] = json(seasonId);
    j["seasonNumber"] = json(seasonNumber);
    j["episodeNumber"] = json(episodeNumber);
    j["images"] = json(images);
    j["people"] = json(people);
    j["chapters"] = json(chapters);
    j["providerIds"] = json(providerIds);
    j["resumePosition"] = json(resumePosition);
    j["watchedPercent"] = json(watchedPercent);
    j["playCount"] = json(playCount);
    j["lastPlayedAt"] = json(lastPlayedAt);
    j["isPlayed"] = json(isPlayed);
    j["isFavorite"] = json(isFavorite);
    j["path"] = json(path);
    j["sizeBytes"] = json(sizeBytes);
    j["modifiedAt"] = json(modifiedAt);
    j["isFolder"] = json(isFolder);
    j["isLive"] = json(isLive);
    return j;
}

} // namespace kestro

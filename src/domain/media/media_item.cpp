/*
 * Compares, hashes, prints and serialises a media item from one table of its fields, so these four
 * operations cannot drift apart. The raw record stays outside the table: equality, hash and text
 * handle it in a separate last step, and JSON leaves it out. Whether an item opens or plays is
 * decided apart from the table, by its kind.
 */
#include "domain/media/media_item.h"

#include "data/database/record_fields.h"
#include "domain/media/media_value_forms.h"

namespace kestro {

using namespace media_forms;

namespace {

// Every field but raw, which is kept in memory only and compares and hashes by its own rule.
constexpr auto kMediaItemFields = valueFields<MediaItem>(
    "MediaItem", valueField("sourceId", &MediaItem::sourceId), valueField("id", &MediaItem::id),
    valueField("title", &MediaItem::title), valueField("kind", &MediaItem::kind),
    valueField("sortTitle", &MediaItem::sortTitle), valueField("overview", &MediaItem::overview),
    valueField("genres", &MediaItem::genres), valueField("tags", &MediaItem::tags),
    valueField("productionYear", &MediaItem::productionYear),
    valueField("premiereDate", &MediaItem::premiereDate),
    valueField("dateAdded", &MediaItem::dateAdded),
    valueField("communityRating", &MediaItem::communityRating),
    valueField("officialRating", &MediaItem::officialRating),
    valueField("duration", &MediaItem::duration),
    valueField("collectionType", &MediaItem::collectionType),
    valueField("parentId", &MediaItem::parentId), valueField("seriesId", &MediaItem::seriesId),
    valueField("seriesName", &MediaItem::seriesName), valueField("seasonId", &MediaItem::seasonId),
    valueField("seasonNumber", &MediaItem::seasonNumber),
    valueField("episodeNumber", &MediaItem::episodeNumber),
    valueField("images", &MediaItem::images), valueField("people", &MediaItem::people),
    valueField("chapters", &MediaItem::chapters),
    valueField("providerIds", &MediaItem::providerIds),
    valueField("resumePosition", &MediaItem::resumePosition),
    valueField("watchedPercent", &MediaItem::watchedPercent),
    valueField("playCount", &MediaItem::playCount),
    valueField("lastPlayedAt", &MediaItem::lastPlayedAt),
    valueField("isPlayed", &MediaItem::isPlayed), valueField("isFavorite", &MediaItem::isFavorite),
    valueField("path", &MediaItem::path), valueField("sizeBytes", &MediaItem::sizeBytes),
    valueField("modifiedAt", &MediaItem::modifiedAt), valueField("isFolder", &MediaItem::isFolder),
    valueField("isLive", &MediaItem::isLive));
// The 1 stands for raw. A member added to MediaItem without a valueField entry stops the build
// here instead of being silently ignored by equality, hash, text and JSON.
static_assert(fieldCount(kMediaItemFields) + 1 == memberCount<MediaItem>());

} // namespace

// Only kind counts, not the isFolder flag: an item of kind movie with isFolder set is no
// container. unknown, and any kind added later, falls to the default and plays.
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

// && skips the deep comparison of the raw records once a listed field differs. Either pointer may
// be null.
bool MediaItem::operator==(const MediaItem& other) const {
    return fieldsEqual(kMediaItemFields, *this, other) &&
           jsonEqualsUnordered(raw.get(), other.raw.get());
}

// Equal items must hash alike, so the hash may use nothing that equality ignores, such as the key
// order inside raw objects.
size_t qHash(const MediaItem& item, size_t seed) {
    ValueHash hash("MediaItem", seed);
    kMediaItemFields.forEach([&](const auto& f) { hash.add(f.of(item)); });
    return hash.add(item.raw.get()).value();
}

QString MediaItem::toString() const {
    QStringList fields = fieldTexts(kMediaItemFields, *this,
                                    [](const auto&, const auto& value) { return text(value); });
    fields << QStringLiteral("raw: ") + rawText(raw.get());
    return recordText("MediaItem", fields);
}

// Key order follows the table, so moving an entry there reorders the JSON.
nlohmann::ordered_json MediaItem::toJson() const {
    return valueJson(kMediaItemFields, *this, [](const auto& value) { return json(value); });
}

} // namespace kestro

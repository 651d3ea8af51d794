#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "domain/media/media_image_set.h"
#include "domain/media/media_kind.h"
#include "domain/media/media_marker.h"
#include "domain/media/media_person.h"
#include "domain/media/shared_record.h"
#include "toolkit/timestamp.h"

namespace kestro {

// The source-neutral record of one browsable or playable thing, as every adapter produces it.
// A changed item is built anew.
struct MediaItem {
    QString sourceId;
    // The source's own identity: server item id, file path, or IPTV channel id.
    QString id;
    QString title;
    MediaKind kind = MediaKind::unknown;
    std::optional<QString> sortTitle;
    std::optional<QString> overview;
    QStringList genres;
    QStringList tags;
    std::optional<int> productionYear;
    std::optional<Timestamp> premiereDate;
    std::optional<Timestamp> dateAdded;
    std::optional<double> communityRating;
    std::optional<QString> officialRating;
    std::optional<std::chrono::microseconds> duration;
    std::optional<QString> collectionType;
    std::optional<QString> parentId;
    std::optional<QString> seriesId;
    std::optional<QString> seriesName;
    std::optional<QString> seasonId;
    std::optional<int> seasonNumber;
    std::optional<int> episodeNumber;
    MediaImageSet images;
    std::vector<MediaPerson> people;
    // No producer fills it: markers reach the player through PlaybackHandle::markers.
    std::vector<MediaMarker> chapters;
    std::map<QString, QString> providerIds;
    std::optional<std::chrono::microseconds> resumePosition;
    // A fraction from 0.0 to 1.0.
    std::optional<double> watchedPercent;
    std::optional<int> playCount;
    std::optional<Timestamp> lastPlayedAt;
    bool isPlayed = false;
    bool isFavorite = false;
    // For folder sources the file path; for an IPTV channel "/" + group + "/" + channel id.
    std::optional<QString> path;
    std::optional<qint64> sizeBytes;
    std::optional<Timestamp> modifiedAt;
    bool isFolder = false;
    bool isLive = false;
    // The source's own record behind the item (null when none); kept in memory only, and
    // shared by every copy of the item.
    SharedRecord raw;

    // Series, seasons, folders, collections, albums and artists open; the rest play.
    bool isContainer() const;

    // "MediaItem(sourceId: ..., ..., raw: ...)", for logs; URLs and the raw record appear
    // without credentials.
    QString toString() const;
    // Every field but raw, keyed by field name in field order; durations in microseconds.
    nlohmann::ordered_json toJson() const;

    // Every field counts, raw by deep equality (its objects compared as unordered maps).
    bool operator==(const MediaItem& other) const;
};
size_t qHash(const MediaItem& item, size_t seed = 0);

} // namespace kestro

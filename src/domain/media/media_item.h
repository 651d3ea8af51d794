#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "domain/media/media_kind.h"
#include "toolkit/timestamp.h"

namespace kestro {

// Artwork URLs of an item. Only the media-server adapter fills the first three.
struct MediaImageSet {
    std::optional<QString> posterUrl;
    std::optional<QString> backdropUrl;
    std::optional<QString> thumbUrl;
    std::optional<QString> logoUrl;
    std::optional<QString> bannerUrl;
    std::map<QString, QString> extra;

    bool operator==(const MediaImageSet&) const = default;
};

struct MediaPerson {
    QString id;
    QString name;
    std::optional<QString> role;
    MediaPersonKind kind = MediaPersonKind::other;
    std::optional<QString> imageUrl;

    bool operator==(const MediaPerson&) const = default;
};

struct MediaMarker {
    std::chrono::microseconds position{0};
    std::optional<std::chrono::microseconds> endPosition;
    MediaMarkerKind kind = MediaMarkerKind::unknown;
    std::optional<QString> label;
    std::optional<int> index;

    bool operator==(const MediaMarker&) const = default;
};

// The source-neutral record of one browsable or playable thing, as every adapter produces it.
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
    std::vector<MediaMarker> chapters;
    std::map<QString, QString> providerIds;
    std::optional<std::chrono::microseconds> resumePosition;
    // A fraction from 0.0 to 1.0.
    std::optional<double> watchedPercent;
    std::optional<int> playCount;
    std::optional<Timestamp> lastPlayedAt;
    bool isPlayed = false;
    bool isFavorite = false;
    std::optional<QString> path;
    std::optional<qint64> sizeBytes;
    std::optional<Timestamp> modifiedAt;
    bool isFolder = false;
    bool isLive = false;
    // The source's own record behind the item (null when none); kept in memory only.
    nlohmann::ordered_json raw;

    // Series, seasons, folders, collections, albums and artists open; the rest play.
    bool isContainer() const;

    bool operator==(const MediaItem&) const = default;
};

} // namespace kestro

#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "toolkit/timestamp.h"

namespace kestro {

enum class EmbyItemType {
    movie,
    series,
    season,
    episode,
    musicAlbum,
    musicArtist,
    audio,
    video,
    folder,
    boxSet,
    unknown
};

QString toWire(EmbyItemType type);   // "musicAlbum"
QString toString(EmbyItemType type); // "EmbyItemType.musicAlbum"
// The server's "Type" text ("MusicAlbum"), compared exactly; anything else is unknown.
EmbyItemType parseEmbyItemType(const std::optional<QString>& text);

// The user's state of an item.
struct EmbyUserData {
    qint64 playbackPositionTicks = 0;
    int playCount = 0;
    bool isFavorite = false;
    bool played = false;
    std::optional<double> playedPercentage; // 0 to 100
    std::optional<Timestamp> lastPlayedDate;

    static EmbyUserData fromServer(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const EmbyUserData&) const = default;
};

// A cast or crew member of an item.
struct EmbyPerson {
    QString id;
    QString name;
    std::optional<QString> role;
    std::optional<QString> type; // "Actor", "Director", ...
    std::optional<QString> primaryImageTag;

    static EmbyPerson fromServer(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const EmbyPerson&) const = default;
};

// One library item as a media server sends it.
struct EmbyItem {
    QString id;
    QString name;
    EmbyItemType type = EmbyItemType::unknown;
    std::optional<QString> serverId;
    std::optional<QString> parentId;
    std::optional<QString> seriesId;
    std::optional<QString> seriesName;
    std::optional<QString> seasonId;
    std::optional<int> indexNumber;
    std::optional<int> parentIndexNumber;
    std::optional<QString> overview;
    std::optional<QString> officialRating;
    std::optional<double> communityRating;
    std::optional<int> productionYear;
    std::optional<QString> premiereDate; // the server's text
    std::optional<qint64> runTimeTicks;
    bool isFolder = false;
    std::optional<QString> primaryImageTag;
    std::optional<QString> backdropImageTag;
    std::optional<QString> thumbImageTag;
    std::optional<QStringList> genres;
    std::optional<std::vector<EmbyPerson>> people;
    std::optional<EmbyUserData> userData;
    std::optional<QString> sortName;
    std::optional<QStringList> tags;
    std::optional<std::map<QString, QString>> providerIds; // non-empty texts only; never empty
    std::optional<QString> dateCreated; // the server's text
    std::optional<QString> parentBackdropImageTag;
    std::optional<QString> parentBackdropItemId;
    std::optional<QString> seriesPrimaryImageTag;

    // Throws MediaServerFormatError when the value is not an object or a key has another JSON
    // type than the record reads; keys it does not read are ignored.
    static EmbyItem fromServer(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const EmbyItem&) const = default;
};

size_t qHash(const EmbyUserData& data, size_t seed = 0);
size_t qHash(const EmbyPerson& person, size_t seed = 0);
size_t qHash(const EmbyItem& item, size_t seed = 0);

// One page of items and the server's count of all (0 when it sends none).
struct EmbyItemsResult {
    std::vector<EmbyItem> items;
    int totalRecordCount = 0;
    bool operator==(const EmbyItemsResult&) const = default;
};

} // namespace kestro

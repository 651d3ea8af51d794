#include "domain/sources/source_item.h"

#include <chrono>

#include "core/formatting/file_extensions.h"
#include "domain/media/media_item.h"

namespace kestro {

SourceItem SourceItem::fromFile(QString title, QString path, std::optional<QString> parentPath,
                                std::optional<qint64> size, std::optional<Timestamp> modifiedAt) {
    SourceItem item;
    item.id = path;
    item.type = mediaTypeOfFileName(title);
    item.title = std::move(title);
    item.path = std::move(path);
    item.parentPath = std::move(parentPath);
    item.size = size;
    item.modifiedAt = std::move(modifiedAt);
    return item;
}

SourceItem SourceItem::folder(QString title, std::optional<QString> parentPath, QString path,
                              std::optional<Timestamp> modifiedAt) {
    SourceItem item;
    item.id = path;
    item.title = std::move(title);
    item.path = std::move(path);
    item.parentPath = std::move(parentPath);
    item.type = MediaType::folder;
    item.modifiedAt = std::move(modifiedAt);
    return item;
}

std::optional<QString> SourceItem::formattedSize() const {
    if (!size)
        return std::nullopt;
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    double value = double(*size);
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    return QString::number(value, 'f', value < 10 ? 1 : 0) + u' ' + QLatin1String(units[unit]);
}

QString SourceItem::toString() const {
    return QStringLiteral("SourceItem(name: %1, type: %2, path: %3)")
        .arg(title, kestro::toString(type), path);
}

namespace {

using Json = nlohmann::ordered_json;

Json jsonString(const QString& value) {
    return value.toStdString();
}

MediaType typeOfKind(MediaKind kind) {
    switch (kind) {
    case MediaKind::movie:
    case MediaKind::episode:
    case MediaKind::liveChannel:
        return MediaType::video;
    case MediaKind::series:
    case MediaKind::season:
    case MediaKind::musicAlbum:
    case MediaKind::musicArtist:
    case MediaKind::folder:
    case MediaKind::collection:
        return MediaType::folder;
    case MediaKind::musicTrack:
        return MediaType::audio;
    case MediaKind::photo:
    case MediaKind::unknown:
        break;
    }
    return MediaType::unknown;
}

Json metadataOf(const MediaItem& item) {
    Json map = Json::object();
    map["mediaKind"] = jsonString(toWire(item.kind));
    if (item.collectionType)
        map["libraryType"] = jsonString(*item.collectionType);
    if (item.overview)
        map["overview"] = jsonString(*item.overview);
    if (item.communityRating)
        map["rating"] = *item.communityRating;
    if (item.productionYear)
        map["year"] = *item.productionYear;
    if (!item.genres.isEmpty()) {
        Json genres = Json::array();
        for (const QString& genre : item.genres)
            genres.push_back(jsonString(genre));
        map["genres"] = std::move(genres);
    }
    if (item.seriesId)
        map["seriesId"] = jsonString(*item.seriesId);
    if (item.seriesName)
        map["seriesName"] = jsonString(*item.seriesName);
    if (item.seasonId)
        map["seasonId"] = jsonString(*item.seasonId);
    if (item.episodeNumber)
        map["episodeNumber"] = *item.episodeNumber;
    if (item.seasonNumber)
        map["seasonNumber"] = *item.seasonNumber;
    if (item.kind == MediaKind::episode && !item.title.isEmpty())
        map["episodeName"] = jsonString(item.title);
    if (item.resumePosition || item.isPlayed || item.isFavorite || item.playCount) {
        Json userData = Json::object();
        // Ticks of 100 ns, as the media servers count them.
        userData["playbackPosition"] =
            qint64(item.resumePosition ? item.resumePosition->count() * 10 : 0);
        userData["played"] = item.isPlayed;
        userData["isFavorite"] = item.isFavorite;
        if (item.playCount)
            userData["playCount"] = *item.playCount;
        map["userData"] = std::move(userData);
    }
    return map;
}

} // namespace

SourceItem toSourceItem(const MediaItem& item) {
    SourceItem entry;
    entry.id = item.id;
    if (item.parentId && !item.parentId->isEmpty()) {
        entry.path = u'/' + *item.parentId + u'/' + item.id;
        entry.parentPath = u'/' + *item.parentId;
    } else {
        entry.path = u'/' + item.id;
        entry.parentPath = QStringLiteral("/");
    }
    entry.title = item.title;
    entry.type = typeOfKind(item.kind);
    entry.size = item.sizeBytes;
    entry.modifiedAt = item.modifiedAt;
    if (item.duration)
        entry.durationSeconds =
            std::chrono::duration_cast<std::chrono::seconds>(*item.duration).count();
    entry.thumbnailUrl = item.images.posterUrl ? item.images.posterUrl : item.images.thumbUrl;
    entry.metadata = metadataOf(item);
    return entry;
}

} // namespace kestro

#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/database/record_fields.h"
#include "data/database/rows/download_row.h"
#include "toolkit/timestamp.h"

namespace kestro {

// The state of one download; the "status" column and JSON hold the name.
enum class DownloadStatus { pending, downloading, paused, completed, failed };

QString toWire(DownloadStatus status); // "pending", "downloading", ...
// The status of that name; none for any other text.
std::optional<DownloadStatus> downloadStatusFromWire(const QString& name);

// One download as the app sees it.
struct DownloadItem {
    QString id;
    QString sourceId;
    QString sourceType; // the source kind's name
    QString sourcePath; // path or item id within the source
    QString localPath;
    QString title;
    std::optional<qint64> fileSize;
    qint64 downloadedSize = 0;
    std::optional<QString> mediaRefId;
    std::optional<QString> seriesId;
    std::optional<QString> seasonId;
    std::optional<qint64> episodeNumber;
    DownloadStatus status = DownloadStatus::pending;
    std::optional<QString> error; // already redacted
    double progress = 0.0;        // fraction done, 0.0 to 1.0
    Timestamp createdAt;
    Timestamp updatedAt;
    std::optional<Timestamp> completedAt;

    // A new pending item with a fresh version-4 UUID, nothing downloaded, created now.
    static DownloadItem create(QString sourceId, QString sourceType, QString sourcePath,
                               QString localPath, QString title,
                               std::optional<qint64> fileSize = std::nullopt,
                               std::optional<QString> mediaRefId = std::nullopt,
                               std::optional<QString> seriesId = std::nullopt,
                               std::optional<QString> seasonId = std::nullopt,
                               std::optional<qint64> episodeNumber = std::nullopt);

    // The "downloads" row's values as they are; a status text that names no status reads as
    // pending.
    static DownloadItem fromRow(const DownloadRow& row);

    // Field names as keys; the status by name, times as ISO-8601 local texts.
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const DownloadItem&) const = default;
};

// What a screen asks to download.
struct DownloadRequest {
    QString sourceId;
    QString sourceType; // the source kind's name
    QString sourcePath;
    QString title;
    std::optional<qint64> fileSize;
    std::optional<QString> mediaRefId;
    std::optional<QString> seriesId;
    std::optional<QString> seasonId;
    std::optional<qint64> episodeNumber;
    std::optional<QString> seriesName;  // for the folder layout
    std::optional<qint64> seasonNumber; // for the "Season n" folder
    std::optional<qint64> totalSeasons;
    std::optional<QString> embyItemId;
    std::optional<QString> imageUrl; // poster fetched after a media-server download completes

    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const DownloadRequest&) const = default;
};

// The fields of DownloadItem in order: name (JSON key and string label), member, and the member
// of the "downloads" row it is read from.
inline constexpr auto kDownloadItemFields = valueFields<DownloadItem>(
    "DownloadItem", twinField("id", &DownloadItem::id, &DownloadRow::id),
    twinField("sourceId", &DownloadItem::sourceId, &DownloadRow::sourceId),
    twinField("sourceType", &DownloadItem::sourceType, &DownloadRow::sourceType),
    twinField("sourcePath", &DownloadItem::sourcePath, &DownloadRow::sourcePath),
    twinField("localPath", &DownloadItem::localPath, &DownloadRow::localPath),
    twinField("title", &DownloadItem::title, &DownloadRow::title),
    twinField("fileSize", &DownloadItem::fileSize, &DownloadRow::fileSize),
    twinField("downloadedSize", &DownloadItem::downloadedSize, &DownloadRow::downloadedSize),
    twinField("mediaRefId", &DownloadItem::mediaRefId, &DownloadRow::mediaRefId),
    twinField("seriesId", &DownloadItem::seriesId, &DownloadRow::seriesId),
    twinField("seasonId", &DownloadItem::seasonId, &DownloadRow::seasonId),
    twinField("episodeNumber", &DownloadItem::episodeNumber, &DownloadRow::episodeNumber),
    twinField("status", &DownloadItem::status, &DownloadRow::status),
    twinField("error", &DownloadItem::error, &DownloadRow::error),
    twinField("progress", &DownloadItem::progress, &DownloadRow::progress),
    twinField("createdAt", &DownloadItem::createdAt, &DownloadRow::createdAt),
    twinField("updatedAt", &DownloadItem::updatedAt, &DownloadRow::updatedAt),
    twinField("completedAt", &DownloadItem::completedAt, &DownloadRow::completedAt));

// The fields of DownloadRequest in order: name (JSON key and string label) and member.
inline constexpr auto kDownloadRequestFields = valueFields<DownloadRequest>(
    "DownloadRequest", valueField("sourceId", &DownloadRequest::sourceId),
    valueField("sourceType", &DownloadRequest::sourceType),
    valueField("sourcePath", &DownloadRequest::sourcePath),
    valueField("title", &DownloadRequest::title),
    valueField("fileSize", &DownloadRequest::fileSize),
    valueField("mediaRefId", &DownloadRequest::mediaRefId),
    valueField("seriesId", &DownloadRequest::seriesId),
    valueField("seasonId", &DownloadRequest::seasonId),
    valueField("episodeNumber", &DownloadRequest::episodeNumber),
    valueField("seriesName", &DownloadRequest::seriesName),
    valueField("seasonNumber", &DownloadRequest::seasonNumber),
    valueField("totalSeasons", &DownloadRequest::totalSeasons),
    valueField("embyItemId", &DownloadRequest::embyItemId),
    valueField("imageUrl", &DownloadRequest::imageUrl));

} // namespace kestro

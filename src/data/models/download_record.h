#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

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

} // namespace kestro

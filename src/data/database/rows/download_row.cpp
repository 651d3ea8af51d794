#include "data/database/rows/download_row.h"

#include <QStringList>

#include "data/database/rows/row_hash.h"

namespace kestro {

namespace {

const QString kId = QStringLiteral("id");
const QString kSourceId = QStringLiteral("source_id");
const QString kSourceType = QStringLiteral("source_type");
const QString kSourcePath = QStringLiteral("source_path");
const QString kLocalPath = QStringLiteral("local_path");
const QString kFileSize = QStringLiteral("file_size");
const QString kDownloadedSize = QStringLiteral("downloaded_size");
const QString kTitle = QStringLiteral("title");
const QString kMediaRefId = QStringLiteral("media_ref_id");
const QString kSeriesId = QStringLiteral("series_id");
const QString kSeasonId = QStringLiteral("season_id");
const QString kEpisodeNumber = QStringLiteral("episode_number");
const QString kStatus = QStringLiteral("status");
const QString kError = QStringLiteral("error");
const QString kProgress = QStringLiteral("progress");
const QString kCreatedAt = QStringLiteral("created_at");
const QString kUpdatedAt = QStringLiteral("updated_at");
const QString kCompletedAt = QStringLiteral("completed_at");

} // namespace

Download Download::fromRow(const SqlRow& row, const QString& prefix) {
    const RowReader r(row, prefix);
    Download d;
    d.id = r.text(kId);
    d.sourceId = r.text(kSourceId);
    d.sourceType = r.text(kSourceType);
    d.sourcePath = r.text(kSourcePath);
    d.localPath = r.text(kLocalPath);
    d.fileSize = r.optInteger(kFileSize);
    d.downloadedSize = r.integer(kDownloadedSize);
    d.title = r.text(kTitle);
    d.mediaRefId = r.optText(kMediaRefId);
    d.seriesId = r.optText(kSeriesId);
    d.seasonId = r.optText(kSeasonId);
    d.episodeNumber = r.optInteger(kEpisodeNumber);
    d.status = r.text(kStatus);
    d.error = r.optText(kError);
    d.progress = r.real(kProgress);
    d.createdAt = r.timestamp(kCreatedAt);
    d.updatedAt = r.timestamp(kUpdatedAt);
    d.completedAt = r.optTimestamp(kCompletedAt);
    return d;
}

ColumnMap Download::toColumns() const {
    ColumnMap map{{kId, sqlText(id)},
                  {kSourceId, sqlText(sourceId)},
                  {kSourceType, sqlText(sourceType)},
                  {kSourcePath, sqlText(sourcePath)},
                  {kLocalPath, sqlText(localPath)}};
    if (fileSize)
        map.emplace_back(kFileSize, sqlInt(*fileSize));
    map.emplace_back(kDownloadedSize, sqlInt(downloadedSize));
    map.emplace_back(kTitle, sqlText(title));
    if (mediaRefId)
        map.emplace_back(kMediaRefId, sqlText(*mediaRefId));
    if (seriesId)
        map.emplace_back(kSeriesId, sqlText(*seriesId));
    if (seasonId)
        map.emplace_back(kSeasonId, sqlText(*seasonId));
    if (episodeNumber)
        map.emplace_back(kEpisodeNumber, sqlInt(*episodeNumber));
    map.emplace_back(kStatus, sqlText(status));
    if (error)
        map.emplace_back(kError, sqlText(*error));
    map.emplace_back(kProgress, sqlReal(progress));
    map.emplace_back(kCreatedAt, sqlTimestamp(createdAt));
    map.emplace_back(kUpdatedAt, sqlTimestamp(updatedAt));
    if (completedAt)
        map.emplace_back(kCompletedAt, sqlTimestamp(*completedAt));
    return map;
}

nlohmann::ordered_json Download::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id.toStdString();
    j["sourceId"] = sourceId.toStdString();
    j["sourceType"] = sourceType.toStdString();
    j["sourcePath"] = sourcePath.toStdString();
    j["localPath"] = localPath.toStdString();
    j["fileSize"] = jsonValue(fileSize);
    j["downloadedSize"] = downloadedSize;
    j["title"] = title.toStdString();
    j["mediaRefId"] = jsonValue(mediaRefId);
    j["seriesId"] = jsonValue(seriesId);
    j["seasonId"] = jsonValue(seasonId);
    j["episodeNumber"] = jsonValue(episodeNumber);
    j["status"] = status.toStdString();
    j["error"] = jsonValue(error);
    j["progress"] = progress;
    j["createdAt"] = timestampToJsonMillis(createdAt);
    j["updatedAt"] = timestampToJsonMillis(updatedAt);
    j["completedAt"] = jsonValue(completedAt);
    return j;
}

QString Download::toString() const {
    return recordText(QStringLiteral("Download"),
                      {QStringLiteral("id: ") + fieldText(id),
                       QStringLiteral("sourceId: ") + fieldText(sourceId),
                       QStringLiteral("sourceType: ") + fieldText(sourceType),
                       QStringLiteral("sourcePath: ") + fieldText(sourcePath),
                       QStringLiteral("localPath: ") + fieldText(localPath),
                       QStringLiteral("fileSize: ") + fieldText(fileSize),
                       QStringLiteral("downloadedSize: ") + fieldText(downloadedSize),
                       QStringLiteral("title: ") + fieldText(title),
                       QStringLiteral("mediaRefId: ") + fieldText(mediaRefId),
                       QStringLiteral("seriesId: ") + fieldText(seriesId),
                       QStringLiteral("seasonId: ") + fieldText(seasonId),
                       QStringLiteral("episodeNumber: ") + fieldText(episodeNumber),
                       QStringLiteral("status: ") + fieldText(status),
                       QStringLiteral("error: ") + fieldText(error),
                       QStringLiteral("progress: ") + fieldText(progress),
                       QStringLiteral("createdAt: ") + fieldText(createdAt),
                       QStringLiteral("updatedAt: ") + fieldText(updatedAt),
                       QStringLiteral("completedAt: ") + fieldText(completedAt)});
}

size_t qHash(const Download& r, size_t seed) {
    return FieldHash(seed)
        .add(r.id)
        .add(r.sourceId)
        .add(r.sourceType)
        .add(r.sourcePath)
        .add(r.localPath)
        .add(r.fileSize)
        .add(r.downloadedSize)
        .add(r.title)
        .add(r.mediaRefId)
        .add(r.seriesId)
        .add(r.seasonId)
        .add(r.episodeNumber)
        .add(r.status)
        .add(r.error)
        .add(r.progress)
        .add(r.createdAt)
        .add(r.updatedAt)
        .add(r.completedAt)
        .value();
}

DownloadsCompanion DownloadsCompanion::insert(
    QString id, QString sourceId, QString sourceType, QString sourcePath, QString localPath,
    QString title, Slot<qint64> fileSize, Slot<qint64> downloadedSize, Slot<QString> mediaRefId,
    Slot<QString> seriesId, Slot<QString> seasonId, Slot<qint64> episodeNumber,
    Slot<QString> status, Slot<QString> error, Slot<double> progress, Slot<Timestamp> createdAt,
    Slot<Timestamp> updatedAt, Slot<Timestamp> completedAt, Slot<qint64> rowid) {
    DownloadsCompanion c;
    c.id = std::move(id);
    c.sourceId = std::move(sourceId);
    c.sourceType = std::move(sourceType);
    c.sourcePath = std::move(sourcePath);
    c.localPath = std::move(localPath);
    c.fileSize = std::move(fileSize);
    c.downloadedSize = std::move(downloadedSize);
    c.title = std::move(title);
    c.mediaRefId = std::move(mediaRefId);
    c.seriesId = std::move(seriesId);
    c.seasonId = std::move(seasonId);
    c.episodeNumber = std::move(episodeNumber);
    c.status = std::move(status);
    c.error = std::move(error);
    c.progress = std::move(progress);
    c.createdAt = std::move(createdAt);
    c.updatedAt = std::move(updatedAt);
    c.completedAt = std::move(completedAt);
    c.rowid = std::move(rowid);
    return c;
}

DownloadsCompanion DownloadsCompanion::copyWith(std::optional<Slot<QString>> error) const {
    DownloadsCompanion copy = *this;
    if (error)
        copy.error = std::move(*error);
    return copy;
}

ColumnMap DownloadsCompanion::toColumns() const {
    return ColumnMapBuilder()
        .text(kId, id)
        .text(kSourceId, sourceId)
        .text(kSourceType, sourceType)
        .text(kSourcePath, sourcePath)
        .text(kLocalPath, localPath)
        .integer(kFileSize, fileSize)
        .integer(kDownloadedSize, downloadedSize)
        .text(kTitle, title)
        .text(kMediaRefId, mediaRefId)
        .text(kSeriesId, seriesId)
        .text(kSeasonId, seasonId)
        .integer(kEpisodeNumber, episodeNumber)
        .text(kStatus, status)
        .text(kError, error)
        .real(kProgress, progress)
        .timestamp(kCreatedAt, createdAt)
        .timestamp(kUpdatedAt, updatedAt)
        .timestamp(kCompletedAt, completedAt)
        .integer(QStringLiteral("rowid"), rowid)
        .build();
}

QString DownloadsCompanion::toString() const {
    return recordText(QStringLiteral("DownloadsCompanion"),
                      {QStringLiteral("id: ") + fieldText(id),
                       QStringLiteral("sourceId: ") + fieldText(sourceId),
                       QStringLiteral("sourceType: ") + fieldText(sourceType),
                       QStringLiteral("sourcePath: ") + fieldText(sourcePath),
                       QStringLiteral("localPath: ") + fieldText(localPath),
                       QStringLiteral("fileSize: ") + fieldText(fileSize),
                       QStringLiteral("downloadedSize: ") + fieldText(downloadedSize),
                       QStringLiteral("title: ") + fieldText(title),
                       QStringLiteral("mediaRefId: ") + fieldText(mediaRefId),
                       QStringLiteral("seriesId: ") + fieldText(seriesId),
                       QStringLiteral("seasonId: ") + fieldText(seasonId),
                       QStringLiteral("episodeNumber: ") + fieldText(episodeNumber),
                       QStringLiteral("status: ") + fieldText(status),
                       QStringLiteral("error: ") + fieldText(error),
                       QStringLiteral("progress: ") + fieldText(progress),
                       QStringLiteral("createdAt: ") + fieldText(createdAt),
                       QStringLiteral("updatedAt: ") + fieldText(updatedAt),
                       QStringLiteral("completedAt: ") + fieldText(completedAt),
                       QStringLiteral("rowid: ") + fieldText(rowid)});
}

bool DownloadsCompanion::operator==(const DownloadsCompanion& other) const {
    return toColumns() == other.toColumns();
}

size_t qHash(const DownloadsCompanion& c, size_t seed) {
    return FieldHash(seed).add(c.toColumns()).value();
}

} // namespace kestro

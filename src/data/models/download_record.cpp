#include "data/models/download_record.h"

#include <QStringList>
#include <QUuid>
#include <utility>

#include "data/database/row_reader.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

template <typename T> nlohmann::ordered_json jsonOpt(const std::optional<T>& v) {
    if (!v)
        return nullptr;
    if constexpr (std::is_same_v<T, QString>) {
        return v->toStdString();
    } else if constexpr (std::is_same_v<T, Timestamp>) {
        return v->toIso8601().toStdString();
    } else {
        return *v;
    }
}

QString field(const char* name, const QString& valueText) {
    return QLatin1String(name) + QStringLiteral(": ") + valueText;
}

} // namespace

QString toWire(DownloadStatus status) {
    switch (status) {
    case DownloadStatus::pending:
        return QStringLiteral("pending");
    case DownloadStatus::downloading:
        return QStringLiteral("downloading");
    case DownloadStatus::paused:
        return QStringLiteral("paused");
    case DownloadStatus::completed:
        return QStringLiteral("completed");
    case DownloadStatus::failed:
        return QStringLiteral("failed");
    }
    return {};
}

std::optional<DownloadStatus> downloadStatusFromWire(const QString& name) {
    for (DownloadStatus s :
         {DownloadStatus::pending, DownloadStatus::downloading, DownloadStatus::paused,
          DownloadStatus::completed, DownloadStatus::failed}) {
        if (toWire(s) == name)
            return s;
    }
    return std::nullopt;
}

DownloadItem DownloadItem::create(QString sourceId, QString sourceType, QString sourcePath,
                                  QString localPath, QString title, std::optional<qint64> fileSize,
                                  std::optional<QString> mediaRefId,
                                  std::optional<QString> seriesId, std::optional<QString> seasonId,
                                  std::optional<qint64> episodeNumber) {
    const Timestamp now = Clock::instance().now();
    DownloadItem item;
    item.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    item.sourceId = std::move(sourceId);
    item.sourceType = std::move(sourceType);
    item.sourcePath = std::move(sourcePath);
    item.localPath = std::move(localPath);
    item.title = std::move(title);
    item.fileSize = fileSize;
    item.mediaRefId = std::move(mediaRefId);
    item.seriesId = std::move(seriesId);
    item.seasonId = std::move(seasonId);
    item.episodeNumber = episodeNumber;
    item.createdAt = now;
    item.updatedAt = now;
    return item;
}

nlohmann::ordered_json DownloadItem::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id.toStdString();
    j["sourceId"] = sourceId.toStdString();
    j["sourceType"] = sourceType.toStdString();
    j["sourcePath"] = sourcePath.toStdString();
    j["localPath"] = localPath.toStdString();
    j["title"] = title.toStdString();
    j["fileSize"] = jsonOpt(fileSize);
    j["downloadedSize"] = downloadedSize;
    j["mediaRefId"] = jsonOpt(mediaRefId);
    j["seriesId"] = jsonOpt(seriesId);
    j["seasonId"] = jsonOpt(seasonId);
    j["episodeNumber"] = jsonOpt(episodeNumber);
    j["status"] = toWire(status).toStdString();
    j["error"] = jsonOpt(error);
    j["progress"] = progress;
    j["createdAt"] = createdAt.toIso8601().toStdString();
    j["updatedAt"] = updatedAt.toIso8601().toStdString();
    j["completedAt"] = jsonOpt(completedAt);
    return j;
}

QString DownloadItem::toString() const {
    return recordText(
        QStringLiteral("DownloadItem"),
        {field("id", fieldText(id)), field("sourceId", fieldText(sourceId)),
         field("sourceType", fieldText(sourceType)), field("sourcePath", fieldText(sourcePath)),
         field("localPath", fieldText(localPath)), field("title", fieldText(title)),
         field("fileSize", fieldText(fileSize)), field("downloadedSize", fieldText(downloadedSize)),
         field("mediaRefId", fieldText(mediaRefId)), field("seriesId", fieldText(seriesId)),
         field("seasonId", fieldText(seasonId)), field("episodeNumber", fieldText(episodeNumber)),
         field("status", toWire(status)), field("error", fieldText(error)),
         field("progress", fieldText(progress)), field("createdAt", fieldText(createdAt)),
         field("updatedAt", fieldText(updatedAt)), field("completedAt", fieldText(completedAt))});
}

nlohmann::ordered_json DownloadRequest::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["sourceId"] = sourceId.toStdString();
    j["sourceType"] = sourceType.toStdString();
    j["sourcePath"] = sourcePath.toStdString();
    j["title"] = title.toStdString();
    j["fileSize"] = jsonOpt(fileSize);
    j["mediaRefId"] = jsonOpt(mediaRefId);
    j["seriesId"] = jsonOpt(seriesId);
    j["seasonId"] = jsonOpt(seasonId);
    j["episodeNumber"] = jsonOpt(episodeNumber);
    j["seriesName"] = jsonOpt(seriesName);
    j["seasonNumber"] = jsonOpt(seasonNumber);
    j["totalSeasons"] = jsonOpt(totalSeasons);
    j["embyItemId"] = jsonOpt(embyItemId);
    j["imageUrl"] = jsonOpt(imageUrl);
    return j;
}

QString DownloadRequest::toString() const {
    return recordText(
        QStringLiteral("DownloadRequest"),
        {field("sourceId", fieldText(sourceId)), field("sourceType", fieldText(sourceType)),
         field("sourcePath", fieldText(sourcePath)), field("title", fieldText(title)),
         field("fileSize", fieldText(fileSize)), field("mediaRefId", fieldText(mediaRefId)),
         field("seriesId", fieldText(seriesId)), field("seasonId", fieldText(seasonId)),
         field("episodeNumber", fieldText(episodeNumber)),
         field("seriesName", fieldText(seriesName)), field("seasonNumber", fieldText(seasonNumber)),
         field("totalSeasons", fieldText(totalSeasons)), field("embyItemId", fieldText(embyItemId)),
         field("imageUrl", fieldText(imageUrl))});
}

} // namespace kestro

#include "data/models/download_record.h"

#include <QUuid>
#include <utility>

#include "toolkit/clock.h"

namespace kestro {

namespace {

// The status goes by its name; the other values as in any record, times as ISO-8601 text.
template <typename T> nlohmann::ordered_json itemJson(const T& value) {
    if constexpr (std::is_same_v<T, DownloadStatus>)
        return toWire(value).toStdString();
    else
        return isoJsonValue(value);
}

template <typename T> QString itemText(const T& value) {
    if constexpr (std::is_same_v<T, DownloadStatus>)
        return toWire(value);
    else
        return fieldText(value);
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

DownloadItem DownloadItem::fromRow(const DownloadRow& row) {
    return recordFromTwin(kDownloadItemFields, row, [](const QString& status) {
        return downloadStatusFromWire(status).value_or(DownloadStatus::pending);
    });
}

nlohmann::ordered_json DownloadItem::toJson() const {
    return valueJson(kDownloadItemFields, *this, [](const auto& value) { return itemJson(value); });
}

QString DownloadItem::toString() const {
    return valueText(kDownloadItemFields, *this, [](const auto& value) { return itemText(value); });
}

nlohmann::ordered_json DownloadRequest::toJson() const {
    return valueJson(kDownloadRequestFields, *this);
}

QString DownloadRequest::toString() const {
    return valueText(kDownloadRequestFields, *this);
}

} // namespace kestro

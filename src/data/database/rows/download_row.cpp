/*
 * Fills change sets for new downloads and derives copies with another error state. The row and
 * change-set conversions come from the macro, which reads the field list; insert spells out each
 * slot itself and must be extended by hand for a new column.
 */
#include "data/database/rows/download_row.h"

namespace kestro {

KESTRO_DEFINE_RECORD_FORMS(DownloadRow, DownloadsCompanion, kDownloadFields)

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
    // The assignments follow the member order, not the parameter order: title is required and so
    // precedes the sizes in the signature, but comes after them here.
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
    // Asks only whether a replacement was passed. The slot inside may be absent, null or a value,
    // and is taken over as it is. Moving from it is fine because the parameter is this function's
    // own copy.
    if (error)
        copy.error = std::move(*error);
    return copy;
}

} // namespace kestro

/*
 * Records a download's source, target, progress and outcome, as a full row and as a change set in
 * which any column can be left out. A new entry needs only its identity, paths and title; sizes,
 * links, state and times are omissible slots. Later writes can set just the slots that changed,
 * and copyWith swaps the error slot while keeping the rest. The field list at the end holds the
 * column order and connects both shapes.
 */
#pragma once

#include <QString>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/database/record_fields.h"
#include "data/database/row_reader.h"
#include "data/database/slot.h"
#include "data/database/sql_value.h"
#include "data/database/table_info.h"
#include "toolkit/timestamp.h"

namespace kestro {

// One row of "downloads".
struct DownloadRow {
    QString id;
    QString sourceId;
    QString sourceType;
    QString sourcePath;
    QString localPath;
    // Unset is distinct from 0, so a file of unknown size is not confused with an empty one. Code
    // that divides by this value has to handle both cases.
    std::optional<qint64> fileSize;
    // Independent of progress: nothing in these types computes one from the other, so a writer
    // that changes the size has to supply the matching progress too.
    qint64 downloadedSize = 0;
    QString title;
    std::optional<QString> mediaRefId;
    std::optional<QString> seriesId;
    std::optional<QString> seasonId;
    std::optional<qint64> episodeNumber;
    // Plain text with no check on its content. The row cannot hold null here, although insert
    // allows the slot to be left out.
    QString status;
    std::optional<QString> error;
    double progress = 0.0;
    Timestamp createdAt;
    Timestamp updatedAt;
    // Unset until a completion time is stored; neither status nor progress sets it as a side
    // effect.
    std::optional<Timestamp> completedAt;

    static const TableInfo& table() { return downloadsTable(); }
    static DownloadRow fromRow(const SqlRow& row, const QString& prefix = {});
    ColumnMap toColumns() const;
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    // progress is compared exactly as a double, so rows whose values differ only by rounding are
    // unequal, and a NaN makes a row unequal even to itself.
    bool operator==(const DownloadRow&) const = default;
};
size_t qHash(const DownloadRow& r, size_t seed = 0);

// The change set of "downloads". The only table whose createdAt and updatedAt may be left
// out at insert: their columns default to the current time.
struct DownloadsCompanion {
    Slot<QString> id;
    Slot<QString> sourceId;
    Slot<QString> sourceType;
    Slot<QString> sourcePath;
    Slot<QString> localPath;
    // An absent slot says nothing about the column, while a null slot explicitly stores null. For
    // a nullable column such as this one, the two mean different things in an update.
    Slot<qint64> fileSize;
    Slot<qint64> downloadedSize;
    Slot<QString> title;
    Slot<QString> mediaRefId;
    Slot<QString> seriesId;
    Slot<QString> seasonId;
    Slot<qint64> episodeNumber;
    Slot<QString> status;
    Slot<QString> error;
    Slot<double> progress;
    Slot<Timestamp> createdAt;
    // The column default applies only when a row is inserted; an update that should move this time
    // has to fill the slot.
    Slot<Timestamp> updatedAt;
    Slot<Timestamp> completedAt;
    Slot<qint64> rowid;

    static const TableInfo& table() { return downloadsTable(); }
    // Six strings are required, in the order id, source id, source type, source path, local path,
    // title. They all share one type, so a mix-up compiles silently. To set a late slot such as
    // status, the earlier ones must be passed too, with {} for each that stays absent.
    static DownloadsCompanion insert(QString id, QString sourceId, QString sourceType,
                                     QString sourcePath, QString localPath, QString title,
                                     Slot<qint64> fileSize = {}, Slot<qint64> downloadedSize = {},
                                     Slot<QString> mediaRefId = {}, Slot<QString> seriesId = {},
                                     Slot<QString> seasonId = {}, Slot<qint64> episodeNumber = {},
                                     Slot<QString> status = {}, Slot<QString> error = {},
                                     Slot<double> progress = {}, Slot<Timestamp> createdAt = {},
                                     Slot<Timestamp> updatedAt = {},
                                     Slot<Timestamp> completedAt = {}, Slot<qint64> rowid = {});
    // A copy whose `error` slot is replaced when one is given (an absent slot included).
    DownloadsCompanion copyWith(std::optional<Slot<QString>> error = std::nullopt) const;
    ColumnMap toColumns() const;
    QString toString() const;
    bool operator==(const DownloadsCompanion& other) const;
};
// Works on the column map, as operator== does, so that equal change sets get equal hashes. Both
// have to change together.
size_t qHash(const DownloadsCompanion& c, size_t seed = 0);

// The fields of "downloads" in schema order: column, field name, row member, change-set slot.
inline constexpr auto kDownloadFields = recordFields<DownloadRow, DownloadsCompanion>(
    "Download", "DownloadsCompanion", field(u"id", "id", &DownloadRow::id, &DownloadsCompanion::id),
    field(u"source_id", "sourceId", &DownloadRow::sourceId, &DownloadsCompanion::sourceId),
    field(u"source_type", "sourceType", &DownloadRow::sourceType, &DownloadsCompanion::sourceType),
    field(u"source_path", "sourcePath", &DownloadRow::sourcePath, &DownloadsCompanion::sourcePath),
    field(u"local_path", "localPath", &DownloadRow::localPath, &DownloadsCompanion::localPath),
    field(u"file_size", "fileSize", &DownloadRow::fileSize, &DownloadsCompanion::fileSize),
    field(u"downloaded_size", "downloadedSize", &DownloadRow::downloadedSize,
          &DownloadsCompanion::downloadedSize),
    field(u"title", "title", &DownloadRow::title, &DownloadsCompanion::title),
    field(u"media_ref_id", "mediaRefId", &DownloadRow::mediaRefId, &DownloadsCompanion::mediaRefId),
    field(u"series_id", "seriesId", &DownloadRow::seriesId, &DownloadsCompanion::seriesId),
    field(u"season_id", "seasonId", &DownloadRow::seasonId, &DownloadsCompanion::seasonId),
    field(u"episode_number", "episodeNumber", &DownloadRow::episodeNumber,
          &DownloadsCompanion::episodeNumber),
    field(u"status", "status", &DownloadRow::status, &DownloadsCompanion::status),
    field(u"error", "error", &DownloadRow::error, &DownloadsCompanion::error),
    field(u"progress", "progress", &DownloadRow::progress, &DownloadsCompanion::progress),
    field(u"created_at", "createdAt", &DownloadRow::createdAt, &DownloadsCompanion::createdAt),
    field(u"updated_at", "updatedAt", &DownloadRow::updatedAt, &DownloadsCompanion::updatedAt),
    field(u"completed_at", "completedAt", &DownloadRow::completedAt,
          &DownloadsCompanion::completedAt));

} // namespace kestro

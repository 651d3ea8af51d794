/*
 * Keeps playback positions that still have to be reported, as a complete row and as a change set
 * for writes. A report names its source and item, the position reached, when that happened and how
 * often sending was tried. The row has no id member; the row id can be given only through the
 * change set. The field list at the end connects the columns to both shapes.
 */
#pragma once

#include <QString>
#include <cstddef>
#include <nlohmann/json.hpp>

#include "data/database/record_fields.h"
#include "data/database/row_reader.h"
#include "data/database/slot.h"
#include "data/database/sql_value.h"
#include "data/database/table_info.h"
#include "toolkit/timestamp.h"

namespace kestro {

// One row of "pending_playback_reports": a progress report a media server has yet to receive.
struct PendingPlaybackReportRow {
    QString sourceId;
    QString itemId;
    qint64 positionMs = 0;
    // The time of the playback event, supplied by the caller, so a report sent late can still
    // carry the moment it refers to.
    Timestamp occurredAt;
    qint64 attemptCount = 0;

    static const TableInfo& table() { return pendingPlaybackReportsTable(); }
    static PendingPlaybackReportRow fromRow(const SqlRow& row, const QString& prefix = {});
    ColumnMap toColumns() const;
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    // attemptCount takes part in the comparison: the same report before and after another try, say
    // with counts 0 and 1, is two unequal rows.
    bool operator==(const PendingPlaybackReportRow&) const = default;
};
size_t qHash(const PendingPlaybackReportRow& r, size_t seed = 0);

// The change set of "pending_playback_reports".
struct PendingPlaybackReportsCompanion {
    Slot<QString> sourceId;
    Slot<QString> itemId;
    Slot<qint64> positionMs;
    Slot<Timestamp> occurredAt;
    // A slot holds a value to store, not an increment: to go from 2 to 3, the writer has to put 3
    // here.
    Slot<qint64> attemptCount;
    Slot<qint64> rowid;

    static const TableInfo& table() { return pendingPlaybackReportsTable(); }
    // The four values that describe the event are required. attemptCount and rowid are both
    // integer slots side by side, so a single extra argument always lands in attemptCount; to give
    // only a row id, pass {} before it.
    static PendingPlaybackReportsCompanion insert(QString sourceId, QString itemId,
                                                  qint64 positionMs, Timestamp occurredAt,
                                                  Slot<qint64> attemptCount = {},
                                                  Slot<qint64> rowid = {});
    ColumnMap toColumns() const;
    QString toString() const;
    bool operator==(const PendingPlaybackReportsCompanion& other) const;
};
size_t qHash(const PendingPlaybackReportsCompanion& c, size_t seed = 0);

// The fields of "pending_playback_reports" in schema order: column, field name, row member,
// change-set slot.
inline constexpr auto kPendingPlaybackReportFields =
    recordFields<PendingPlaybackReportRow, PendingPlaybackReportsCompanion>(
        "PendingPlaybackReport", "PendingPlaybackReportsCompanion",
        field(u"source_id", "sourceId", &PendingPlaybackReportRow::sourceId,
              &PendingPlaybackReportsCompanion::sourceId),
        field(u"item_id", "itemId", &PendingPlaybackReportRow::itemId,
              &PendingPlaybackReportsCompanion::itemId),
        field(u"position_ms", "positionMs", &PendingPlaybackReportRow::positionMs,
              &PendingPlaybackReportsCompanion::positionMs),
        field(u"occurred_at", "occurredAt", &PendingPlaybackReportRow::occurredAt,
              &PendingPlaybackReportsCompanion::occurredAt),
        field(u"attempt_count", "attemptCount", &PendingPlaybackReportRow::attemptCount,
              &PendingPlaybackReportsCompanion::attemptCount));

} // namespace kestro

/*
 * Builds the change set for a newly queued report; the macro derives the remaining functions from
 * the field list.
 */
#include "data/database/rows/pending_playback_report_row.h"

namespace kestro {

KESTRO_DEFINE_RECORD_FORMS(PendingPlaybackReportRow, PendingPlaybackReportsCompanion,
                           kPendingPlaybackReportFields)

PendingPlaybackReportsCompanion
PendingPlaybackReportsCompanion::insert(QString sourceId, QString itemId, qint64 positionMs,
                                        Timestamp occurredAt, Slot<qint64> attemptCount,
                                        Slot<qint64> rowid) {
    PendingPlaybackReportsCompanion c;
    c.sourceId = std::move(sourceId);
    c.itemId = std::move(itemId);
    c.positionMs = positionMs;
    c.occurredAt = occurredAt;
    // Without an argument this slot stays absent. No zero is written in its place, unlike in a
    // default-constructed row, where the count starts at 0.
    c.attemptCount = std::move(attemptCount);
    c.rowid = std::move(rowid);
    return c;
}

} // namespace kestro

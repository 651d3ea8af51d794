#include "data/database/rows/pending_playback_report_row.h"

#include <QStringList>

#include "data/database/rows/row_hash.h"

namespace kestro {

namespace {

const QString kSourceId = QStringLiteral("source_id");
const QString kItemId = QStringLiteral("item_id");
const QString kPositionMs = QStringLiteral("position_ms");
const QString kOccurredAt = QStringLiteral("occurred_at");
const QString kAttemptCount = QStringLiteral("attempt_count");

} // namespace

PendingPlaybackReport PendingPlaybackReport::fromRow(const SqlRow& row, const QString& prefix) {
    const RowReader r(row, prefix);
    PendingPlaybackReport p;
    p.sourceId = r.text(kSourceId);
    p.itemId = r.text(kItemId);
    p.positionMs = r.integer(kPositionMs);
    p.occurredAt = r.timestamp(kOccurredAt);
    p.attemptCount = r.integer(kAttemptCount);
    return p;
}

ColumnMap PendingPlaybackReport::toColumns() const {
    return {{kSourceId, sqlText(sourceId)},
            {kItemId, sqlText(itemId)},
            {kPositionMs, sqlInt(positionMs)},
            {kOccurredAt, sqlTimestamp(occurredAt)},
            {kAttemptCount, sqlInt(attemptCount)}};
}

nlohmann::ordered_json PendingPlaybackReport::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["sourceId"] = sourceId.toStdString();
    j["itemId"] = itemId.toStdString();
    j["positionMs"] = positionMs;
    j["occurredAt"] = timestampToJsonMillis(occurredAt);
    j["attemptCount"] = attemptCount;
    return j;
}

QString PendingPlaybackReport::toString() const {
    return recordText(QStringLiteral("PendingPlaybackReport"),
                      {QStringLiteral("sourceId: ") + fieldText(sourceId),
                       QStringLiteral("itemId: ") + fieldText(itemId),
                       QStringLiteral("positionMs: ") + fieldText(positionMs),
                       QStringLiteral("occurredAt: ") + fieldText(occurredAt),
                       QStringLiteral("attemptCount: ") + fieldText(attemptCount)});
}

size_t qHash(const PendingPlaybackReport& r, size_t seed) {
    return FieldHash(seed)
        .add(r.sourceId)
        .add(r.itemId)
        .add(r.positionMs)
        .add(r.occurredAt)
        .add(r.attemptCount)
        .value();
}

PendingPlaybackReportsCompanion
PendingPlaybackReportsCompanion::insert(QString sourceId, QString itemId, qint64 positionMs,
                                        Timestamp occurredAt, Slot<qint64> attemptCount,
                                        Slot<qint64> rowid) {
    PendingPlaybackReportsCompanion c;
    c.sourceId = std::move(sourceId);
    c.itemId = std::move(itemId);
    c.positionMs = positionMs;
    c.occurredAt = occurredAt;
    c.attemptCount = std::move(attemptCount);
    c.rowid = std::move(rowid);
    return c;
}

ColumnMap PendingPlaybackReportsCompanion::toColumns() const {
    return ColumnMapBuilder()
        .text(kSourceId, sourceId)
        .text(kItemId, itemId)
        .integer(kPositionMs, positionMs)
        .timestamp(kOccurredAt, occurredAt)
        .integer(kAttemptCount, attemptCount)
        .integer(QStringLiteral("rowid"), rowid)
        .build();
}

QString PendingPlaybackReportsCompanion::toString() const {
    return recordText(QStringLiteral("PendingPlaybackReportsCompanion"),
                      {QStringLiteral("sourceId: ") + fieldText(sourceId),
                       QStringLiteral("itemId: ") + fieldText(itemId),
                       QStringLiteral("positionMs: ") + fieldText(positionMs),
                       QStringLiteral("occurredAt: ") + fieldText(occurredAt),
                       QStringLiteral("attemptCount: ") + fieldText(attemptCount),
                       QStringLiteral("rowid: ") + fieldText(rowid)});
}

bool PendingPlaybackReportsCompanion::operator==(
    const PendingPlaybackReportsCompanion& other) const {
    return toColumns() == other.toColumns();
}

size_t qHash(const PendingPlaybackReportsCompanion& c, size_t seed) {
    return FieldHash(seed).add(c.toColumns()).value();
}

} // namespace kestro

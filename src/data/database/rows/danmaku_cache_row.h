/*
 * Describes a cached comment set in two shapes over one table: a row with all its values filled
 * in, and a change set whose slots may each be left absent. The field list at the end ties every
 * column to its member in both shapes, so a new column needs a member, a slot and a list entry
 * together. The row id lives only in the change set and has no list entry.
 */
#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include "data/database/record_fields.h"
#include "data/database/row_reader.h"
#include "data/database/slot.h"
#include "data/database/sql_value.h"
#include "data/database/table_info.h"
#include "toolkit/timestamp.h"

namespace kestro {

// One row of "danmaku_caches": the comments of one server episode with their
// expiry.
struct DanmakuCacheRow {
    QString id;
    QString serverId;
    // The integers carry initialisers because a default-constructed row would otherwise hold
    // indeterminate values, which comparing or hashing would then read.
    qint64 episodeId = 0;
    QString commentsJson;
    // Kept as a value of its own beside commentsJson: insert takes the two separately, so the
    // caller must pass a count that agrees with the text.
    qint64 commentCount = 0;
    Timestamp fetchedAt;
    Timestamp expiresAt;

    static const TableInfo& table() { return danmakuCachesTable(); }
    static DanmakuCacheRow fromRow(const SqlRow& row, const QString& prefix = {});
    ColumnMap toColumns() const;
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    // Memberwise, timestamps included: the same comments fetched again at a later time give an
    // unequal row.
    bool operator==(const DanmakuCacheRow&) const = default;
};
size_t qHash(const DanmakuCacheRow& c, size_t seed = 0);

// The change set of "danmaku_caches".
struct DanmakuCachesCompanion {
    Slot<QString> id;
    Slot<QString> serverId;
    Slot<qint64> episodeId;
    Slot<QString> commentsJson;
    Slot<qint64> commentCount;
    Slot<Timestamp> fetchedAt;
    Slot<Timestamp> expiresAt;
    Slot<qint64> rowid;

    static const TableInfo& table() { return danmakuCachesTable(); }
    // The seven columns of the row are plain parameters, so none can be forgotten; only rowid may
    // be omitted, and it then stays absent. The two timestamps are adjacent and of one type, so
    // swapping them still compiles.
    static DanmakuCachesCompanion insert(QString id, QString serverId, qint64 episodeId,
                                         QString commentsJson, qint64 commentCount,
                                         Timestamp fetchedAt, Timestamp expiresAt,
                                         Slot<qint64> rowid = {});
    ColumnMap toColumns() const;
    QString toString() const;
    bool operator==(const DanmakuCachesCompanion& other) const;
};
size_t qHash(const DanmakuCachesCompanion& c, size_t seed = 0);

// The fields of "danmaku_caches" in schema order: column, field name, row member, change-set slot.
inline constexpr auto kDanmakuCacheFields = recordFields<DanmakuCacheRow, DanmakuCachesCompanion>(
    "DanmakuCache", "DanmakuCachesCompanion",
    field(u"id", "id", &DanmakuCacheRow::id, &DanmakuCachesCompanion::id),
    field(u"server_id", "serverId", &DanmakuCacheRow::serverId, &DanmakuCachesCompanion::serverId),
    field(u"episode_id", "episodeId", &DanmakuCacheRow::episodeId,
          &DanmakuCachesCompanion::episodeId),
    field(u"comments_json", "commentsJson", &DanmakuCacheRow::commentsJson,
          &DanmakuCachesCompanion::commentsJson),
    field(u"comment_count", "commentCount", &DanmakuCacheRow::commentCount,
          &DanmakuCachesCompanion::commentCount),
    field(u"fetched_at", "fetchedAt", &DanmakuCacheRow::fetchedAt,
          &DanmakuCachesCompanion::fetchedAt),
    field(u"expires_at", "expiresAt", &DanmakuCacheRow::expiresAt,
          &DanmakuCachesCompanion::expiresAt));

} // namespace kestro

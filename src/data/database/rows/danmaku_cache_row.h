#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include "data/database/row_reader.h"
#include "data/database/slot.h"
#include "data/database/sql_value.h"
#include "data/database/table_info.h"
#include "toolkit/timestamp.h"

namespace kestro {

// One row of "danmaku_caches": the comments of one server episode with their
// expiry.
struct DanmakuCache {
    QString id;
    QString serverId;
    qint64 episodeId = 0;
    QString commentsJson;
    qint64 commentCount = 0;
    Timestamp fetchedAt;
    Timestamp expiresAt;

    static const TableInfo& table() { return danmakuCachesTable(); }
    static DanmakuCache fromRow(const SqlRow& row, const QString& prefix = {});
    ColumnMap toColumns() const;
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const DanmakuCache&) const = default;
};
size_t qHash(const DanmakuCache& c, size_t seed = 0);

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
    static DanmakuCachesCompanion insert(QString id, QString serverId, qint64 episodeId,
                                         QString commentsJson, qint64 commentCount,
                                         Timestamp fetchedAt, Timestamp expiresAt,
                                         Slot<qint64> rowid = {});
    ColumnMap toColumns() const;
    QString toString() const;
    bool operator==(const DanmakuCachesCompanion& other) const;
};
size_t qHash(const DanmakuCachesCompanion& c, size_t seed = 0);

} // namespace kestro

#include "data/database/rows/danmaku_cache_row.h"

#include "data/database/rows/row_hash.h"

namespace kestro {

DanmakuCache DanmakuCache::fromRow(const SqlRow& row, const QString& prefix) {
    const RowReader r(row, prefix);
    DanmakuCache c;
    c.id = r.text(QStringLiteral("id"));
    c.serverId = r.text(QStringLiteral("server_id"));
    c.episodeId = r.integer(QStringLiteral("episode_id"));
    c.commentsJson = r.text(QStringLiteral("comments_json"));
    c.commentCount = r.integer(QStringLiteral("comment_count"));
    c.fetchedAt = r.timestamp(QStringLiteral("fetched_at"));
    c.expiresAt = r.timestamp(QStringLiteral("expires_at"));
    return c;
}

ColumnMap DanmakuCache::toColumns() const {
    ColumnMap m;
    m.emplace_back(QStringLiteral("id"), sqlText(id));
    m.emplace_back(QStringLiteral("server_id"), sqlText(serverId));
    m.emplace_back(QStringLiteral("episode_id"), sqlInt(episodeId));
    m.emplace_back(QStringLiteral("comments_json"), sqlText(commentsJson));
    m.emplace_back(QStringLiteral("comment_count"), sqlInt(commentCount));
    m.emplace_back(QStringLiteral("fetched_at"), sqlTimestamp(fetchedAt));
    m.emplace_back(QStringLiteral("expires_at"), sqlTimestamp(expiresAt));
    return m;
}

nlohmann::ordered_json DanmakuCache::toJson() const {
    nlohmann::ordered_json j;
    j["id"] = id.toStdString();
    j["serverId"] = serverId.toStdString();
    j["episodeId"] = episodeId;
    j["commentsJson"] = commentsJson.toStdString();
    j["commentCount"] = commentCount;
    j["fetchedAt"] = timestampToJsonMillis(fetchedAt);
    j["expiresAt"] = timestampToJsonMillis(expiresAt);
    return j;
}

QString DanmakuCache::toString() const {
    return recordText(QStringLiteral("DanmakuCache"),
                      {QStringLiteral("id: ") + fieldText(id),
                       QStringLiteral("serverId: ") + fieldText(serverId),
                       QStringLiteral("episodeId: ") + fieldText(episodeId),
                       QStringLiteral("commentsJson: ") + fieldText(commentsJson),
                       QStringLiteral("commentCount: ") + fieldText(commentCount),
                       QStringLiteral("fetchedAt: ") + fieldText(fetchedAt),
                       QStringLiteral("expiresAt: ") + fieldText(expiresAt)});
}

size_t qHash(const DanmakuCache& c, size_t seed) {
    return FieldHash(seed)
        .add(c.id)
        .add(c.serverId)
        .add(c.episodeId)
        .add(c.commentsJson)
        .add(c.commentCount)
        .add(c.fetchedAt)
        .add(c.expiresAt)
        .value();
}

DanmakuCachesCompanion DanmakuCachesCompanion::insert(QString id, QString serverId,
                                                      qint64 episodeId, QString commentsJson,
                                                      qint64 commentCount, Timestamp fetchedAt,
                                                      Timestamp expiresAt, Slot<qint64> rowid) {
    DanmakuCachesCompanion c;
    c.id = std::move(id);
    c.serverId = std::move(serverId);
    c.episodeId = episodeId;
    c.commentsJson = std::move(commentsJson);
    c.commentCount = commentCount;
    c.fetchedAt = fetchedAt;
    c.expiresAt = expiresAt;
    c.rowid = std::move(rowid);
    return c;
}

ColumnMap DanmakuCachesCompanion::toColumns() const {
    return ColumnMapBuilder()
        .text(QStringLiteral("id"), id)
        .text(QStringLiteral("server_id"), serverId)
        .integer(QStringLiteral("episode_id"), episodeId)
        .text(QStringLiteral("comments_json"), commentsJson)
        .integer(QStringLiteral("comment_count"), commentCount)
        .timestamp(QStringLiteral("fetched_at"), fetchedAt)
        .timestamp(QStringLiteral("expires_at"), expiresAt)
        .integer(QStringLiteral("rowid"), rowid)
        .build();
}

QString DanmakuCachesCompanion::toString() const {
    return recordText(QStringLiteral("DanmakuCachesCompanion"),
                      {QStringLiteral("id: ") + fieldText(id),
                       QStringLiteral("serverId: ") + fieldText(serverId),
                       QStringLiteral("episodeId: ") + fieldText(episodeId),
                       QStringLiteral("commentsJson: ") + fieldText(commentsJson),
                       QStringLiteral("commentCount: ") + fieldText(commentCount),
                       QStringLiteral("fetchedAt: ") + fieldText(fetchedAt),
                       QStringLiteral("expiresAt: ") + fieldText(expiresAt),
                       QStringLiteral("rowid: ") + fieldText(rowid)});
}

bool DanmakuCachesCompanion::operator==(const DanmakuCachesCompanion& other) const {
    return toColumns() == other.toColumns();
}

size_t qHash(const DanmakuCachesCompanion& c, size_t seed) {
    return FieldHash(seed).add(c.toColumns()).value();
}

} // namespace kestro

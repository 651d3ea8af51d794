#include "data/database/rows/danmaku_match_row.h"

#include "data/database/rows/row_hash.h"

namespace kestro {

using json = nlohmann::ordered_json;

DanmakuMatche DanmakuMatche::fromRow(const SqlRow& row, const QString& prefix) {
    const RowReader r(row, prefix);
    DanmakuMatche m;
    m.id = r.text(QStringLiteral("id"));
    m.mediaRefId = r.text(QStringLiteral("media_ref_id"));
    m.serverId = r.text(QStringLiteral("server_id"));
    m.episodeId = r.integer(QStringLiteral("episode_id"));
    m.animeTitle = r.optText(QStringLiteral("anime_title"));
    m.episodeTitle = r.optText(QStringLiteral("episode_title"));
    m.matchedAt = r.timestamp(QStringLiteral("matched_at"));
    return m;
}

ColumnMap DanmakuMatche::toColumns() const {
    ColumnMap m;
    m.emplace_back(QStringLiteral("id"), sqlText(id));
    m.emplace_back(QStringLiteral("media_ref_id"), sqlText(mediaRefId));
    m.emplace_back(QStringLiteral("server_id"), sqlText(serverId));
    m.emplace_back(QStringLiteral("episode_id"), sqlInt(episodeId));
    if (animeTitle)
        m.emplace_back(QStringLiteral("anime_title"), sqlText(*animeTitle));
    if (episodeTitle)
        m.emplace_back(QStringLiteral("episode_title"), sqlText(*episodeTitle));
    m.emplace_back(QStringLiteral("matched_at"), sqlTimestamp(matchedAt));
    return m;
}

nlohmann::ordered_json DanmakuMatche::toJson() const {
    json j;
    j["id"] = id.toStdString();
    j["mediaRefId"] = mediaRefId.toStdString();
    j["serverId"] = serverId.toStdString();
    j["episodeId"] = episodeId;
    j["animeTitle"] = jsonValue(animeTitle);
    j["episodeTitle"] = jsonValue(episodeTitle);
    j["matchedAt"] = timestampToJsonMillis(matchedAt);
    return j;
}

QString DanmakuMatche::toString() const {
    return recordText(QStringLiteral("DanmakuMatche"),
                      {QStringLiteral("id: ") + fieldText(id),
                       QStringLiteral("mediaRefId: ") + fieldText(mediaRefId),
                       QStringLiteral("serverId: ") + fieldText(serverId),
                       QStringLiteral("episodeId: ") + fieldText(episodeId),
                       QStringLiteral("animeTitle: ") + fieldText(animeTitle),
                       QStringLiteral("episodeTitle: ") + fieldText(episodeTitle),
                       QStringLiteral("matchedAt: ") + fieldText(matchedAt)});
}

size_t qHash(const DanmakuMatche& m, size_t seed) {
    return FieldHash(seed)
        .add(m.id)
        .add(m.mediaRefId)
        .add(m.serverId)
        .add(m.episodeId)
        .add(m.animeTitle)
        .add(m.episodeTitle)
        .add(m.matchedAt)
        .value();
}

DanmakuMatchesCompanion
DanmakuMatchesCompanion::insert(QString id, QString mediaRefId, QString serverId, qint64 episodeId,
                                Timestamp matchedAt, Slot<QString> animeTitle,
                                Slot<QString> episodeTitle, Slot<qint64> rowid) {
    DanmakuMatchesCompanion c;
    c.id = std::move(id);
    c.mediaRefId = std::move(mediaRefId);
    c.serverId = std::move(serverId);
    c.episodeId = episodeId;
    c.animeTitle = std::move(animeTitle);
    c.episodeTitle = std::move(episodeTitle);
    c.matchedAt = matchedAt;
    c.rowid = std::move(rowid);
    return c;
}

ColumnMap DanmakuMatchesCompanion::toColumns() const {
    return ColumnMapBuilder()
        .text(QStringLiteral("id"), id)
        .text(QStringLiteral("media_ref_id"), mediaRefId)
        .text(QStringLiteral("server_id"), serverId)
        .integer(QStringLiteral("episode_id"), episodeId)
        .text(QStringLiteral("anime_title"), animeTitle)
        .text(QStringLiteral("episode_title"), episodeTitle)
        .timestamp(QStringLiteral("matched_at"), matchedAt)
        .integer(QStringLiteral("rowid"), rowid)
        .build();
}

QString DanmakuMatchesCompanion::toString() const {
    return recordText(QStringLiteral("DanmakuMatchesCompanion"),
                      {QStringLiteral("id: ") + fieldText(id),
                       QStringLiteral("mediaRefId: ") + fieldText(mediaRefId),
                       QStringLiteral("serverId: ") + fieldText(serverId),
                       QStringLiteral("episodeId: ") + fieldText(episodeId),
                       QStringLiteral("animeTitle: ") + fieldText(animeTitle),
                       QStringLiteral("episodeTitle: ") + fieldText(episodeTitle),
                       QStringLiteral("matchedAt: ") + fieldText(matchedAt),
                       QStringLiteral("rowid: ") + fieldText(rowid)});
}

bool DanmakuMatchesCompanion::operator==(const DanmakuMatchesCompanion& other) const {
    return toColumns() == other.toColumns();
}

size_t qHash(const DanmakuMatchesCompanion& c, size_t seed) {
    return FieldHash(seed).add(c.toColumns()).value();
}

} // namespace kestro

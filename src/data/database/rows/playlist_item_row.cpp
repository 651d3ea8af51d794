#include "data/database/rows/playlist_item_row.h"

#include "data/database/rows/row_hash.h"

namespace kestro {

PlaylistItem PlaylistItem::fromRow(const SqlRow& row, const QString& prefix) {
    const RowReader r(row, prefix);
    return PlaylistItem{
        r.integer(QStringLiteral("id")),         r.text(QStringLiteral("playlist_id")),
        r.text(QStringLiteral("media_ref_id")),  r.integer(QStringLiteral("position")),
        r.timestamp(QStringLiteral("added_at")),
    };
}

ColumnMap PlaylistItem::toColumns() const {
    ColumnMap map;
    map.emplace_back(QStringLiteral("id"), sqlInt(id));
    map.emplace_back(QStringLiteral("playlist_id"), sqlText(playlistId));
    map.emplace_back(QStringLiteral("media_ref_id"), sqlText(mediaRefId));
    map.emplace_back(QStringLiteral("position"), sqlInt(position));
    map.emplace_back(QStringLiteral("added_at"), sqlTimestamp(addedAt));
    return map;
}

nlohmann::ordered_json PlaylistItem::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id;
    j["playlistId"] = playlistId.toStdString();
    j["mediaRefId"] = mediaRefId.toStdString();
    j["position"] = position;
    j["addedAt"] = timestampToJsonMillis(addedAt);
    return j;
}

QString PlaylistItem::toString() const {
    return recordText(QStringLiteral("PlaylistItem"),
                      {
                          QStringLiteral("id: ") + fieldText(id),
                          QStringLiteral("playlistId: ") + fieldText(playlistId),
                          QStringLiteral("mediaRefId: ") + fieldText(mediaRefId),
                          QStringLiteral("position: ") + fieldText(position),
                          QStringLiteral("addedAt: ") + fieldText(addedAt),
                      });
}

size_t qHash(const PlaylistItem& item, size_t seed) {
    return FieldHash(seed)
        .add(item.id)
        .add(item.playlistId)
        .add(item.mediaRefId)
        .add(item.position)
        .add(item.addedAt)
        .value();
}

PlaylistItemsCompanion PlaylistItemsCompanion::insert(QString playlistId, QString mediaRefId,
                                                      qint64 position, Timestamp addedAt,
                                                      Slot<qint64> id) {
    PlaylistItemsCompanion c;
    c.id = std::move(id);
    c.playlistId = std::move(playlistId);
    c.mediaRefId = std::move(mediaRefId);
    c.position = position;
    c.addedAt = std::move(addedAt);
    return c;
}

ColumnMap PlaylistItemsCompanion::toColumns() const {
    return ColumnMapBuilder()
        .integer(QStringLiteral("id"), id)
        .text(QStringLiteral("playlist_id"), playlistId)
        .text(QStringLiteral("media_ref_id"), mediaRefId)
        .integer(QStringLiteral("position"), position)
        .timestamp(QStringLiteral("added_at"), addedAt)
        .build();
}

QString PlaylistItemsCompanion::toString() const {
    return recordText(QStringLiteral("PlaylistItemsCompanion"),
                      {
                          QStringLiteral("id: ") + fieldText(id),
                          QStringLiteral("playlistId: ") + fieldText(playlistId),
                          QStringLiteral("mediaRefId: ") + fieldText(mediaRefId),
                          QStringLiteral("position: ") + fieldText(position),
                          QStringLiteral("addedAt: ") + fieldText(addedAt),
                      });
}

bool PlaylistItemsCompanion::operator==(const PlaylistItemsCompanion& other) const {
    return toColumns() == other.toColumns();
}

size_t qHash(const PlaylistItemsCompanion& c, size_t seed) {
    return FieldHash(seed).add(c.toColumns()).value();
}

} // namespace kestro

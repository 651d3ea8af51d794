#include "data/database/rows/playlist_row.h"

#include "data/database/rows/row_hash.h"

namespace kestro {

Playlist Playlist::fromRow(const SqlRow& row, const QString& prefix) {
    const RowReader r(row, prefix);
    return Playlist{
        r.text(QStringLiteral("id")),
        r.text(QStringLiteral("name")),
        r.optText(QStringLiteral("cover")),
        r.boolean(QStringLiteral("is_default")),
        r.integer(QStringLiteral("item_count")),
        r.integer(QStringLiteral("sort_order")),
        r.timestamp(QStringLiteral("created_at")),
        r.timestamp(QStringLiteral("updated_at")),
    };
}

ColumnMap Playlist::toColumns() const {
    ColumnMap map;
    map.emplace_back(QStringLiteral("id"), sqlText(id));
    map.emplace_back(QStringLiteral("name"), sqlText(name));
    if (cover)
        map.emplace_back(QStringLiteral("cover"), sqlText(*cover));
    map.emplace_back(QStringLiteral("is_default"), sqlBool(isDefault));
    map.emplace_back(QStringLiteral("item_count"), sqlInt(itemCount));
    map.emplace_back(QStringLiteral("sort_order"), sqlInt(sortOrder));
    map.emplace_back(QStringLiteral("created_at"), sqlTimestamp(createdAt));
    map.emplace_back(QStringLiteral("updated_at"), sqlTimestamp(updatedAt));
    return map;
}

nlohmann::ordered_json Playlist::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id.toStdString();
    j["name"] = name.toStdString();
    j["cover"] = cover ? nlohmann::ordered_json(cover->toStdString()) : nullptr;
    j["isDefault"] = isDefault;
    j["itemCount"] = itemCount;
    j["sortOrder"] = sortOrder;
    j["createdAt"] = timestampToJsonMillis(createdAt);
    j["updatedAt"] = timestampToJsonMillis(updatedAt);
    return j;
}

QString Playlist::toString() const {
    return recordText(QStringLiteral("Playlist"),
                      {
                          QStringLiteral("id: ") + fieldText(id),
                          QStringLiteral("name: ") + fieldText(name),
                          QStringLiteral("cover: ") + fieldText(cover),
                          QStringLiteral("isDefault: ") + fieldText(isDefault),
                          QStringLiteral("itemCount: ") + fieldText(itemCount),
                          QStringLiteral("sortOrder: ") + fieldText(sortOrder),
                          QStringLiteral("createdAt: ") + fieldText(createdAt),
                          QStringLiteral("updatedAt: ") + fieldText(updatedAt),
                      });
}

size_t qHash(const Playlist& p, size_t seed) {
    return FieldHash(seed)
        .add(p.id)
        .add(p.name)
        .add(p.cover)
        .add(p.isDefault)
        .add(p.itemCount)
        .add(p.sortOrder)
        .add(p.createdAt)
        .add(p.updatedAt)
        .value();
}

PlaylistsCompanion PlaylistsCompanion::insert(QString id, QString name, Timestamp createdAt,
                                              Timestamp updatedAt, Slot<QString> cover,
                                              Slot<bool> isDefault, Slot<qint64> itemCount,
                                              Slot<qint64> sortOrder, Slot<qint64> rowid) {
    PlaylistsCompanion c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.cover = std::move(cover);
    c.isDefault = std::move(isDefault);
    c.itemCount = std::move(itemCount);
    c.sortOrder = std::move(sortOrder);
    c.createdAt = std::move(createdAt);
    c.updatedAt = std::move(updatedAt);
    c.rowid = std::move(rowid);
    return c;
}

ColumnMap PlaylistsCompanion::toColumns() const {
    return ColumnMapBuilder()
        .text(QStringLiteral("id"), id)
        .text(QStringLiteral("name"), name)
        .text(QStringLiteral("cover"), cover)
        .boolean(QStringLiteral("is_default"), isDefault)
        .integer(QStringLiteral("item_count"), itemCount)
        .integer(QStringLiteral("sort_order"), sortOrder)
        .timestamp(QStringLiteral("created_at"), createdAt)
        .timestamp(QStringLiteral("updated_at"), updatedAt)
        .integer(QStringLiteral("rowid"), rowid)
        .build();
}

QString PlaylistsCompanion::toString() const {
    return recordText(QStringLiteral("PlaylistsCompanion"),
                      {
                          QStringLiteral("id: ") + fieldText(id),
                          QStringLiteral("name: ") + fieldText(name),
                          QStringLiteral("cover: ") + fieldText(cover),
                          QStringLiteral("isDefault: ") + fieldText(isDefault),
                          QStringLiteral("itemCount: ") + fieldText(itemCount),
                          QStringLiteral("sortOrder: ") + fieldText(sortOrder),
                          QStringLiteral("createdAt: ") + fieldText(createdAt),
                          QStringLiteral("updatedAt: ") + fieldText(updatedAt),
                          QStringLiteral("rowid: ") + fieldText(rowid),
                      });
}

bool PlaylistsCompanion::operator==(const PlaylistsCompanion& other) const {
    return toColumns() == other.toColumns();
}

size_t qHash(const PlaylistsCompanion& c, size_t seed) {
    return FieldHash(seed).add(c.toColumns()).value();
}

} // namespace kestro

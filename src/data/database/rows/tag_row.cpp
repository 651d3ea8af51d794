#include "data/database/rows/tag_row.h"

#include "data/database/rows/row_hash.h"

namespace kestro {

Tag Tag::fromRow(const SqlRow& row, const QString& prefix) {
    const RowReader r(row, prefix);
    return Tag{
        r.text(QStringLiteral("id")),
        r.text(QStringLiteral("name")),
        r.text(QStringLiteral("color")),
        r.optInteger(QStringLiteral("icon_code_point")),
        r.integer(QStringLiteral("sort_order")),
        r.integer(QStringLiteral("usage_count")),
        r.timestamp(QStringLiteral("created_at")),
        r.timestamp(QStringLiteral("updated_at")),
    };
}

ColumnMap Tag::toColumns() const {
    ColumnMap map;
    map.emplace_back(QStringLiteral("id"), sqlText(id));
    map.emplace_back(QStringLiteral("name"), sqlText(name));
    map.emplace_back(QStringLiteral("color"), sqlText(color));
    if (iconCodePoint)
        map.emplace_back(QStringLiteral("icon_code_point"), sqlInt(*iconCodePoint));
    map.emplace_back(QStringLiteral("sort_order"), sqlInt(sortOrder));
    map.emplace_back(QStringLiteral("usage_count"), sqlInt(usageCount));
    map.emplace_back(QStringLiteral("created_at"), sqlTimestamp(createdAt));
    map.emplace_back(QStringLiteral("updated_at"), sqlTimestamp(updatedAt));
    return map;
}

nlohmann::ordered_json Tag::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id.toStdString();
    j["name"] = name.toStdString();
    j["color"] = color.toStdString();
    j["iconCodePoint"] = iconCodePoint ? nlohmann::ordered_json(*iconCodePoint) : nullptr;
    j["sortOrder"] = sortOrder;
    j["usageCount"] = usageCount;
    j["createdAt"] = timestampToJsonMillis(createdAt);
    j["updatedAt"] = timestampToJsonMillis(updatedAt);
    return j;
}

QString Tag::toString() const {
    return recordText(QStringLiteral("Tag"),
                      {
                          QStringLiteral("id: ") + fieldText(id),
                          QStringLiteral("name: ") + fieldText(name),
                          QStringLiteral("color: ") + fieldText(color),
                          QStringLiteral("iconCodePoint: ") + fieldText(iconCodePoint),
                          QStringLiteral("sortOrder: ") + fieldText(sortOrder),
                          QStringLiteral("usageCount: ") + fieldText(usageCount),
                          QStringLiteral("createdAt: ") + fieldText(createdAt),
                          QStringLiteral("updatedAt: ") + fieldText(updatedAt),
                      });
}

size_t qHash(const Tag& t, size_t seed) {
    return FieldHash(seed)
        .add(t.id)
        .add(t.name)
        .add(t.color)
        .add(t.iconCodePoint)
        .add(t.sortOrder)
        .add(t.usageCount)
        .add(t.createdAt)
        .add(t.updatedAt)
        .value();
}

TagsCompanion TagsCompanion::insert(QString id, QString name, Timestamp createdAt,
                                    Timestamp updatedAt, Slot<QString> color,
                                    Slot<qint64> iconCodePoint, Slot<qint64> sortOrder,
                                    Slot<qint64> usageCount, Slot<qint64> rowid) {
    TagsCompanion c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.color = std::move(color);
    c.iconCodePoint = std::move(iconCodePoint);
    c.sortOrder = std::move(sortOrder);
    c.usageCount = std::move(usageCount);
    c.createdAt = std::move(createdAt);
    c.updatedAt = std::move(updatedAt);
    c.rowid = std::move(rowid);
    return c;
}

ColumnMap TagsCompanion::toColumns() const {
    return ColumnMapBuilder()
        .text(QStringLiteral("id"), id)
        .text(QStringLiteral("name"), name)
        .text(QStringLiteral("color"), color)
        .integer(QStringLiteral("icon_code_point"), iconCodePoint)
        .integer(QStringLiteral("sort_order"), sortOrder)
        .integer(QStringLiteral("usage_count"), usageCount)
        .timestamp(QStringLiteral("created_at"), createdAt)
        .timestamp(QStringLiteral("updated_at"), updatedAt)
        .integer(QStringLiteral("rowid"), rowid)
        .build();
}

QString TagsCompanion::toString() const {
    return recordText(QStringLiteral("TagsCompanion"),
                      {
                          QStringLiteral("id: ") + fieldText(id),
                          QStringLiteral("name: ") + fieldText(name),
                          QStringLiteral("color: ") + fieldText(color),
                          QStringLiteral("iconCodePoint: ") + fieldText(iconCodePoint),
                          QStringLiteral("sortOrder: ") + fieldText(sortOrder),
                          QStringLiteral("usageCount: ") + fieldText(usageCount),
                          QStringLiteral("createdAt: ") + fieldText(createdAt),
                          QStringLiteral("updatedAt: ") + fieldText(updatedAt),
                          QStringLiteral("rowid: ") + fieldText(rowid),
                      });
}

bool TagsCompanion::operator==(const TagsCompanion& other) const {
    return toColumns() == other.toColumns();
}

size_t qHash(const TagsCompanion& c, size_t seed) {
    return FieldHash(seed).add(c.toColumns()).value();
}

} // namespace kestro

#include "data/database/rows/source_row.h"

#include "data/database/rows/row_hash.h"

namespace kestro {

Source Source::fromRow(const SqlRow& row, const QString& prefix) {
    const RowReader r(row, prefix);
    return Source{
        r.text(QStringLiteral("id")),
        r.text(QStringLiteral("name")),
        r.text(QStringLiteral("type")),
        r.optText(QStringLiteral("icon")),
        r.text(QStringLiteral("config")),
        r.boolean(QStringLiteral("is_online")),
        r.integer(QStringLiteral("sort_order")),
        r.optTimestamp(QStringLiteral("last_access")),
        r.timestamp(QStringLiteral("created_at")),
        r.timestamp(QStringLiteral("updated_at")),
    };
}

ColumnMap Source::toColumns() const {
    ColumnMap map;
    map.emplace_back(QStringLiteral("id"), sqlText(id));
    map.emplace_back(QStringLiteral("name"), sqlText(name));
    map.emplace_back(QStringLiteral("type"), sqlText(type));
    if (icon)
        map.emplace_back(QStringLiteral("icon"), sqlText(*icon));
    map.emplace_back(QStringLiteral("config"), sqlText(config));
    map.emplace_back(QStringLiteral("is_online"), sqlBool(isOnline));
    map.emplace_back(QStringLiteral("sort_order"), sqlInt(sortOrder));
    if (lastAccess)
        map.emplace_back(QStringLiteral("last_access"), sqlTimestamp(*lastAccess));
    map.emplace_back(QStringLiteral("created_at"), sqlTimestamp(createdAt));
    map.emplace_back(QStringLiteral("updated_at"), sqlTimestamp(updatedAt));
    return map;
}

nlohmann::ordered_json Source::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id.toStdString();
    j["name"] = name.toStdString();
    j["type"] = type.toStdString();
    j["icon"] = icon ? nlohmann::ordered_json(icon->toStdString()) : nullptr;
    j["config"] = config.toStdString();
    j["isOnline"] = isOnline;
    j["sortOrder"] = sortOrder;
    j["lastAccess"] =
        lastAccess ? nlohmann::ordered_json(timestampToJsonMillis(*lastAccess)) : nullptr;
    j["createdAt"] = timestampToJsonMillis(createdAt);
    j["updatedAt"] = timestampToJsonMillis(updatedAt);
    return j;
}

QString Source::toString() const {
    return recordText(QStringLiteral("Source"),
                      {
                          QStringLiteral("id: ") + fieldText(id),
                          QStringLiteral("name: ") + fieldText(name),
                          QStringLiteral("type: ") + fieldText(type),
                          QStringLiteral("icon: ") + fieldText(icon),
                          QStringLiteral("config: ") + fieldText(config),
                          QStringLiteral("isOnline: ") + fieldText(isOnline),
                          QStringLiteral("sortOrder: ") + fieldText(sortOrder),
                          QStringLiteral("lastAccess: ") + fieldText(lastAccess),
                          QStringLiteral("createdAt: ") + fieldText(createdAt),
                          QStringLiteral("updatedAt: ") + fieldText(updatedAt),
                      });
}

size_t qHash(const Source& s, size_t seed) {
    return FieldHash(seed)
        .add(s.id)
        .add(s.name)
        .add(s.type)
        .add(s.icon)
        .add(s.config)
        .add(s.isOnline)
        .add(s.sortOrder)
        .add(s.lastAccess)
        .add(s.createdAt)
        .add(s.updatedAt)
        .value();
}

SourcesCompanion SourcesCompanion::insert(QString id, QString name, QString type, QString config,
                                          Timestamp createdAt, Timestamp updatedAt,
                                          Slot<QString> icon, Slot<bool> isOnline,
                                          Slot<qint64> sortOrder, Slot<Timestamp> lastAccess,
                                          Slot<qint64> rowid) {
    SourcesCompanion c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.type = std::move(type);
    c.icon = std::move(icon);
    c.config = std::move(config);
    c.isOnline = std::move(isOnline);
    c.sortOrder = std::move(sortOrder);
    c.lastAccess = std::move(lastAccess);
    c.createdAt = std::move(createdAt);
    c.updatedAt = std::move(updatedAt);
    c.rowid = std::move(rowid);
    return c;
}

ColumnMap SourcesCompanion::toColumns() const {
    return ColumnMapBuilder()
        .text(QStringLiteral("id"), id)
        .text(QStringLiteral("name"), name)
        .text(QStringLiteral("type"), type)
        .text(QStringLiteral("icon"), icon)
        .text(QStringLiteral("config"), config)
        .boolean(QStringLiteral("is_online"), isOnline)
        .integer(QStringLiteral("sort_order"), sortOrder)
        .timestamp(QStringLiteral("last_access"), lastAccess)
        .timestamp(QStringLiteral("created_at"), createdAt)
        .timestamp(QStringLiteral("updated_at"), updatedAt)
        .integer(QStringLiteral("rowid"), rowid)
        .build();
}

QString SourcesCompanion::toString() const {
    return recordText(QStringLiteral("SourcesCompanion"),
                      {
                          QStringLiteral("id: ") + fieldText(id),
                          QStringLiteral("name: ") + fieldText(name),
                          QStringLiteral("type: ") + fieldText(type),
                          QStringLiteral("icon: ") + fieldText(icon),
                          QStringLiteral("config: ") + fieldText(config),
                          QStringLiteral("isOnline: ") + fieldText(isOnline),
                          QStringLiteral("sortOrder: ") + fieldText(sortOrder),
                          QStringLiteral("lastAccess: ") + fieldText(lastAccess),
                          QStringLiteral("createdAt: ") + fieldText(createdAt),
                          QStringLiteral("updatedAt: ") + fieldText(updatedAt),
                          QStringLiteral("rowid: ") + fieldText(rowid),
                      });
}

bool SourcesCompanion::operator==(const SourcesCompanion& other) const {
    return toColumns() == other.toColumns();
}

size_t qHash(const SourcesCompanion& c, size_t seed) {
    return FieldHash(seed).add(c.toColumns()).value();
}

} // namespace kestro

#include "data/database/rows/danmaku_server_row.h"

#include "data/database/rows/row_hash.h"

namespace kestro {

using json = nlohmann::ordered_json;

DanmakuServer DanmakuServer::fromRow(const SqlRow& row, const QString& prefix) {
    const RowReader r(row, prefix);
    DanmakuServer s;
    s.id = r.text(QStringLiteral("id"));
    s.name = r.text(QStringLiteral("name"));
    s.baseUrl = r.text(QStringLiteral("base_url"));
    s.isBuiltin = r.boolean(QStringLiteral("is_builtin"));
    s.isEnabled = r.boolean(QStringLiteral("is_enabled"));
    s.headerName = r.optText(QStringLiteral("header_name"));
    s.headerValue = r.optText(QStringLiteral("header_value"));
    s.sortOrder = r.integer(QStringLiteral("sort_order"));
    s.createdAt = r.timestamp(QStringLiteral("created_at"));
    s.updatedAt = r.timestamp(QStringLiteral("updated_at"));
    return s;
}

ColumnMap DanmakuServer::toColumns() const {
    ColumnMap m;
    m.emplace_back(QStringLiteral("id"), sqlText(id));
    m.emplace_back(QStringLiteral("name"), sqlText(name));
    m.emplace_back(QStringLiteral("base_url"), sqlText(baseUrl));
    m.emplace_back(QStringLiteral("is_builtin"), sqlBool(isBuiltin));
    m.emplace_back(QStringLiteral("is_enabled"), sqlBool(isEnabled));
    if (headerName)
        m.emplace_back(QStringLiteral("header_name"), sqlText(*headerName));
    if (headerValue)
        m.emplace_back(QStringLiteral("header_value"), sqlText(*headerValue));
    m.emplace_back(QStringLiteral("sort_order"), sqlInt(sortOrder));
    m.emplace_back(QStringLiteral("created_at"), sqlTimestamp(createdAt));
    m.emplace_back(QStringLiteral("updated_at"), sqlTimestamp(updatedAt));
    return m;
}

nlohmann::ordered_json DanmakuServer::toJson() const {
    json j;
    j["id"] = id.toStdString();
    j["name"] = name.toStdString();
    j["baseUrl"] = baseUrl.toStdString();
    j["isBuiltin"] = isBuiltin;
    j["isEnabled"] = isEnabled;
    j["headerName"] = jsonValue(headerName);
    j["headerValue"] = jsonValue(headerValue);
    j["sortOrder"] = sortOrder;
    j["createdAt"] = timestampToJsonMillis(createdAt);
    j["updatedAt"] = timestampToJsonMillis(updatedAt);
    return j;
}

QString DanmakuServer::toString() const {
    return recordText(QStringLiteral("DanmakuServer"),
                      {QStringLiteral("id: ") + fieldText(id),
                       QStringLiteral("name: ") + fieldText(name),
                       QStringLiteral("baseUrl: ") + fieldText(baseUrl),
                       QStringLiteral("isBuiltin: ") + fieldText(isBuiltin),
                       QStringLiteral("isEnabled: ") + fieldText(isEnabled),
                       QStringLiteral("headerName: ") + fieldText(headerName),
                       QStringLiteral("headerValue: ") + fieldText(headerValue),
                       QStringLiteral("sortOrder: ") + fieldText(sortOrder),
                       QStringLiteral("createdAt: ") + fieldText(createdAt),
                       QStringLiteral("updatedAt: ") + fieldText(updatedAt)});
}

DanmakuServer DanmakuServer::copyWith(const Changes& changes) const {
    DanmakuServer s = *this;
    if (changes.id)
        s.id = *changes.id;
    if (changes.name)
        s.name = *changes.name;
    if (changes.baseUrl)
        s.baseUrl = *changes.baseUrl;
    if (changes.isBuiltin)
        s.isBuiltin = *changes.isBuiltin;
    if (changes.isEnabled)
        s.isEnabled = *changes.isEnabled;
    if (changes.headerName.isPresent())
        s.headerName = changes.headerName.value();
    if (changes.headerValue.isPresent())
        s.headerValue = changes.headerValue.value();
    if (changes.sortOrder)
        s.sortOrder = *changes.sortOrder;
    if (changes.createdAt)
        s.createdAt = *changes.createdAt;
    if (changes.updatedAt)
        s.updatedAt = *changes.updatedAt;
    return s;
}

size_t qHash(const DanmakuServer& s, size_t seed) {
    return FieldHash(seed)
        .add(s.id)
        .add(s.name)
        .add(s.baseUrl)
        .add(s.isBuiltin)
        .add(s.isEnabled)
        .add(s.headerName)
        .add(s.headerValue)
        .add(s.sortOrder)
        .add(s.createdAt)
        .add(s.updatedAt)
        .value();
}

DanmakuServersCompanion
DanmakuServersCompanion::insert(QString id, QString name, QString baseUrl, Timestamp createdAt,
                                Timestamp updatedAt, Slot<bool> isBuiltin, Slot<bool> isEnabled,
                                Slot<QString> headerName, Slot<QString> headerValue,
                                Slot<qint64> sortOrder, Slot<qint64> rowid) {
    DanmakuServersCompanion c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.baseUrl = std::move(baseUrl);
    c.isBuiltin = std::move(isBuiltin);
    c.isEnabled = std::move(isEnabled);
    c.headerName = std::move(headerName);
    c.headerValue = std::move(headerValue);
    c.sortOrder = std::move(sortOrder);
    c.createdAt = createdAt;
    c.updatedAt = updatedAt;
    c.rowid = std::move(rowid);
    return c;
}

ColumnMap DanmakuServersCompanion::toColumns() const {
    return ColumnMapBuilder()
        .text(QStringLiteral("id"), id)
        .text(QStringLiteral("name"), name)
        .text(QStringLiteral("base_url"), baseUrl)
        .boolean(QStringLiteral("is_builtin"), isBuiltin)
        .boolean(QStringLiteral("is_enabled"), isEnabled)
        .text(QStringLiteral("header_name"), headerName)
        .text(QStringLiteral("header_value"), headerValue)
        .integer(QStringLiteral("sort_order"), sortOrder)
        .timestamp(QStringLiteral("created_at"), createdAt)
        .timestamp(QStringLiteral("updated_at"), updatedAt)
        .integer(QStringLiteral("rowid"), rowid)
        .build();
}

QString DanmakuServersCompanion::toString() const {
    return recordText(QStringLiteral("DanmakuServersCompanion"),
                      {QStringLiteral("id: ") + fieldText(id),
                       QStringLiteral("name: ") + fieldText(name),
                       QStringLiteral("baseUrl: ") + fieldText(baseUrl),
                       QStringLiteral("isBuiltin: ") + fieldText(isBuiltin),
                       QStringLiteral("isEnabled: ") + fieldText(isEnabled),
                       QStringLiteral("headerName: ") + fieldText(headerName),
                       QStringLiteral("headerValue: ") + fieldText(headerValue),
                       QStringLiteral("sortOrder: ") + fieldText(sortOrder),
                       QStringLiteral("createdAt: ") + fieldText(createdAt),
                       QStringLiteral("updatedAt: ") + fieldText(updatedAt),
                       QStringLiteral("rowid: ") + fieldText(rowid)});
}

bool DanmakuServersCompanion::operator==(const DanmakuServersCompanion& other) const {
    return toColumns() == other.toColumns();
}

size_t qHash(const DanmakuServersCompanion& c, size_t seed) {
    return FieldHash(seed).add(c.toColumns()).value();
}

} // namespace kestro

#include "data/database/rows/app_meta_row.h"

#include "data/database/rows/row_hash.h"

namespace kestro {

AppMetaRow AppMetaRow::fromRow(const SqlRow& row, const QString& prefix) {
    const RowReader r(row, prefix);
    AppMetaRow m;
    m.key = r.text(QStringLiteral("key"));
    m.value = r.text(QStringLiteral("value"));
    return m;
}

ColumnMap AppMetaRow::toColumns() const {
    ColumnMap m;
    m.emplace_back(QStringLiteral("key"), sqlText(key));
    m.emplace_back(QStringLiteral("value"), sqlText(value));
    return m;
}

nlohmann::ordered_json AppMetaRow::toJson() const {
    nlohmann::ordered_json j;
    j["key"] = key.toStdString();
    j["value"] = value.toStdString();
    return j;
}

QString AppMetaRow::toString() const {
    return recordText(QStringLiteral("AppMetaRow"), {QStringLiteral("key: ") + fieldText(key),
                                                     QStringLiteral("value: ") + fieldText(value)});
}

size_t qHash(const AppMetaRow& r, size_t seed) {
    return FieldHash(seed).add(r.key).add(r.value).value();
}

AppMetaCompanion AppMetaCompanion::insert(QString key, QString value, Slot<qint64> rowid) {
    AppMetaCompanion c;
    c.key = std::move(key);
    c.value = std::move(value);
    c.rowid = std::move(rowid);
    return c;
}

ColumnMap AppMetaCompanion::toColumns() const {
    return ColumnMapBuilder()
        .text(QStringLiteral("key"), key)
        .text(QStringLiteral("value"), value)
        .integer(QStringLiteral("rowid"), rowid)
        .build();
}

QString AppMetaCompanion::toString() const {
    return recordText(QStringLiteral("AppMetaCompanion"),
                      {QStringLiteral("key: ") + fieldText(key),
                       QStringLiteral("value: ") + fieldText(value),
                       QStringLiteral("rowid: ") + fieldText(rowid)});
}

bool AppMetaCompanion::operator==(const AppMetaCompanion& other) const {
    return toColumns() == other.toColumns();
}

size_t qHash(const AppMetaCompanion& c, size_t seed) {
    return FieldHash(seed).add(c.toColumns()).value();
}

} // namespace kestro

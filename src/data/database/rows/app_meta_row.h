#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include "data/database/record_fields.h"
#include "data/database/row_reader.h"
#include "data/database/slot.h"
#include "data/database/sql_value.h"
#include "data/database/table_info.h"

namespace kestro {

// One row of "app_meta": an internal marker or counter.
struct AppMetaRow {
    QString key;
    QString value;

    static const TableInfo& table() { return appMetaTable(); }
    static AppMetaRow fromRow(const SqlRow& row, const QString& prefix = {});
    ColumnMap toColumns() const;
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const AppMetaRow&) const = default;
};
size_t qHash(const AppMetaRow& r, size_t seed = 0);

// The change set of "app_meta".
struct AppMetaCompanion {
    Slot<QString> key;
    Slot<QString> value;
    Slot<qint64> rowid;

    static const TableInfo& table() { return appMetaTable(); }
    static AppMetaCompanion insert(QString key, QString value, Slot<qint64> rowid = {});
    ColumnMap toColumns() const;
    QString toString() const;
    bool operator==(const AppMetaCompanion& other) const;
};
size_t qHash(const AppMetaCompanion& c, size_t seed = 0);

// The fields of "app_meta" in schema order: column, field name, row member, change-set slot.
inline constexpr auto kAppMetaFields = recordFields<AppMetaRow, AppMetaCompanion>(
    "AppMetaRow", "AppMetaCompanion",
    field(u"key", "key", &AppMetaRow::key, &AppMetaCompanion::key),
    field(u"value", "value", &AppMetaRow::value, &AppMetaCompanion::value));

} // namespace kestro

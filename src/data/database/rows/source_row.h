/*
 * Holds the read form and the write form of "sources", joined column by column through
 * kSourceFields. Reading fills a SourceRow with a value for each listed column, while a write can
 * name just a few slots of a SourcesCompanion and leave the others absent. Both structs use the
 * same member names, and a list entry has to point at the matching pair, or a value would land in
 * the wrong column.
 */
#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/database/record_fields.h"
#include "data/database/row_reader.h"
#include "data/database/slot.h"
#include "data/database/sql_value.h"
#include "data/database/table_info.h"
#include "toolkit/timestamp.h"

namespace kestro {

// One row of "sources".
struct SourceRow {
    QString id;
    QString name;
    QString type;
    // Nullable, as is lastAccess below; the plain members have no way to express NULL.
    std::optional<QString> icon;
    QString config;
    // False is the value of a default-built row; an insert without isOnline leaves the column to
    // the database instead.
    bool isOnline = false;
    qint64 sortOrder = 0;
    std::optional<Timestamp> lastAccess;
    Timestamp createdAt;
    Timestamp updatedAt;

    static const TableInfo& table() { return sourcesTable(); }
    static SourceRow fromRow(const SqlRow& row, const QString& prefix = {});
    ColumnMap toColumns() const;
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const SourceRow&) const = default;
};
// Members that operator== compares as equal must lead to equal hashes, or hashed containers lose
// entries.
size_t qHash(const SourceRow& s, size_t seed = 0);

// The change set of "sources".
struct SourcesCompanion {
    Slot<QString> id;
    Slot<QString> name;
    Slot<QString> type;
    Slot<QString> icon;
    Slot<QString> config;
    Slot<bool> isOnline;
    Slot<qint64> sortOrder;
    Slot<Timestamp> lastAccess;
    Slot<Timestamp> createdAt;
    Slot<Timestamp> updatedAt;
    // Exists for writes alone: neither SourceRow nor kSourceFields has a row id.
    Slot<qint64> rowid;

    static const TableInfo& table() { return sourcesTable(); }
    // The first four parameters are all QString, so a swapped pair compiles and stores, say, the
    // config text as the type.
    static SourcesCompanion insert(QString id, QString name, QString type, QString config,
                                   Timestamp createdAt, Timestamp updatedAt,
                                   Slot<QString> icon = {}, Slot<bool> isOnline = {},
                                   Slot<qint64> sortOrder = {}, Slot<Timestamp> lastAccess = {},
                                   Slot<qint64> rowid = {});
    ColumnMap toColumns() const;
    QString toString() const;
    bool operator==(const SourcesCompanion& other) const;
};
size_t qHash(const SourcesCompanion& c, size_t seed = 0);

// The fields of "sources" in schema order: column, field name, row member, change-set slot.
inline constexpr auto kSourceFields = recordFields<SourceRow, SourcesCompanion>(
    "Source", "SourcesCompanion", field(u"id", "id", &SourceRow::id, &SourcesCompanion::id),
    field(u"name", "name", &SourceRow::name, &SourcesCompanion::name),
    field(u"type", "type", &SourceRow::type, &SourcesCompanion::type),
    field(u"icon", "icon", &SourceRow::icon, &SourcesCompanion::icon),
    field(u"config", "config", &SourceRow::config, &SourcesCompanion::config),
    field(u"is_online", "isOnline", &SourceRow::isOnline, &SourcesCompanion::isOnline),
    field(u"sort_order", "sortOrder", &SourceRow::sortOrder, &SourcesCompanion::sortOrder),
    field(u"last_access", "lastAccess", &SourceRow::lastAccess, &SourcesCompanion::lastAccess),
    field(u"created_at", "createdAt", &SourceRow::createdAt, &SourcesCompanion::createdAt),
    field(u"updated_at", "updatedAt", &SourceRow::updatedAt, &SourcesCompanion::updatedAt));

} // namespace kestro

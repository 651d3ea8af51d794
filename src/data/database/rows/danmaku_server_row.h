/*
 * Models a configured comment server as a complete row, a set of replacements for copying that
 * row, and a change set for writes. Editing usually starts from a row: copyWith applies the
 * replacements and returns a new row, leaving the original untouched. The change set is separate
 * from this path and is what insert fills for a new server. The field list at the end links each
 * column to its row member and its slot, and must follow changes to either.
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

// One row of "danmaku_servers".
struct DanmakuServerRow {
    QString id;
    QString name;
    QString baseUrl;
    // Without initialisers the flags and sortOrder would be indeterminate in a default-constructed
    // row, and reading them would be undefined behaviour.
    bool isBuiltin = false;
    bool isEnabled = false;
    // Name and value are independent optionals: nothing in the type stops a row from having one
    // without the other.
    std::optional<QString> headerName;
    std::optional<QString> headerValue;
    qint64 sortOrder = 0;
    Timestamp createdAt;
    Timestamp updatedAt;

    // Fields that copyWith replaces: a field left unset keeps its value. The two
    // header fields are slots, so that a present null clears them.
    struct Changes {
        // Designated initialisers must follow the declaration order, so reordering these members
        // can break callers. For example, {.name = n, .sortOrder = 0} compiles, while the same two
        // the other way round do not.
        std::optional<QString> id;
        std::optional<QString> name;
        std::optional<QString> baseUrl;
        std::optional<bool> isBuiltin;
        std::optional<bool> isEnabled;
        Slot<QString> headerName;
        Slot<QString> headerValue;
        // Zero is a real replacement here: an optional holding 0 sets the order to 0, while an
        // unset one keeps, say, 5.
        std::optional<qint64> sortOrder;
        std::optional<Timestamp> createdAt;
        std::optional<Timestamp> updatedAt;
    };

    static const TableInfo& table() { return danmakuServersTable(); }
    static DanmakuServerRow fromRow(const SqlRow& row, const QString& prefix = {});
    ColumnMap toColumns() const;
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    // e.g. `server.copyWith({.headerValue = Slot<QString>::null()})`
    DanmakuServerRow copyWith(const Changes& changes) const;
    // Compares all ten members, both timestamps included, so two rows that differ only in
    // updatedAt are unequal.
    bool operator==(const DanmakuServerRow&) const = default;
};
size_t qHash(const DanmakuServerRow& s, size_t seed = 0);

// The change set of "danmaku_servers".
struct DanmakuServersCompanion {
    Slot<QString> id;
    Slot<QString> name;
    Slot<QString> baseUrl;
    Slot<bool> isBuiltin;
    Slot<bool> isEnabled;
    Slot<QString> headerName;
    Slot<QString> headerValue;
    Slot<qint64> sortOrder;
    Slot<Timestamp> createdAt;
    Slot<Timestamp> updatedAt;
    // Belongs to writes alone: the row does not carry it, and the field list does not map it.
    Slot<qint64> rowid;

    static const TableInfo& table() { return danmakuServersTable(); }
    // The five required values come first. Each slot that follows defaults to absent, which
    // differs from passing a null slot. createdAt and updatedAt are adjacent and share a type, so
    // their order at the call needs care.
    static DanmakuServersCompanion
    insert(QString id, QString name, QString baseUrl, Timestamp createdAt, Timestamp updatedAt,
           Slot<bool> isBuiltin = {}, Slot<bool> isEnabled = {}, Slot<QString> headerName = {},
           Slot<QString> headerValue = {}, Slot<qint64> sortOrder = {}, Slot<qint64> rowid = {});
    ColumnMap toColumns() const;
    QString toString() const;
    // Written out and not defaulted because equality goes through the column maps of the two
    // change sets, and the hash below follows the same rule.
    bool operator==(const DanmakuServersCompanion& other) const;
};
size_t qHash(const DanmakuServersCompanion& c, size_t seed = 0);

// The fields of "danmaku_servers" in schema order: column, field name, row member, change-set slot.
inline constexpr auto kDanmakuServerFields =
    recordFields<DanmakuServerRow, DanmakuServersCompanion>(
        "DanmakuServer", "DanmakuServersCompanion",
        field(u"id", "id", &DanmakuServerRow::id, &DanmakuServersCompanion::id),
        field(u"name", "name", &DanmakuServerRow::name, &DanmakuServersCompanion::name),
        field(u"base_url", "baseUrl", &DanmakuServerRow::baseUrl,
              &DanmakuServersCompanion::baseUrl),
        field(u"is_builtin", "isBuiltin", &DanmakuServerRow::isBuiltin,
              &DanmakuServersCompanion::isBuiltin),
        field(u"is_enabled", "isEnabled", &DanmakuServerRow::isEnabled,
              &DanmakuServersCompanion::isEnabled),
        field(u"header_name", "headerName", &DanmakuServerRow::headerName,
              &DanmakuServersCompanion::headerName),
        field(u"header_value", "headerValue", &DanmakuServerRow::headerValue,
              &DanmakuServersCompanion::headerValue),
        field(u"sort_order", "sortOrder", &DanmakuServerRow::sortOrder,
              &DanmakuServersCompanion::sortOrder),
        field(u"created_at", "createdAt", &DanmakuServerRow::createdAt,
              &DanmakuServersCompanion::createdAt),
        field(u"updated_at", "updatedAt", &DanmakuServerRow::updatedAt,
              &DanmakuServersCompanion::updatedAt));

} // namespace kestro

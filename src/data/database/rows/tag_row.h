/*
 * Models "tags" as a TagRow for whole records and a TagsCompanion for partial writes, with
 * kTagFields mapping each column to a member of both. Values travel from a result row into TagRow,
 * and from either type through toColumns into the ColumnMap that a write takes. The list keeps
 * schema order, so a new column goes at the same place there as in the table.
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

// One row of "tags".
struct TagRow {
    QString id;
    QString name;
    // Not optional, although insert may omit it: a row cannot express NULL here, so an omitted
    // color has to come from the column's default.
    QString color;
    // The one nullable column of this row; std::nullopt is distinct from a stored 0.
    std::optional<qint64> iconCodePoint;
    qint64 sortOrder = 0;
    // A stored number that nothing here derives from the tag's uses.
    qint64 usageCount = 0;
    Timestamp createdAt;
    Timestamp updatedAt;

    static const TableInfo& table() { return tagsTable(); }
    static TagRow fromRow(const SqlRow& row, const QString& prefix = {});
    ColumnMap toColumns() const;
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const TagRow&) const = default;
};
size_t qHash(const TagRow& t, size_t seed = 0);

// A write to "tags": only present slots are written.
struct TagsCompanion {
    Slot<QString> id;
    Slot<QString> name;
    Slot<QString> color;
    // Slot::null() removes a stored icon in an update, while an absent slot keeps it.
    Slot<qint64> iconCodePoint;
    Slot<qint64> sortOrder;
    Slot<qint64> usageCount;
    Slot<Timestamp> createdAt;
    Slot<Timestamp> updatedAt;
    Slot<qint64> rowid;

    static const TableInfo& table() { return tagsTable(); }
    // Id, name and both timestamps are mandatory because they have no default argument; the rest
    // start out absent.
    static TagsCompanion insert(QString id, QString name, Timestamp createdAt, Timestamp updatedAt,
                                Slot<QString> color = {}, Slot<qint64> iconCodePoint = {},
                                Slot<qint64> sortOrder = {}, Slot<qint64> usageCount = {},
                                Slot<qint64> rowid = {});
    ColumnMap toColumns() const;
    QString toString() const;
    bool operator==(const TagsCompanion& other) const;
};
size_t qHash(const TagsCompanion& c, size_t seed = 0);

// The fields of "tags" in schema order: column, field name, row member, change-set slot.
inline constexpr auto kTagFields = recordFields<TagRow, TagsCompanion>(
    "Tag", "TagsCompanion", field(u"id", "id", &TagRow::id, &TagsCompanion::id),
    field(u"name", "name", &TagRow::name, &TagsCompanion::name),
    field(u"color", "color", &TagRow::color, &TagsCompanion::color),
    field(u"icon_code_point", "iconCodePoint", &TagRow::iconCodePoint,
          &TagsCompanion::iconCodePoint),
    field(u"sort_order", "sortOrder", &TagRow::sortOrder, &TagsCompanion::sortOrder),
    field(u"usage_count", "usageCount", &TagRow::usageCount, &TagsCompanion::usageCount),
    field(u"created_at", "createdAt", &TagRow::createdAt, &TagsCompanion::createdAt),
    field(u"updated_at", "updatedAt", &TagRow::updatedAt, &TagsCompanion::updatedAt));

} // namespace kestro

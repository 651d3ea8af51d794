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
struct Tag {
    QString id;
    QString name;
    QString color;
    std::optional<qint64> iconCodePoint;
    qint64 sortOrder = 0;
    qint64 usageCount = 0;
    Timestamp createdAt;
    Timestamp updatedAt;

    static const TableInfo& table() { return tagsTable(); }
    static Tag fromRow(const SqlRow& row, const QString& prefix = {});
    ColumnMap toColumns() const;
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const Tag&) const = default;
};
size_t qHash(const Tag& t, size_t seed = 0);

// A write to "tags": only present slots are written.
struct TagsCompanion {
    Slot<QString> id;
    Slot<QString> name;
    Slot<QString> color;
    Slot<qint64> iconCodePoint;
    Slot<qint64> sortOrder;
    Slot<qint64> usageCount;
    Slot<Timestamp> createdAt;
    Slot<Timestamp> updatedAt;
    Slot<qint64> rowid;

    static const TableInfo& table() { return tagsTable(); }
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
inline constexpr auto kTagFields = recordFields<Tag, TagsCompanion>(
    "Tag", "TagsCompanion", field(u"id", "id", &Tag::id, &TagsCompanion::id),
    field(u"name", "name", &Tag::name, &TagsCompanion::name),
    field(u"color", "color", &Tag::color, &TagsCompanion::color),
    field(u"icon_code_point", "iconCodePoint", &Tag::iconCodePoint, &TagsCompanion::iconCodePoint),
    field(u"sort_order", "sortOrder", &Tag::sortOrder, &TagsCompanion::sortOrder),
    field(u"usage_count", "usageCount", &Tag::usageCount, &TagsCompanion::usageCount),
    field(u"created_at", "createdAt", &Tag::createdAt, &TagsCompanion::createdAt),
    field(u"updated_at", "updatedAt", &Tag::updatedAt, &TagsCompanion::updatedAt));

} // namespace kestro

#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include "data/database/record_fields.h"
#include "data/database/row_reader.h"
#include "data/database/slot.h"
#include "data/database/sql_value.h"
#include "data/database/table_info.h"
#include "toolkit/timestamp.h"

namespace kestro {

// One row of "media_tags": one tag attached to one media reference.
struct MediaTagRow {
    qint64 id = 0;
    QString mediaRefId;
    QString tagId;
    Timestamp addedAt;

    static const TableInfo& table() { return mediaTagsTable(); }
    static MediaTagRow fromRow(const SqlRow& row, const QString& prefix = {});
    ColumnMap toColumns() const;
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const MediaTagRow&) const = default;
};
size_t qHash(const MediaTagRow& t, size_t seed = 0);

// A write to "media_tags". `id` is the auto-increment key and the row id itself, so there is
// no separate rowid slot; inserts leave it to the database.
struct MediaTagsCompanion {
    Slot<qint64> id;
    Slot<QString> mediaRefId;
    Slot<QString> tagId;
    Slot<Timestamp> addedAt;

    static const TableInfo& table() { return mediaTagsTable(); }
    static MediaTagsCompanion insert(QString mediaRefId, QString tagId, Timestamp addedAt,
                                     Slot<qint64> id = {});
    ColumnMap toColumns() const;
    QString toString() const;
    bool operator==(const MediaTagsCompanion& other) const;
};
size_t qHash(const MediaTagsCompanion& c, size_t seed = 0);

// The fields of "media_tags" in schema order: column, field name, row member, change-set slot.
inline constexpr auto kMediaTagFields = recordFields<MediaTagRow, MediaTagsCompanion>(
    "MediaTag", "MediaTagsCompanion", field(u"id", "id", &MediaTagRow::id, &MediaTagsCompanion::id),
    field(u"media_ref_id", "mediaRefId", &MediaTagRow::mediaRefId, &MediaTagsCompanion::mediaRefId),
    field(u"tag_id", "tagId", &MediaTagRow::tagId, &MediaTagsCompanion::tagId),
    field(u"added_at", "addedAt", &MediaTagRow::addedAt, &MediaTagsCompanion::addedAt));

} // namespace kestro

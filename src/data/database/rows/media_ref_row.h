/*
 * Holds what is known about one media item: where it comes from, its title, images, length and
 * type. The row is the complete form, and the change set is the partial form in which each column
 * can be left out of a write. New items go through insert, after which copyWith can replace or
 * withdraw the image slots before the write. The field list at the end maps each column to both
 * forms and has to be kept in step with them.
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

// One row of "media_refs".
struct MediaRefRow {
    QString id;
    QString sourceId;
    QString sourcePath;
    QString title;
    std::optional<QString> thumbnail;
    std::optional<QString> heroThumbnail;
    // Unset means that no duration is stored, which is not the same as a duration of 0.
    std::optional<qint64> durationMs;
    // Applies only to rows built in code without a type; it has no effect on the change set, whose
    // mediaType slot starts out absent.
    QString mediaType = QStringLiteral("video");
    // Held as text and not parsed here, so equality is textual: two JSON strings that differ only
    // in spacing would count as different.
    std::optional<QString> metadata;
    Timestamp addedAt;

    static const TableInfo& table() { return mediaRefsTable(); }
    static MediaRefRow fromRow(const SqlRow& row, const QString& prefix = {});
    ColumnMap toColumns() const;
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const MediaRefRow&) const = default;
};
size_t qHash(const MediaRefRow& m, size_t seed = 0);

// The change set of "media_refs".
struct MediaRefsCompanion {
    Slot<QString> id;
    Slot<QString> sourceId;
    Slot<QString> sourcePath;
    Slot<QString> title;
    Slot<QString> thumbnail;
    Slot<QString> heroThumbnail;
    Slot<qint64> durationMs;
    Slot<QString> mediaType;
    Slot<QString> metadata;
    Slot<Timestamp> addedAt;
    Slot<qint64> rowid;

    static const TableInfo& table() { return mediaRefsTable(); }
    // The strings and addedAt are required, and the rest default to absent slots. addedAt comes
    // before the images here, though it is the last column of the schema.
    static MediaRefsCompanion insert(QString id, QString sourceId, QString sourcePath,
                                     QString title, Timestamp addedAt, Slot<QString> thumbnail = {},
                                     Slot<QString> heroThumbnail = {}, Slot<qint64> durationMs = {},
                                     Slot<QString> mediaType = {}, Slot<QString> metadata = {},
                                     Slot<qint64> rowid = {});
    // A copy whose image slots are replaced where given (a given absent slot makes it absent).
    MediaRefsCompanion copyWith(std::optional<Slot<QString>> thumbnail = std::nullopt,
                                std::optional<Slot<QString>> heroThumbnail = std::nullopt) const;
    ColumnMap toColumns() const;
    QString toString() const;
    bool operator==(const MediaRefsCompanion& other) const;
};
size_t qHash(const MediaRefsCompanion& c, size_t seed = 0);

// The fields of "media_refs" in schema order: column, field name, row member, change-set slot.
inline constexpr auto kMediaRefFields = recordFields<MediaRefRow, MediaRefsCompanion>(
    "MediaRef", "MediaRefsCompanion", field(u"id", "id", &MediaRefRow::id, &MediaRefsCompanion::id),
    field(u"source_id", "sourceId", &MediaRefRow::sourceId, &MediaRefsCompanion::sourceId),
    field(u"source_path", "sourcePath", &MediaRefRow::sourcePath, &MediaRefsCompanion::sourcePath),
    field(u"title", "title", &MediaRefRow::title, &MediaRefsCompanion::title),
    field(u"thumbnail", "thumbnail", &MediaRefRow::thumbnail, &MediaRefsCompanion::thumbnail),
    field(u"hero_thumbnail", "heroThumbnail", &MediaRefRow::heroThumbnail,
          &MediaRefsCompanion::heroThumbnail),
    field(u"duration_ms", "durationMs", &MediaRefRow::durationMs, &MediaRefsCompanion::durationMs),
    field(u"media_type", "mediaType", &MediaRefRow::mediaType, &MediaRefsCompanion::mediaType),
    field(u"metadata", "metadata", &MediaRefRow::metadata, &MediaRefsCompanion::metadata),
    field(u"added_at", "addedAt", &MediaRefRow::addedAt, &MediaRefsCompanion::addedAt));

} // namespace kestro

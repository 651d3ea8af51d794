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

// One row of "playlist_items".
struct PlaylistItemRow {
    qint64 id = 0;
    QString playlistId;
    QString mediaRefId;
    qint64 position = 0;
    Timestamp addedAt;

    static const TableInfo& table() { return playlistItemsTable(); }
    static PlaylistItemRow fromRow(const SqlRow& row, const QString& prefix = {});
    ColumnMap toColumns() const;
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const PlaylistItemRow&) const = default;
};
size_t qHash(const PlaylistItemRow& item, size_t seed = 0);

// A write to "playlist_items". `id` is the auto-increment key and the row id itself, so
// there is no separate rowid slot; inserts leave it to the database.
struct PlaylistItemsCompanion {
    Slot<qint64> id;
    Slot<QString> playlistId;
    Slot<QString> mediaRefId;
    Slot<qint64> position;
    Slot<Timestamp> addedAt;

    static const TableInfo& table() { return playlistItemsTable(); }
    static PlaylistItemsCompanion insert(QString playlistId, QString mediaRefId, qint64 position,
                                         Timestamp addedAt, Slot<qint64> id = {});
    ColumnMap toColumns() const;
    QString toString() const;
    bool operator==(const PlaylistItemsCompanion& other) const;
};
size_t qHash(const PlaylistItemsCompanion& c, size_t seed = 0);

// The fields of "playlist_items" in schema order: column, field name, row member, change-set slot.
inline constexpr auto kPlaylistItemFields = recordFields<PlaylistItemRow, PlaylistItemsCompanion>(
    "PlaylistItem", "PlaylistItemsCompanion",
    field(u"id", "id", &PlaylistItemRow::id, &PlaylistItemsCompanion::id),
    field(u"playlist_id", "playlistId", &PlaylistItemRow::playlistId,
          &PlaylistItemsCompanion::playlistId),
    field(u"media_ref_id", "mediaRefId", &PlaylistItemRow::mediaRefId,
          &PlaylistItemsCompanion::mediaRefId),
    field(u"position", "position", &PlaylistItemRow::position, &PlaylistItemsCompanion::position),
    field(u"added_at", "addedAt", &PlaylistItemRow::addedAt, &PlaylistItemsCompanion::addedAt));

} // namespace kestro

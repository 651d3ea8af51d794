/*
 * Describes "playlists" twice, as a complete row for reading and as a companion of slots for
 * writing, with kPlaylistFields joining each column to its member in both. The two differ in what
 * a missing value means: std::nullopt in a row is SQL NULL, while an absent slot says nothing
 * about the column. Keep the structs, the list and the arguments of insert in step when a column
 * changes.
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

// One row of "playlists".
struct PlaylistRow {
    QString id;
    QString name;
    std::optional<QString> cover;
    bool isDefault = false;
    // Comes from its own item_count column; nothing here recounts "playlist_items", so whoever
    // changes the items has to write it.
    qint64 itemCount = 0;
    qint64 sortOrder = 0;
    Timestamp createdAt;
    Timestamp updatedAt;

    static const TableInfo& table() { return playlistsTable(); }
    static PlaylistRow fromRow(const SqlRow& row, const QString& prefix = {});
    ColumnMap toColumns() const;
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    // Compares all members, so two reads of one playlist differ once its updatedAt has moved.
    bool operator==(const PlaylistRow&) const = default;
};
size_t qHash(const PlaylistRow& p, size_t seed = 0);

// A write to "playlists": only present slots are written.
struct PlaylistsCompanion {
    Slot<QString> id;
    Slot<QString> name;
    // Absent keeps the stored cover in an update, null clears it and a value replaces it.
    Slot<QString> cover;
    Slot<bool> isDefault;
    Slot<qint64> itemCount;
    Slot<qint64> sortOrder;
    Slot<Timestamp> createdAt;
    Slot<Timestamp> updatedAt;
    // The id is text here, so the integer row id needs a slot of its own, unlike in
    // PlaylistItemsCompanion.
    Slot<qint64> rowid;

    static const TableInfo& table() { return playlistsTable(); }
    // The two timestamps are adjacent and of one type, so swapping them still compiles.
    static PlaylistsCompanion insert(QString id, QString name, Timestamp createdAt,
                                     Timestamp updatedAt, Slot<QString> cover = {},
                                     Slot<bool> isDefault = {}, Slot<qint64> itemCount = {},
                                     Slot<qint64> sortOrder = {}, Slot<qint64> rowid = {});
    ColumnMap toColumns() const;
    QString toString() const;
    bool operator==(const PlaylistsCompanion& other) const;
};
size_t qHash(const PlaylistsCompanion& c, size_t seed = 0);

// The fields of "playlists" in schema order: column, field name, row member, change-set slot.
inline constexpr auto kPlaylistFields = recordFields<PlaylistRow, PlaylistsCompanion>(
    "Playlist", "PlaylistsCompanion", field(u"id", "id", &PlaylistRow::id, &PlaylistsCompanion::id),
    field(u"name", "name", &PlaylistRow::name, &PlaylistsCompanion::name),
    field(u"cover", "cover", &PlaylistRow::cover, &PlaylistsCompanion::cover),
    field(u"is_default", "isDefault", &PlaylistRow::isDefault, &PlaylistsCompanion::isDefault),
    field(u"item_count", "itemCount", &PlaylistRow::itemCount, &PlaylistsCompanion::itemCount),
    field(u"sort_order", "sortOrder", &PlaylistRow::sortOrder, &PlaylistsCompanion::sortOrder),
    field(u"created_at", "createdAt", &PlaylistRow::createdAt, &PlaylistsCompanion::createdAt),
    field(u"updated_at", "updatedAt", &PlaylistRow::updatedAt, &PlaylistsCompanion::updatedAt));

} // namespace kestro

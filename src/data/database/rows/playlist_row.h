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
struct Playlist {
    QString id;
    QString name;
    std::optional<QString> cover;
    bool isDefault = false;
    qint64 itemCount = 0;
    qint64 sortOrder = 0;
    Timestamp createdAt;
    Timestamp updatedAt;

    static const TableInfo& table() { return playlistsTable(); }
    static Playlist fromRow(const SqlRow& row, const QString& prefix = {});
    ColumnMap toColumns() const;
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const Playlist&) const = default;
};
size_t qHash(const Playlist& p, size_t seed = 0);

// A write to "playlists": only present slots are written.
struct PlaylistsCompanion {
    Slot<QString> id;
    Slot<QString> name;
    Slot<QString> cover;
    Slot<bool> isDefault;
    Slot<qint64> itemCount;
    Slot<qint64> sortOrder;
    Slot<Timestamp> createdAt;
    Slot<Timestamp> updatedAt;
    Slot<qint64> rowid;

    static const TableInfo& table() { return playlistsTable(); }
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
inline constexpr auto kPlaylistFields = recordFields<Playlist, PlaylistsCompanion>(
    "Playlist", "PlaylistsCompanion", field(u"id", "id", &Playlist::id, &PlaylistsCompanion::id),
    field(u"name", "name", &Playlist::name, &PlaylistsCompanion::name),
    field(u"cover", "cover", &Playlist::cover, &PlaylistsCompanion::cover),
    field(u"is_default", "isDefault", &Playlist::isDefault, &PlaylistsCompanion::isDefault),
    field(u"item_count", "itemCount", &Playlist::itemCount, &PlaylistsCompanion::itemCount),
    field(u"sort_order", "sortOrder", &Playlist::sortOrder, &PlaylistsCompanion::sortOrder),
    field(u"created_at", "createdAt", &Playlist::createdAt, &PlaylistsCompanion::createdAt),
    field(u"updated_at", "updatedAt", &Playlist::updatedAt, &PlaylistsCompanion::updatedAt));

} // namespace kestro

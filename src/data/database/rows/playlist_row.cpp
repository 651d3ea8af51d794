/*
 * Builds the insert change set for "playlists" and has the macro generate the record methods from
 * kPlaylistFields.
 */
#include "data/database/rows/playlist_row.h"

namespace kestro {

KESTRO_DEFINE_RECORD_FORMS(PlaylistRow, PlaylistsCompanion, kPlaylistFields)

PlaylistsCompanion PlaylistsCompanion::insert(QString id, QString name, Timestamp createdAt,
                                              Timestamp updatedAt, Slot<QString> cover,
                                              Slot<bool> isDefault, Slot<qint64> itemCount,
                                              Slot<qint64> sortOrder, Slot<qint64> rowid) {
    // Default slots stay absent, so a playlist built from just id, name and the two timestamps
    // writes four columns.
    PlaylistsCompanion c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.cover = std::move(cover);
    c.isDefault = std::move(isDefault);
    c.itemCount = std::move(itemCount);
    c.sortOrder = std::move(sortOrder);
    c.createdAt = std::move(createdAt);
    c.updatedAt = std::move(updatedAt);
    c.rowid = std::move(rowid);
    return c;
}

} // namespace kestro

/*
 * Builds the insert change set for "playlist_items" and has the macro generate the record methods
 * of its two types.
 */
#include "data/database/rows/playlist_item_row.h"

namespace kestro {

KESTRO_DEFINE_RECORD_FORMS(PlaylistItemRow, PlaylistItemsCompanion, kPlaylistItemFields)

PlaylistItemsCompanion PlaylistItemsCompanion::insert(QString playlistId, QString mediaRefId,
                                                      qint64 position, Timestamp addedAt,
                                                      Slot<qint64> id) {
    PlaylistItemsCompanion c;
    // A caller that passes an id, such as 7, has that key written.
    c.id = std::move(id);
    c.playlistId = std::move(playlistId);
    c.mediaRefId = std::move(mediaRefId);
    c.position = position;
    c.addedAt = std::move(addedAt);
    return c;
}

} // namespace kestro

/*
 * Builds change sets for new tag links; the other record functions come from the macro.
 */
#include "data/database/rows/media_tag_row.h"

namespace kestro {

KESTRO_DEFINE_RECORD_FORMS(MediaTagRow, MediaTagsCompanion, kMediaTagFields)

MediaTagsCompanion MediaTagsCompanion::insert(QString mediaRefId, QString tagId, Timestamp addedAt,
                                              Slot<qint64> id) {
    MediaTagsCompanion c;
    // Absent unless the caller passes an id, which leaves the key to the database.
    c.id = std::move(id);
    c.mediaRefId = std::move(mediaRefId);
    c.tagId = std::move(tagId);
    c.addedAt = std::move(addedAt);
    return c;
}

} // namespace kestro

/*
 * Creates change sets for new media references and copies of them with other images. Only these
 * two functions are written by hand; the macro supplies the rest from the field list.
 */
#include "data/database/rows/media_ref_row.h"

namespace kestro {

KESTRO_DEFINE_RECORD_FORMS(MediaRefRow, MediaRefsCompanion, kMediaRefFields)
MediaRefsCompanion MediaRefsCompanion::insert(QString id, QString sourceId, QString sourcePath,
                                              QString title, Timestamp addedAt,
                                              Slot<QString> thumbnail, Slot<QString> heroThumbnail,
                                              Slot<qint64> durationMs, Slot<QString> mediaType,
                                              Slot<QString> metadata, Slot<qint64> rowid) {
    MediaRefsCompanion c;
    c.id = std::move(id);
    c.sourceId = std::move(sourceId);
    c.sourcePath = std::move(sourcePath);
    c.title = std::move(title);
    c.thumbnail = std::move(thumbnail);
    c.heroThumbnail = std::move(heroThumbnail);
    c.durationMs = std::move(durationMs);
    // Stays absent when the caller gives no type: the "video" that a default-constructed row
    // starts with is not applied here.
    c.mediaType = std::move(mediaType);
    c.metadata = std::move(metadata);
    c.addedAt = std::move(addedAt);
    c.rowid = std::move(rowid);
    return c;
}

MediaRefsCompanion MediaRefsCompanion::copyWith(std::optional<Slot<QString>> thumbnail,
                                                std::optional<Slot<QString>> heroThumbnail) const {
    MediaRefsCompanion c = *this;
    // The outer optional decides whether to replace, the slot inside decides with what. An absent
    // slot passed in therefore overwrites a thumbnail that was present, while std::nullopt keeps
    // it.
    if (thumbnail)
        c.thumbnail = std::move(*thumbnail);
    if (heroThumbnail)
        c.heroThumbnail = std::move(*heroThumbnail);
    return c;
}

} // namespace kestro

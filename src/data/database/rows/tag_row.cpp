/*
 * Builds the insert change set for "tags" and has the macro generate the record methods from
 * kTagFields.
 */
#include "data/database/rows/tag_row.h"

namespace kestro {

KESTRO_DEFINE_RECORD_FORMS(TagRow, TagsCompanion, kTagFields)

TagsCompanion TagsCompanion::insert(QString id, QString name, Timestamp createdAt,
                                    Timestamp updatedAt, Slot<QString> color,
                                    Slot<qint64> iconCodePoint, Slot<qint64> sortOrder,
                                    Slot<qint64> usageCount, Slot<qint64> rowid) {
    // Required arguments become present slots even when they hold an empty string; the optional
    // ones stay absent unless the caller gives them.
    TagsCompanion c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.color = std::move(color);
    c.iconCodePoint = std::move(iconCodePoint);
    c.sortOrder = std::move(sortOrder);
    c.usageCount = std::move(usageCount);
    c.createdAt = std::move(createdAt);
    c.updatedAt = std::move(updatedAt);
    c.rowid = std::move(rowid);
    return c;
}

} // namespace kestro

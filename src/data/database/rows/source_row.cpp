/*
 * Builds the insert change set for "sources" and has the macro generate the record methods from
 * kSourceFields.
 */
#include "data/database/rows/source_row.h"

namespace kestro {

KESTRO_DEFINE_RECORD_FORMS(SourceRow, SourcesCompanion, kSourceFields)

SourcesCompanion SourcesCompanion::insert(QString id, QString name, QString type, QString config,
                                          Timestamp createdAt, Timestamp updatedAt,
                                          Slot<QString> icon, Slot<bool> isOnline,
                                          Slot<qint64> sortOrder, Slot<Timestamp> lastAccess,
                                          Slot<qint64> rowid) {
    // The slots are filled in column order, which differs from the parameter order: config is the
    // fourth argument but follows icon here, so match by name and not by position.
    SourcesCompanion c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.type = std::move(type);
    c.icon = std::move(icon);
    c.config = std::move(config);
    c.isOnline = std::move(isOnline);
    c.sortOrder = std::move(sortOrder);
    c.lastAccess = std::move(lastAccess);
    c.createdAt = std::move(createdAt);
    c.updatedAt = std::move(updatedAt);
    c.rowid = std::move(rowid);
    return c;
}

} // namespace kestro

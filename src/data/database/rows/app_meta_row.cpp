#include "data/database/rows/app_meta_row.h"

namespace kestro {

KESTRO_DEFINE_RECORD_FORMS(AppMetaRow, AppMetaCompanion, kAppMetaFields)

AppMetaCompanion AppMetaCompanion::insert(QString key, QString value, Slot<qint64> rowid) {
    AppMetaCompanion c;
    c.key = std::move(key);
    c.value = std::move(value);
    c.rowid = std::move(rowid);
    return c;
}

} // namespace kestro

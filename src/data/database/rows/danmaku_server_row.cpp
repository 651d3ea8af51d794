/*
 * Produces modified copies of server rows and change sets for new servers. Both functions name
 * every field by hand, so a new column has to be added to them as well as to the field list that
 * feeds the macro.
 */
#include "data/database/rows/danmaku_server_row.h"

namespace kestro {

KESTRO_DEFINE_RECORD_FORMS(DanmakuServerRow, DanmakuServersCompanion, kDanmakuServerFields)

using json = nlohmann::ordered_json;

DanmakuServerRow DanmakuServerRow::copyWith(const Changes& changes) const {
    // Starting from a full copy means that a field without a replacement needs no code; updatedAt
    // too stays as it was unless the caller passes a new one.
    DanmakuServerRow s = *this;
    if (changes.id)
        s.id = *changes.id;
    if (changes.name)
        s.name = *changes.name;
    if (changes.baseUrl)
        s.baseUrl = *changes.baseUrl;
    // Tests whether a value was given, not the value itself: an optional holding false passes the
    // check and turns the flag off.
    if (changes.isBuiltin)
        s.isBuiltin = *changes.isBuiltin;
    if (changes.isEnabled)
        s.isEnabled = *changes.isEnabled;
    // A present slot may hold null, and value() then clears the header; an absent slot leaves the
    // old header in place.
    if (changes.headerName.isPresent())
        s.headerName = changes.headerName.value();
    if (changes.headerValue.isPresent())
        s.headerValue = changes.headerValue.value();
    if (changes.sortOrder)
        s.sortOrder = *changes.sortOrder;
    if (changes.createdAt)
        s.createdAt = *changes.createdAt;
    if (changes.updatedAt)
        s.updatedAt = *changes.updatedAt;
    return s;
}

DanmakuServersCompanion
DanmakuServersCompanion::insert(QString id, QString name, QString baseUrl, Timestamp createdAt,
                                Timestamp updatedAt, Slot<bool> isBuiltin, Slot<bool> isEnabled,
                                Slot<QString> headerName, Slot<QString> headerValue,
                                Slot<qint64> sortOrder, Slot<qint64> rowid) {
    DanmakuServersCompanion c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.baseUrl = std::move(baseUrl);
    // An omitted flag stays an absent slot; the false that a default-constructed row starts with
    // is not filled in here.
    c.isBuiltin = std::move(isBuiltin);
    c.isEnabled = std::move(isEnabled);
    c.headerName = std::move(headerName);
    c.headerValue = std::move(headerValue);
    c.sortOrder = std::move(sortOrder);
    c.createdAt = createdAt;
    c.updatedAt = updatedAt;
    c.rowid = std::move(rowid);
    return c;
}

} // namespace kestro

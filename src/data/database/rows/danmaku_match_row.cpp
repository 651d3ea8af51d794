/*
 * Builds the change set for a new match by hand, while the conversions, comparison and hashing
 * come from one macro driven by the field list.
 */
#include "data/database/rows/danmaku_match_row.h"

namespace kestro {

KESTRO_DEFINE_RECORD_FORMS(DanmakuMatchRow, DanmakuMatchesCompanion, kDanmakuMatchFields)

using json = nlohmann::ordered_json;

DanmakuMatchesCompanion
DanmakuMatchesCompanion::insert(QString id, QString mediaRefId, QString serverId, qint64 episodeId,
                                Timestamp matchedAt, Slot<QString> animeTitle,
                                Slot<QString> episodeTitle, Slot<qint64> rowid) {
    DanmakuMatchesCompanion c;
    c.id = std::move(id);
    c.mediaRefId = std::move(mediaRefId);
    c.serverId = std::move(serverId);
    c.episodeId = episodeId;
    // Both titles are moved over as whole slots, so absent, null and a real value remain three
    // distinct states.
    c.animeTitle = std::move(animeTitle);
    c.episodeTitle = std::move(episodeTitle);
    c.matchedAt = matchedAt;
    c.rowid = std::move(rowid);
    return c;
}

} // namespace kestro

#include "data/database/rows/danmaku_cache_row.h"

namespace kestro {

KESTRO_DEFINE_RECORD_FORMS(DanmakuCacheRow, DanmakuCachesCompanion, kDanmakuCacheFields)

DanmakuCachesCompanion DanmakuCachesCompanion::insert(QString id, QString serverId,
                                                      qint64 episodeId, QString commentsJson,
                                                      qint64 commentCount, Timestamp fetchedAt,
                                                      Timestamp expiresAt, Slot<qint64> rowid) {
    DanmakuCachesCompanion c;
    c.id = std::move(id);
    c.serverId = std::move(serverId);
    c.episodeId = episodeId;
    c.commentsJson = std::move(commentsJson);
    c.commentCount = commentCount;
    c.fetchedAt = fetchedAt;
    c.expiresAt = expiresAt;
    c.rowid = std::move(rowid);
    return c;
}

} // namespace kestro

#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/database/app_database.h"
#include "data/database/db_connection.h"
#include "data/database/rows/danmaku_cache_row.h"
#include "data/database/rows/danmaku_match_row.h"
#include "data/database/rows/danmaku_server_row.h"
#include "toolkit/timestamp.h"

namespace kestro {

// The comment servers, the remembered episode matches and the cached comment
// lists. Each operation has an awaited form and a form that joins the caller's
// running transaction.
class DanmakuDao {
public:
    // How many expired cache ids one clean-up pass reads, and how many one delete
    // removes.
    static constexpr int kExpiredCachesPerPass = 500;
    static constexpr int kExpiredCachesPerDelete = 20;

    explicit DanmakuDao(AppDatabase& db) : db_(db) {}

    // The id of the cache row of one server episode: server id, ":", episode id
    // in decimal.
    static QString cacheId(const QString& serverId, qint64 episodeId);

    // ---- comment servers
    // Plain insert; an existing id fails. Answers the new row id.
    QCoro::Task<qint64> insertServer(DanmakuServersCompanion server);
    qint64 insertServer(DbConnection& c, const DanmakuServersCompanion& server) const;
    // Writes the present columns into the row of that id; answers the rows
    // changed.
    QCoro::Task<qint64> updateServer(QString id, DanmakuServersCompanion changes);
    qint64 updateServer(DbConnection& c, const QString& id,
                        const DanmakuServersCompanion& changes) const;
    // Deletes the row only when it is not built in; answers the rows deleted.
    QCoro::Task<qint64> deleteServer(QString id);
    qint64 deleteServer(DbConnection& c, const QString& id) const;
    // Sets is_enabled to `enabled` (never inverts) and updated_at to now.
    QCoro::Task<qint64> toggleServer(QString id, bool enabled);
    qint64 toggleServer(DbConnection& c, const QString& id, bool enabled,
                        const Timestamp& now) const;
    // Every row by sort_order ascending, now and after every change of the table.
    [[nodiscard]] std::unique_ptr<QueryWatch>
    watchAllServers(std::function<void(const std::vector<DanmakuServerRow>&)> onResult,
                    std::function<void(std::exception_ptr)> onError = {});
    // The rows that watchAllServers delivers.
    std::vector<DanmakuServerRow> allServersOrdered(DbConnection& c) const;
    // The enabled rows by sort_order ascending.
    QCoro::Task<std::vector<DanmakuServerRow>> getEnabledServers();
    std::vector<DanmakuServerRow> getEnabledServers(DbConnection& c) const;

    // ---- matches
    // The match of a media item on one server; TooManyRowsError if there were
    // several.
    QCoro::Task<std::optional<DanmakuMatchRow>> getMatch(QString mediaRefId, QString serverId);
    std::optional<DanmakuMatchRow> getMatch(DbConnection& c, const QString& mediaRefId,
                                            const QString& serverId) const;
    // Inserts, or updates the present columns of the row with the same id.
    QCoro::Task<> upsertMatch(DanmakuMatchesCompanion match);
    void upsertMatch(DbConnection& c, const DanmakuMatchesCompanion& match) const;
    QCoro::Task<std::vector<DanmakuMatchRow>> getMatchesForMedia(QString mediaRefId);
    std::vector<DanmakuMatchRow> getMatchesForMedia(DbConnection& c,
                                                    const QString& mediaRefId) const;
    QCoro::Task<qint64> deleteMatchesByMediaRef(QString mediaRefId);
    qint64 deleteMatchesByMediaRef(DbConnection& c, const QString& mediaRefId) const;

    // ---- comment caches
    // The cache row of a server episode, expired or not: the caller tests
    // expiresAt.
    QCoro::Task<std::optional<DanmakuCacheRow>> getCachedComments(QString serverId,
                                                                  qint64 episodeId);
    std::optional<DanmakuCacheRow> getCachedComments(DbConnection& c, const QString& serverId,
                                                     qint64 episodeId) const;
    // Inserts, or updates the present columns of the row with the same id.
    QCoro::Task<> upsertCache(DanmakuCachesCompanion cache);
    void upsertCache(DbConnection& c, const DanmakuCachesCompanion& cache) const;
    QCoro::Task<qint64> deleteCacheByEpisode(QString serverId, qint64 episodeId);
    qint64 deleteCacheByEpisode(DbConnection& c, const QString& serverId, qint64 episodeId) const;
    // Ids of at most 500 rows whose expires_at lies before `now`, in no
    // particular order.
    QCoro::Task<QStringList> expiredCacheIds(Timestamp now);
    QStringList expiredCacheIds(DbConnection& c, const Timestamp& now) const;
    // Deletes the listed rows that are still expired at `now`; an empty list runs
    // nothing.
    QCoro::Task<qint64> deleteExpiredCaches(QStringList ids, Timestamp now);
    qint64 deleteExpiredCaches(DbConnection& c, const QStringList& ids, const Timestamp& now) const;
    // One clean-up pass at the current time: at most 500 rows, deleted 20 at a
    // time, each delete its own statement so that other statements run between
    // them.
    QCoro::Task<qint64> clearExpiredCaches();
    qint64 clearExpiredCaches(DbConnection& c, const Timestamp& now) const;

private:
    AppDatabase& db_;
};

} // namespace kestro

#include "data/database/daos/danmaku_dao.h"

#include "toolkit/clock.h"

namespace kestro {

namespace {
const QString kServers = QStringLiteral("danmaku_servers");

// The update part of an upsert on `id`: every other present column takes the
// proposed value.
ColumnMap takeProposed(const ColumnMap& columns) {
    ColumnMap onConflict;
    for (const auto& [column, value] : columns) {
        if (column == QLatin1String("id"))
            continue;
        onConflict.emplace_back(column,
                                SqlExpression{QStringLiteral("\"excluded\".\"%1\"").arg(column)});
    }
    return onConflict;
}

// Stored times are whole seconds, so "expires_at before now" holds for every
// second below now rounded up: a row expiring at 12:00:00 is expired at
// 12:00:00.5.
qint64 secondsCeil(const Timestamp& t) {
    const qint64 floor = timestampToSeconds(t);
    return t.microsSinceEpoch > floor * 1'000'000 ? floor + 1 : floor;
}

// Free of the DAO, so that a watch may outlive the DAO that made it.
std::vector<DanmakuServerRow> selectAllServersOrdered(DbConnection& c) {
    return c.selectRows<DanmakuServerRow>(
        QStringLiteral("SELECT * FROM \"danmaku_servers\" ORDER BY \"sort_order\" ASC"));
}

} // namespace

QString DanmakuDao::cacheId(const QString& serverId, qint64 episodeId) {
    return serverId + QLatin1Char(':') + QString::number(episodeId);
}

// ---- comment servers

QCoro::Task<qint64> DanmakuDao::insertServer(DanmakuServersCompanion server) {
    auto body = [=, this](DbConnection& c) { return insertServer(c, server); };
    co_return co_await db_.run(std::move(body));
}

qint64 DanmakuDao::insertServer(DbConnection& c, const DanmakuServersCompanion& server) const {
    return c.insert(server);
}

QCoro::Task<qint64> DanmakuDao::updateServer(QString id, DanmakuServersCompanion changes) {
    auto body = [=, this](DbConnection& c) { return updateServer(c, id, changes); };
    co_return co_await db_.run(std::move(body));
}

qint64 DanmakuDao::updateServer(DbConnection& c, const QString& id,
                                const DanmakuServersCompanion& changes) const {
    return c.update(changes, QStringLiteral("\"id\" = ?"), {sqlText(id)});
}

QCoro::Task<qint64> DanmakuDao::deleteServer(QString id) {
    auto body = [=, this](DbConnection& c) { return deleteServer(c, id); };
    co_return co_await db_.run(std::move(body));
}

qint64 DanmakuDao::deleteServer(DbConnection& c, const QString& id) const {
    return c.remove(danmakuServersTable(), QStringLiteral("\"id\" = ? AND \"is_builtin\" = ?"),
                    {sqlText(id), sqlBool(false)});
}

QCoro::Task<qint64> DanmakuDao::toggleServer(QString id, bool enabled) {
    const Timestamp now = Clock::instance().now();
    auto body = [=, this](DbConnection& c) { return toggleServer(c, id, enabled, now); };
    co_return co_await db_.run(std::move(body));
}

qint64 DanmakuDao::toggleServer(DbConnection& c, const QString& id, bool enabled,
                                const Timestamp& now) const {
    DanmakuServersCompanion changes;
    changes.isEnabled = enabled;
    changes.updatedAt = now;
    return updateServer(c, id, changes);
}

std::unique_ptr<QueryWatch>
DanmakuDao::watchAllServers(std::function<void(const std::vector<DanmakuServerRow>&)> onResult,
                            std::function<void(std::exception_ptr)> onError) {
    std::function<std::vector<DanmakuServerRow>(DbConnection&)> query = selectAllServersOrdered;
    return db_.watch<std::vector<DanmakuServerRow>>({kServers}, std::move(query),
                                                    std::move(onResult), std::move(onError));
}

std::vector<DanmakuServerRow> DanmakuDao::allServersOrdered(DbConnection& c) const {
    return selectAllServersOrdered(c);
}

QCoro::Task<std::vector<DanmakuServerRow>> DanmakuDao::getEnabledServers() {
    auto body = [this](DbConnection& c) { return getEnabledServers(c); };
    co_return co_await db_.run(std::move(body));
}

std::vector<DanmakuServerRow> DanmakuDao::getEnabledServers(DbConnection& c) const {
    return c.selectRows<DanmakuServerRow>(
        QStringLiteral("SELECT * FROM \"danmaku_servers\" WHERE \"is_enabled\" = ? "
                       "ORDER BY \"sort_order\" ASC"),
        {sqlBool(true)});
}

// ---- matches

QCoro::Task<std::optional<DanmakuMatchRow>> DanmakuDao::getMatch(QString mediaRefId,
                                                                 QString serverId) {
    auto body = [=, this](DbConnection& c) { return getMatch(c, mediaRefId, serverId); };
    co_return co_await db_.run(std::move(body));
}

std::optional<DanmakuMatchRow> DanmakuDao::getMatch(DbConnection& c, const QString& mediaRefId,
                                                    const QString& serverId) const {
    return c.selectSingleRow<DanmakuMatchRow>(
        QStringLiteral("SELECT * FROM \"danmaku_matches\" "
                       "WHERE \"media_ref_id\" = ? AND \"server_id\" = ?"),
        {sqlText(mediaRefId), sqlText(serverId)});
}

QCoro::Task<> DanmakuDao::upsertMatch(DanmakuMatchesCompanion match) {
    auto body = [=, this](DbConnection& c) { upsertMatch(c, match); };
    co_await db_.run(std::move(body));
}

void DanmakuDao::upsertMatch(DbConnection& c, const DanmakuMatchesCompanion& match) const {
    const ColumnMap columns = match.toColumns();
    c.upsert(danmakuMatchesTable(), columns, {QStringLiteral("id")}, takeProposed(columns),
             match.toString());
}

QCoro::Task<std::vector<DanmakuMatchRow>> DanmakuDao::getMatchesForMedia(QString mediaRefId) {
    auto body = [=, this](DbConnection& c) { return getMatchesForMedia(c, mediaRefId); };
    co_return co_await db_.run(std::move(body));
}

std::vector<DanmakuMatchRow> DanmakuDao::getMatchesForMedia(DbConnection& c,
                                                            const QString& mediaRefId) const {
    return c.selectRows<DanmakuMatchRow>(
        QStringLiteral("SELECT * FROM \"danmaku_matches\" WHERE \"media_ref_id\" = ?"),
        {sqlText(mediaRefId)});
}

QCoro::Task<qint64> DanmakuDao::deleteMatchesByMediaRef(QString mediaRefId) {
    auto body = [=, this](DbConnection& c) { return deleteMatchesByMediaRef(c, mediaRefId); };
    co_return co_await db_.run(std::move(body));
}

qint64 DanmakuDao::deleteMatchesByMediaRef(DbConnection& c, const QString& mediaRefId) const {
    return c.remove(danmakuMatchesTable(), QStringLiteral("\"media_ref_id\" = ?"),
                    {sqlText(mediaRefId)});
}

// ---- comment caches

QCoro::Task<std::optional<DanmakuCacheRow>> DanmakuDao::getCachedComments(QString serverId,
                                                                          qint64 episodeId) {
    auto body = [=, this](DbConnection& c) { return getCachedComments(c, serverId, episodeId); };
    co_return co_await db_.run(std::move(body));
}

std::optional<DanmakuCacheRow>
DanmakuDao::getCachedComments(DbConnection& c, const QString& serverId, qint64 episodeId) const {
    return c.selectSingleRow<DanmakuCacheRow>(
        QStringLiteral("SELECT * FROM \"danmaku_caches\" WHERE \"id\" = ?"),
        {sqlText(cacheId(serverId, episodeId))});
}

QCoro::Task<> DanmakuDao::upsertCache(DanmakuCachesCompanion cache) {
    auto body = [=, this](DbConnection& c) { upsertCache(c, cache); };
    co_await db_.run(std::move(body));
}

void DanmakuDao::upsertCache(DbConnection& c, const DanmakuCachesCompanion& cache) const {
    const ColumnMap columns = cache.toColumns();
    c.upsert(danmakuCachesTable(), columns, {QStringLiteral("id")}, takeProposed(columns),
             cache.toString());
}

QCoro::Task<qint64> DanmakuDao::deleteCacheByEpisode(QString serverId, qint64 episodeId) {
    auto body = [=, this](DbConnection& c) { return deleteCacheByEpisode(c, serverId, episodeId); };
    co_return co_await db_.run(std::move(body));
}

qint64 DanmakuDao::deleteCacheByEpisode(DbConnection& c, const QString& serverId,
                                        qint64 episodeId) const {
    return c.remove(danmakuCachesTable(), QStringLiteral("\"id\" = ?"),
                    {sqlText(cacheId(serverId, episodeId))});
}

QCoro::Task<QStringList> DanmakuDao::expiredCacheIds(Timestamp now) {
    auto body = [=, this](DbConnection& c) { return expiredCacheIds(c, now); };
    co_return co_await db_.run(std::move(body));
}

QStringList DanmakuDao::expiredCacheIds(DbConnection& c, const Timestamp& now) const {
    QStringList ids;
    const auto rows = c.select(QStringLiteral("SELECT \"id\" FROM \"danmaku_caches\" "
                                              "WHERE \"expires_at\" < ? LIMIT ?"),
                               {sqlInt(secondsCeil(now)), sqlInt(kExpiredCachesPerPass)});
    for (const SqlRow& row : rows)
        ids.append(RowReader(row).text(QStringLiteral("id")));
    return ids;
}

QCoro::Task<qint64> DanmakuDao::deleteExpiredCaches(QStringList ids, Timestamp now) {
    auto body = [=, this](DbConnection& c) { return deleteExpiredCaches(c, ids, now); };
    co_return co_await db_.run(std::move(body));
}

qint64 DanmakuDao::deleteExpiredCaches(DbConnection& c, const QStringList& ids,
                                       const Timestamp& now) const {
    if (ids.isEmpty())
        return 0;
    SqlArgs args;
    args.reserve(ids.size() + 1);
    for (const QString& id : ids)
        args.push_back(sqlText(id));
    args.push_back(sqlInt(secondsCeil(now)));
    // The expiry is tested again: a row refreshed since the ids were read
    // survives.
    return c.remove(
        danmakuCachesTable(),
        QStringLiteral("\"id\" IN (%1) AND \"expires_at\" < ?").arg(sqlPlaceholders(ids.size())),
        args);
}

QCoro::Task<qint64> DanmakuDao::clearExpiredCaches() {
    const Timestamp now = Clock::instance().now();
    const QStringList ids = co_await expiredCacheIds(now);
    qint64 total = 0;
    // One awaited statement per chunk, so other callers' statements run in
    // between.
    for (qsizetype start = 0; start < ids.size(); start += kExpiredCachesPerDelete) {
        QStringList chunk = ids.mid(start, kExpiredCachesPerDelete);
        total += co_await deleteExpiredCaches(std::move(chunk), now);
    }
    co_return total;
}

qint64 DanmakuDao::clearExpiredCaches(DbConnection& c, const Timestamp& now) const {
    const QStringList ids = expiredCacheIds(c, now);
    qint64 total = 0;
    for (qsizetype start = 0; start < ids.size(); start += kExpiredCachesPerDelete)
        total += deleteExpiredCaches(c, ids.mid(start, kExpiredCachesPerDelete), now);
    return total;
}

} // namespace kestro

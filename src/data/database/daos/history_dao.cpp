/*
 * Reads, watches and writes playback records in "play_histories". Async methods copy their
 * arguments into a closure, hand it to db_.run and await the answer; the closure calls the
 * overload that takes a DbConnection, and that overload builds or delegates the SQL. Watches give
 * db_.watch the table name and a query that can be run again after each write. Writes fill a
 * change set with just the columns they mean to touch, so absent slots leave stored values alone.
 * Helpers in the unnamed namespace are shared by both forms and by the watches, so a one-off read
 * and a watch of the same rows cannot drift apart.
 */
#include "data/database/daos/history_dao.h"

#include <QSet>
#include <QTimer>
#include <utility>

#include "toolkit/clock.h"

namespace kestro {

namespace {

// The watches name this table as the one whose writes rerun their query, so it has to stay the
// table the SELECT statements read.
const QString kPlayHistoriesTable = QStringLiteral("play_histories");
// Holds one placeholder, so callers bind exactly one argument, the id.
const QString kWhereMediaRefIs = QStringLiteral("\"media_ref_id\" = ?");

// Delivers one result from the event loop and then nothing more; destroying it first cancels
// the delivery.
class SingleResultWatch final : public QueryWatch {
public:
    // The zero timeout postpones delivery until control is back in the event loop, so the caller
    // already holds the returned watch when its callback runs. The creating thread needs a running
    // event loop. Passing this as the context object is what ties the pending delivery to the
    // watch's lifetime.
    explicit SingleResultWatch(std::function<void()> deliver) {
        QTimer::singleShot(0, this, std::move(deliver));
    }
};

// Calls `each(args, count)` for every chunk of at most HistoryDao::kIdChunkSize ids, in order.
template <typename F> void forEachChunk(const QStringList& ids, F each) {
    // With 450 ids the calls get 200, 200 and 50 arguments. An empty list makes no call at all, so
    // no statement with an empty IN list is built.
    for (qsizetype start = 0; start < ids.size(); start += HistoryDao::kIdChunkSize) {
        const qsizetype count = std::min<qsizetype>(HistoryDao::kIdChunkSize, ids.size() - start);
        SqlArgs args;
        args.reserve(count);
        for (qsizetype i = start; i < start + count; ++i)
            args.emplace_back(ids.at(i));
        each(args, count);
    }
}

// Shared by the plain read, the full watch and the filtered watch of a long id list. There is no
// ORDER BY, so callers must not rely on the row order.
HistoryDao::Rows selectAllHistories(DbConnection& c) {
    return c.selectRows<PlayHistoryRow>(QStringLiteral("SELECT * FROM \"play_histories\""));
}

// Runs one SELECT per chunk and appends the results. Within a chunk SQLite picks the order, not
// the id list, and ids without a row are simply missing. An id repeated inside one chunk yields
// its row once; repeated in two chunks, it yields the row twice.
HistoryDao::Rows selectByIds(DbConnection& c, const QStringList& ids) {
    HistoryDao::Rows rows;
    forEachChunk(ids, [&](const SqlArgs& args, qsizetype count) {
        auto chunk = c.selectRows<PlayHistoryRow>(
            QStringLiteral("SELECT * FROM \"play_histories\" WHERE \"media_ref_id\" IN (") +
                sqlPlaceholders(count) + QStringLiteral(")"),
            args);
        rows.insert(rows.end(), std::make_move_iterator(chunk.begin()),
                    std::make_move_iterator(chunk.end()));
    });
    return rows;
}

// The id prefix of the items directly in `directory`: trailing slashes dropped (one "/"
// stays), and the root, empty or not, is the source id and ":/".
QString directoryPrefix(const QString& sourceId, QString directory) {
    // The size test stops at one character, so "//" shrinks to "/" and is then handled as the
    // root, while "/Movies//" becomes "/Movies".
    while (directory.size() >= 2 && directory.endsWith(QLatin1Char('/')))
        directory.chop(1);
    if (directory.isEmpty() || directory == QStringLiteral("/"))
        return sourceId + QStringLiteral(":/");
    // For source "src" and "/Movies" this gives "src:/Movies/". The closing slash keeps "/Movies2"
    // out and is what the range bound in selectLastPlayedInDirectory relies on.
    return sourceId + QLatin1Char(':') + directory + QLatin1Char('/');
}

// Expects a prefix from directoryPrefix, because the upper bound is made by replacing its last
// character.
std::optional<PlayHistoryRow> selectLastPlayedInDirectory(DbConnection& c, const QString& prefix) {
    // An exact, case-sensitive prefix test: paths on Linux file systems differ by case alone.
    // The prefix ends in "/", so [prefix, prefix with "/" raised to "0") bounds it on the key
    // index and keeps the scan to the rows under the prefix.
    const QString upper = prefix.chopped(1) + QLatin1Char('0');
    // For "src:/A/" the range ends before "src:/A0". The instr test looks at what follows the
    // prefix: "x.mkv" has no slash and passes, "B/y.mkv" lies in a subfolder and is dropped. Rows
    // never played from the browser have a null anchor and are filtered out, so the newest anchor
    // wins or nothing is returned. The arguments follow the placeholders: the two range bounds,
    // then the prefix three times.
    return c.selectSingleRow<PlayHistoryRow>(
        QStringLiteral("SELECT * FROM \"play_histories\" "
                       "WHERE \"media_ref_id\" >= ? AND \"media_ref_id\" < ? "
                       "AND substr(\"media_ref_id\", 1, length(?)) = ? "
                       "AND instr(substr(\"media_ref_id\", length(?) + 1), '/') = 0 "
                       "AND \"last_played_from_browser\" IS NOT NULL "
                       "ORDER BY \"last_played_from_browser\" DESC LIMIT 1"),
        {prefix, upper, prefix, prefix, prefix});
}

// The slots one playback at `t` from `origin` writes: an anchor only for its own origin.
void stamp(PlayHistoriesCompanion& change, const Timestamp& t, PlaybackOrigin origin) {
    // The general time and the origin are written for any origin; one that is neither favorites
    // nor browser sets no anchor.
    change.lastPlayed = t;
    if (origin == PlaybackOrigin::favorites)
        change.lastPlayedFromFavorites = t;
    if (origin == PlaybackOrigin::browser)
        change.lastPlayedFromBrowser = t;
    change.lastPlaybackOrigin = toWire(origin);
}

// Only changes an existing row: an unknown id matches nothing, answers 0 and inserts nothing.
qint64 updateById(DbConnection& c, const PlayHistoriesCompanion& change, const QString& id) {
    return c.update(change, kWhereMediaRefIs, {id});
}

} // namespace

// ---- reads

QCoro::Task<std::optional<PlayHistoryRow>> HistoryDao::getHistoryByMediaRefId(QString mediaRefId) {
    // The id is captured by copy because the closure runs on the connection thread. The closure
    // also holds this, so the DAO has to outlive the pending task. The other async methods follow
    // the same pattern.
    auto body = [=, this](DbConnection& c) { return getHistoryByMediaRefId(c, mediaRefId); };
    co_return co_await db_.run(std::move(body));
}

std::optional<PlayHistoryRow> HistoryDao::getHistoryByMediaRefId(DbConnection& c,
                                                                 const QString& mediaRefId) const {
    return c.selectSingleRow<PlayHistoryRow>(
        QStringLiteral("SELECT * FROM \"play_histories\" WHERE \"media_ref_id\" = ?"),
        {mediaRefId});
}

QCoro::Task<HistoryDao::Rows> HistoryDao::getAllHistories() {
    auto body = [this](DbConnection& c) { return getAllHistories(c); };
    co_return co_await db_.run(std::move(body));
}

HistoryDao::Rows HistoryDao::getAllHistories(DbConnection& c) const {
    return selectAllHistories(c);
}

std::unique_ptr<QueryWatch>
HistoryDao::watchAllHistories(std::function<void(const Rows&)> onResult,
                              std::function<void(std::exception_ptr)> onError) {
    // Captures nothing, so rerunning the query does not depend on this DAO object still existing.
    std::function<Rows(DbConnection&)> query = [](DbConnection& c) {
        return selectAllHistories(c);
    };
    return db_.watch<Rows>({kPlayHistoriesTable}, std::move(query), std::move(onResult),
                           std::move(onError));
}

QCoro::Task<HistoryDao::Rows> HistoryDao::getRecentForContinueWatching(qint64 limit) {
    auto body = [=, this](DbConnection& c) { return getRecentForContinueWatching(c, limit); };
    co_return co_await db_.run(std::move(body));
}

HistoryDao::Rows HistoryDao::getRecentForContinueWatching(DbConnection& c, qint64 limit) const {
    // Rows with equal times come in no fixed order. In SQLite a limit of 0 gives no rows and a
    // negative one means no limit.
    return c.selectRows<PlayHistoryRow>(
        QStringLiteral("SELECT * FROM \"play_histories\" ORDER BY \"last_played\" DESC LIMIT ?"),
        {limit});
}

QCoro::Task<HistoryDao::Rows> HistoryDao::getHistoriesByRefIds(QStringList mediaRefIds) {
    // Answers without a trip to the connection thread.
    if (mediaRefIds.isEmpty())
        co_return Rows{};
    auto body = [=, this](DbConnection& c) { return getHistoriesByRefIds(c, mediaRefIds); };
    co_return co_await db_.run(std::move(body));
}

HistoryDao::Rows HistoryDao::getHistoriesByRefIds(DbConnection& c,
                                                  const QStringList& mediaRefIds) const {
    return selectByIds(c, mediaRefIds);
}

std::unique_ptr<QueryWatch>
HistoryDao::watchHistoriesByRefIds(QStringList mediaRefIds,
                                   std::function<void(const Rows&)> onResult,
                                   std::function<void(std::exception_ptr)> onError) {
    if (mediaRefIds.isEmpty()) {
        // The caller still gets a real watch to hold, and the callback still arrives later rather
        // than during this call, as with a delivery from the event loop. No query runs, so onError
        // has nothing to report and is dropped.
        return std::make_unique<SingleResultWatch>(
            [onResult = std::move(onResult)] { onResult(Rows{}); });
    }
    std::function<Rows(DbConnection&)> query;
    // Exactly 200 ids still use the IN query; 201 switch to the filter.
    if (mediaRefIds.size() <= kIdChunkSize) {
        query = [mediaRefIds](DbConnection& c) { return selectByIds(c, mediaRefIds); };
    } else {
        // Too many ids for one statement: watch the table and keep the wanted rows, in the
        // all-rows order.
        const QSet<QString> wanted(mediaRefIds.cbegin(), mediaRefIds.cend());
        // The set is copied into the closure because the query outlives this call and runs again
        // after writes. Being a set, it also makes repeated ids harmless: each stored row is kept
        // at most once.
        query = [wanted](DbConnection& c) {
            Rows kept;
            for (PlayHistoryRow& row : selectAllHistories(c)) {
                if (wanted.contains(row.mediaRefId))
                    kept.push_back(std::move(row));
            }
            return kept;
        };
    }
    return db_.watch<Rows>({kPlayHistoriesTable}, std::move(query), std::move(onResult),
                           std::move(onError));
}

std::unique_ptr<QueryWatch> HistoryDao::watchLastPlayedInDirectory(
    QString sourceId, QString directory,
    std::function<void(const std::optional<PlayHistoryRow>&)> onResult,
    std::function<void(std::exception_ptr)> onError) {
    // Worked out once, here, since the folder cannot change during the life of the watch; the
    // closure then needs only the finished prefix.
    const QString prefix = directoryPrefix(sourceId, directory);
    std::function<std::optional<PlayHistoryRow>(DbConnection&)> query = [prefix](DbConnection& c) {
        return selectLastPlayedInDirectory(c, prefix);
    };
    return db_.watch<std::optional<PlayHistoryRow>>({kPlayHistoriesTable}, std::move(query),
                                                    std::move(onResult), std::move(onError));
}

// ---- writes

QCoro::Task<> HistoryDao::upsertHistoryWithOrigin(QString mediaRefId, qint64 positionMs,
                                                  qint64 totalMs, bool finished, Timestamp playedAt,
                                                  PlaybackOrigin origin) {
    auto body = [=, this](DbConnection& c) {
        upsertHistoryWithOrigin(c, mediaRefId, positionMs, totalMs, finished, playedAt, origin);
    };
    co_await db_.run(std::move(body));
}

void HistoryDao::upsertHistoryWithOrigin(DbConnection& c, const QString& mediaRefId,
                                         qint64 positionMs, qint64 totalMs, bool finished,
                                         const Timestamp& playedAt, PlaybackOrigin origin) const {
    // The playback time comes from the caller, not from the clock, so a playback can be recorded
    // with a time other than the present one. The change set starts with the required columns, and
    // stamp then adds the origin and its anchor.
    auto change =
        PlayHistoriesCompanion::insert(mediaRefId, positionMs, totalMs, playedAt, finished);
    stamp(change, playedAt, origin);
    const ColumnMap columns = change.toColumns();
    // On a conflict every written column takes the proposed value; the anchor that this
    // origin does not write is not in the map, so it keeps its stored time.
    ColumnMap onConflict;
    for (const auto& [column, value] : columns) {
        // The id is the conflict target and already equal on both sides, so it is not assigned
        // again.
        if (column == QStringLiteral("media_ref_id"))
            continue;
        // "excluded" is SQLite's name for the row that the insert proposed. Suppose the stored
        // favorites anchor is 10:00 and a browser playback comes at 11:00: last_played, the
        // browser anchor and the origin change, and the favorites anchor stays 10:00.
        onConflict.emplace_back(column, SqlExpression{QStringLiteral("\"excluded\".\"") + column +
                                                      QStringLiteral("\"")});
    }
    c.upsert(PlayHistoriesCompanion::table(), columns, {QStringLiteral("media_ref_id")}, onConflict,
             change.toString());
}

QCoro::Task<qint64> HistoryDao::updatePosition(QString mediaRefId, qint64 positionMs,
                                               qint64 totalMs, PlaybackOrigin origin) {
    // Read before the work is handed over, so time spent waiting for the connection thread does
    // not shift the recorded playback time.
    const Timestamp now = Clock::instance().now();
    auto body = [=, this](DbConnection& c) {
        return updatePosition(c, mediaRefId, positionMs, totalMs, origin, now);
    };
    co_return co_await db_.run(std::move(body));
}

qint64 HistoryDao::updatePosition(DbConnection& c, const QString& mediaRefId, qint64 positionMs,
                                  qint64 totalMs, PlaybackOrigin origin,
                                  const Timestamp& now) const {
    PlayHistoriesCompanion change;
    change.positionMs = positionMs;
    change.totalMs = totalMs;
    stamp(change, now, origin);
    return updateById(c, change, mediaRefId);
}

QCoro::Task<qint64> HistoryDao::markAsFinished(QString mediaRefId) {
    auto body = [=, this](DbConnection& c) { return markAsFinished(c, mediaRefId); };
    co_return co_await db_.run(std::move(body));
}

qint64 HistoryDao::markAsFinished(DbConnection& c, const QString& mediaRefId) const {
    // Position, total and times have no slot set, so the row keeps its resume point.
    PlayHistoriesCompanion change;
    change.finished = true;
    return updateById(c, change, mediaRefId);
}

QCoro::Task<qint64> HistoryDao::markAsUnfinished(QString mediaRefId) {
    auto body = [=, this](DbConnection& c) { return markAsUnfinished(c, mediaRefId); };
    co_return co_await db_.run(std::move(body));
}

qint64 HistoryDao::markAsUnfinished(DbConnection& c, const QString& mediaRefId) const {
    PlayHistoriesCompanion change;
    change.finished = false;
    return updateById(c, change, mediaRefId);
}

QCoro::Task<qint64> HistoryDao::clearPosition(QString mediaRefId) {
    auto body = [=, this](DbConnection& c) { return clearPosition(c, mediaRefId); };
    co_return co_await db_.run(std::move(body));
}

qint64 HistoryDao::clearPosition(DbConnection& c, const QString& mediaRefId) const {
    PlayHistoriesCompanion change;
    // The total stays as well, so the length remains known after the reset.
    change.positionMs = qint64(0);
    return updateById(c, change, mediaRefId);
}

QCoro::Task<qint64> HistoryDao::deleteHistory(QString mediaRefId) {
    auto body = [=, this](DbConnection& c) { return deleteHistory(c, mediaRefId); };
    co_return co_await db_.run(std::move(body));
}

qint64 HistoryDao::deleteHistory(DbConnection& c, const QString& mediaRefId) const {
    return c.remove(playHistoriesTable(), kWhereMediaRefIs, {mediaRefId});
}

QCoro::Task<qint64> HistoryDao::deleteHistoryByRefIds(QStringList mediaRefIds) {
    if (mediaRefIds.isEmpty())
        co_return 0;
    auto body = [=, this](DbConnection& c) { return deleteHistoryByRefIds(c, mediaRefIds); };
    co_return co_await db_.run(std::move(body));
}

qint64 HistoryDao::deleteHistoryByRefIds(DbConnection& c, const QStringList& mediaRefIds) const {
    qint64 deleted = 0;
    forEachChunk(mediaRefIds, [&](const SqlArgs& args, qsizetype count) {
        // Adds up the counts of the chunks. An id repeated in a later chunk finds its row already
        // gone and adds 0. A caller that needs all or nothing runs this overload inside its own
        // transaction.
        deleted += c.remove(playHistoriesTable(),
                            QStringLiteral("\"media_ref_id\" IN (") + sqlPlaceholders(count) +
                                QStringLiteral(")"),
                            args);
    });
    return deleted;
}

QCoro::Task<qint64> HistoryDao::deleteHistoryBySourceId(QString sourceId) {
    auto body = [=, this](DbConnection& c) { return deleteHistoryBySourceId(c, sourceId); };
    co_return co_await db_.run(std::move(body));
}

qint64 HistoryDao::deleteHistoryBySourceId(DbConnection& c, const QString& sourceId) const {
    // The colon before the wildcard keeps source "nas1" from matching "nas10:/x.mkv". The ESCAPE
    // clause makes the backslash the escape character for the bound pattern; only the trailing "%"
    // is appended here as a wildcard.
    return c.remove(playHistoriesTable(), QStringLiteral("\"media_ref_id\" LIKE ? ESCAPE '\\'"),
                    {escapeLikePattern(sourceId) + QStringLiteral(":%")});
}

QCoro::Task<qint64> HistoryDao::clearAllHistory() {
    auto body = [this](DbConnection& c) { return clearAllHistory(c); };
    co_return co_await db_.run(std::move(body));
}

qint64 HistoryDao::clearAllHistory(DbConnection& c) const {
    // Passes no condition, so the whole table is emptied.
    return c.remove(playHistoriesTable());
}

} // namespace kestro

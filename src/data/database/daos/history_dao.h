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
#include "data/database/rows/play_history_row.h"
#include "data/models/playback_origin.h"
#include "toolkit/timestamp.h"

namespace kestro {

// What was played ("play_histories"): one row per media reference, keyed by its id
// (source id, ":", path or server item id). Each operation has an async form that runs on the
// connection thread and a form over a DbConnection that joins the caller's running
// transaction. Forms that stamp the current time take it as an argument; the async forms read
// it from the process clock. Updates and deletes answer the number of rows changed.
class HistoryDao {
public:
    // Id lists are bound this many at a time, so no statement binds more host parameters.
    static constexpr int kIdChunkSize = 200;

    using Rows = std::vector<PlayHistoryRow>;

    explicit HistoryDao(AppDatabase& db) : db_(db) {}

    QCoro::Task<std::optional<PlayHistoryRow>> getHistoryByMediaRefId(QString mediaRefId);
    std::optional<PlayHistoryRow> getHistoryByMediaRefId(DbConnection& c,
                                                         const QString& mediaRefId) const;

    // Every row, in no particular order.
    QCoro::Task<Rows> getAllHistories();
    Rows getAllHistories(DbConnection& c) const;

    // Every row now, and again after every committed write to "play_histories".
    [[nodiscard]] std::unique_ptr<QueryWatch>
    watchAllHistories(std::function<void(const Rows&)> onResult,
                      std::function<void(std::exception_ptr)> onError = {});

    // At most `limit` rows by last_played descending; finished rows included.
    QCoro::Task<Rows> getRecentForContinueWatching(qint64 limit);
    Rows getRecentForContinueWatching(DbConnection& c, qint64 limit) const;

    // The rows of those ids, read chunk by chunk in list order; an empty list runs nothing.
    QCoro::Task<Rows> getHistoriesByRefIds(QStringList mediaRefIds);
    Rows getHistoriesByRefIds(DbConnection& c, const QStringList& mediaRefIds) const;

    // The rows of those ids now and after every change. An empty list delivers one empty list
    // and nothing more; more than kIdChunkSize ids watch the whole table and filter it here.
    [[nodiscard]] std::unique_ptr<QueryWatch>
    watchHistoriesByRefIds(QStringList mediaRefIds, std::function<void(const Rows&)> onResult,
                           std::function<void(std::exception_ptr)> onError = {});

    // The row played last from the browser that lies directly in `directory` of the source
    // (not in a subfolder), or none; paths compare case-sensitively.
    [[nodiscard]] std::unique_ptr<QueryWatch>
    watchLastPlayedInDirectory(QString sourceId, QString directory,
                               std::function<void(const std::optional<PlayHistoryRow>&)> onResult,
                               std::function<void(std::exception_ptr)> onError = {});

    // Inserts the row or, when the id exists, overwrites position, total, finished and the
    // stamp of (playedAt, origin); an anchor of another origin keeps its stored time.
    QCoro::Task<> upsertHistoryWithOrigin(QString mediaRefId, qint64 positionMs, qint64 totalMs,
                                          bool finished, Timestamp playedAt, PlaybackOrigin origin);
    void upsertHistoryWithOrigin(DbConnection& c, const QString& mediaRefId, qint64 positionMs,
                                 qint64 totalMs, bool finished, const Timestamp& playedAt,
                                 PlaybackOrigin origin) const;

    // Position, total and the stamp of (now, origin) on an existing row; finished untouched.
    QCoro::Task<qint64> updatePosition(QString mediaRefId, qint64 positionMs, qint64 totalMs,
                                       PlaybackOrigin origin);
    qint64 updatePosition(DbConnection& c, const QString& mediaRefId, qint64 positionMs,
                          qint64 totalMs, PlaybackOrigin origin, const Timestamp& now) const;

    QCoro::Task<qint64> markAsFinished(QString mediaRefId);
    qint64 markAsFinished(DbConnection& c, const QString& mediaRefId) const;

    QCoro::Task<qint64> markAsUnfinished(QString mediaRefId);
    qint64 markAsUnfinished(DbConnection& c, const QString& mediaRefId) const;

    // Position back to 0; finished and the times stay.
    QCoro::Task<qint64> clearPosition(QString mediaRefId);
    qint64 clearPosition(DbConnection& c, const QString& mediaRefId) const;

    QCoro::Task<qint64> deleteHistory(QString mediaRefId);
    qint64 deleteHistory(DbConnection& c, const QString& mediaRefId) const;

    // One delete per chunk of ids, not wrapped together: a failure keeps earlier chunks deleted.
    QCoro::Task<qint64> deleteHistoryByRefIds(QStringList mediaRefIds);
    qint64 deleteHistoryByRefIds(DbConnection& c, const QStringList& mediaRefIds) const;

    // Every row whose media reference id begins with the source id and ":".
    QCoro::Task<qint64> deleteHistoryBySourceId(QString sourceId);
    qint64 deleteHistoryBySourceId(DbConnection& c, const QString& sourceId) const;

    QCoro::Task<qint64> clearAllHistory();
    qint64 clearAllHistory(DbConnection& c) const;

private:
    AppDatabase& db_;
};

} // namespace kestro

#pragma once

#include <QCoroTask>
#include <QString>
#include <vector>

#include "data/database/app_database.h"
#include "data/database/db_connection.h"
#include "data/database/rows/pending_playback_report_row.h"
#include "toolkit/timestamp.h"

namespace kestro {

// The queue of progress reports a media server did not receive ("pending_playback_reports"),
// one entry per (source id, item id). Each operation has an async form that runs on the
// connection thread and a form over a DbConnection that joins the caller's running
// transaction. Updates and deletes answer the number of rows changed.
class PendingReportDao {
public:
    // An entry with this many failed deliveries or more is exhausted and purged.
    static constexpr qint64 kMaxAttempts = 8;

    explicit PendingReportDao(AppDatabase& db) : db_(db) {}

    // Every queued entry, in no particular order.
    QCoro::Task<std::vector<PendingPlaybackReportRow>> getAll();
    std::vector<PendingPlaybackReportRow> getAll(DbConnection& c) const;

    // Queues the report with no attempts; an entry of the same item is overwritten and its
    // count starts again at 0.
    QCoro::Task<> enqueue(QString sourceId, QString itemId, qint64 positionMs,
                          Timestamp occurredAt);
    void enqueue(DbConnection& c, const QString& sourceId, const QString& itemId, qint64 positionMs,
                 const Timestamp& occurredAt) const;

    QCoro::Task<qint64> remove(QString sourceId, QString itemId);
    qint64 remove(DbConnection& c, const QString& sourceId, const QString& itemId) const;

    // Sets the entry's count to the caller's `currentAttempts` + 1.
    QCoro::Task<qint64> bumpAttempt(QString sourceId, QString itemId, qint64 currentAttempts);
    qint64 bumpAttempt(DbConnection& c, const QString& sourceId, const QString& itemId,
                       qint64 currentAttempts) const;

    // The same two changes, made only while the entry still holds what `read` holds
    // (position, occurred-at and count): an entry queued anew meanwhile is left for the next
    // flush. One statement each, so nothing can land between the check and the change.
    QCoro::Task<qint64> removeIfUnchanged(PendingPlaybackReportRow read);
    qint64 removeIfUnchanged(DbConnection& c, const PendingPlaybackReportRow& read) const;
    // Removes, in one transaction, each entry that still holds what its row in `read` holds;
    // answers how many went.
    QCoro::Task<qint64> removeEachIfUnchanged(std::vector<PendingPlaybackReportRow> read);
    QCoro::Task<qint64> bumpAttemptIfUnchanged(PendingPlaybackReportRow read);
    qint64 bumpAttemptIfUnchanged(DbConnection& c, const PendingPlaybackReportRow& read) const;

    QCoro::Task<qint64> removeForSource(QString sourceId);
    qint64 removeForSource(DbConnection& c, const QString& sourceId) const;

    // Deletes every entry with kMaxAttempts or more attempts.
    QCoro::Task<qint64> purgeExhausted();
    qint64 purgeExhausted(DbConnection& c) const;

private:
    AppDatabase& db_;
};

} // namespace kestro

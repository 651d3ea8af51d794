/*
 * Keeps the retry queue of undelivered progress reports in SQLite. A coroutine form packs its
 * arguments into a closure, awaits it through db_, and that closure calls the DbConnection
 * overload of the same name, where the SQL is put together. removeEachIfUnchanged is the exception
 * in that it has no such overload and runs its loop inside db_.transaction. A delivery pass reads
 * rows with getAll and hands those same rows back to the IfUnchanged forms, which compare the
 * stored values with them.
 */
#include "data/database/daos/pending_report_dao.h"

#include <utility>

namespace kestro {

namespace {
// Two placeholders, source id first and item id second; argument lists used with it must keep that
// order.
const QString kEntryWhere = QStringLiteral("\"source_id\" = ? AND \"item_id\" = ?");
// Extends kEntryWhere, so it has to stay defined below it: constants of one file are initialized
// from top to bottom.
const QString kUnchangedWhere =
    kEntryWhere + QStringLiteral(" AND \"position_ms\" = ? AND \"occurred_at\" = ? AND "
                                 "\"attempt_count\" = ?");

// The five values follow the placeholders of kUnchangedWhere one by one, so a change to either
// needs the same change to the other. The time goes through sqlTimestamp because SQLite compares
// it with the column's stored form.
SqlArgs unchangedArgs(const PendingPlaybackReportRow& read) {
    return {read.sourceId, read.itemId, read.positionMs, sqlTimestamp(read.occurredAt),
            read.attemptCount};
}
} // namespace

QCoro::Task<std::vector<PendingPlaybackReportRow>> PendingReportDao::getAll() {
    // The closure holds the DAO by pointer, so the DAO must live until the awaited task is done.
    auto body = [this](DbConnection& c) { return getAll(c); };
    co_return co_await db_.run(std::move(body));
}

std::vector<PendingPlaybackReportRow> PendingReportDao::getAll(DbConnection& c) const {
    return c.selectRows<PendingPlaybackReportRow>(
        QStringLiteral("SELECT * FROM \"pending_playback_reports\""));
}

QCoro::Task<> PendingReportDao::enqueue(QString sourceId, QString itemId, qint64 positionMs,
                                        Timestamp occurredAt) {
    // Arguments are taken by value and copied into the closure, so nothing in it refers to the
    // caller's variables while the coroutine is suspended.
    auto body = [=, this](DbConnection& c) {
        enqueue(c, sourceId, itemId, positionMs, occurredAt);
    };
    co_await db_.run(std::move(body));
}

void PendingReportDao::enqueue(DbConnection& c, const QString& sourceId, const QString& itemId,
                               qint64 positionMs, const Timestamp& occurredAt) const {
    const auto change = PendingPlaybackReportsCompanion::insert(sourceId, itemId, positionMs,
                                                                occurredAt, qint64(0));
    // "excluded" is SQLite's name for the row the insert tried to add, so position and time come
    // from the new report while the count is a literal 0. An entry at 60000 with 5 attempts that
    // is queued again at 90000 ends as 90000 with 0 attempts.
    const ColumnMap onConflict{{QStringLiteral("position_ms"),
                                SqlExpression{QStringLiteral("\"excluded\".\"position_ms\"")}},
                               {QStringLiteral("occurred_at"),
                                SqlExpression{QStringLiteral("\"excluded\".\"occurred_at\"")}},
                               {QStringLiteral("attempt_count"), qint64(0)}};
    // The conflict target is the pair of key columns; SQLite accepts it only if a unique index or
    // primary key covers exactly that pair.
    c.upsert(PendingPlaybackReportsCompanion::table(), change.toColumns(),
             {QStringLiteral("source_id"), QStringLiteral("item_id")}, onConflict,
             change.toString());
}

QCoro::Task<qint64> PendingReportDao::remove(QString sourceId, QString itemId) {
    auto body = [=, this](DbConnection& c) { return remove(c, sourceId, itemId); };
    co_return co_await db_.run(std::move(body));
}

qint64 PendingReportDao::remove(DbConnection& c, const QString& sourceId,
                                const QString& itemId) const {
    return c.remove(pendingPlaybackReportsTable(), kEntryWhere, {sourceId, itemId});
}

QCoro::Task<qint64> PendingReportDao::bumpAttempt(QString sourceId, QString itemId,
                                                  qint64 currentAttempts) {
    auto body = [=, this](DbConnection& c) {
        return bumpAttempt(c, sourceId, itemId, currentAttempts);
    };
    co_return co_await db_.run(std::move(body));
}

// The new count is worked out from the argument, not from the row: passing 2 stores 3 whatever the
// row held. Position and time are left out of the change set and keep their values.
qint64 PendingReportDao::bumpAttempt(DbConnection& c, const QString& sourceId,
                                     const QString& itemId, qint64 currentAttempts) const {
    PendingPlaybackReportsCompanion change;
    change.attemptCount = currentAttempts + 1;
    return c.update(change, kEntryWhere, {sourceId, itemId});
}

QCoro::Task<qint64> PendingReportDao::removeIfUnchanged(PendingPlaybackReportRow read) {
    auto body = [read = std::move(read), this](DbConnection& c) {
        return removeIfUnchanged(c, read);
    };
    co_return co_await db_.run(std::move(body));
}

// If the item was queued again with another position after `read` was taken, the condition matches
// no row and the answer is 0.
qint64 PendingReportDao::removeIfUnchanged(DbConnection& c,
                                           const PendingPlaybackReportRow& read) const {
    return c.remove(pendingPlaybackReportsTable(), kUnchangedWhere, unchangedArgs(read));
}

QCoro::Task<qint64>
PendingReportDao::removeEachIfUnchanged(std::vector<PendingPlaybackReportRow> read) {
    // The rows are moved into the closure, which owns them for the whole transaction. Three rows
    // read, one of them queued anew since, give 1 + 0 + 1 = 2.
    auto body = [read = std::move(read), this](DbConnection& c) {
        qint64 removed = 0;
        for (const PendingPlaybackReportRow& row : read)
            removed += removeIfUnchanged(c, row);
        return removed;
    };
    co_return co_await db_.transaction(std::move(body));
}

QCoro::Task<qint64> PendingReportDao::bumpAttemptIfUnchanged(PendingPlaybackReportRow read) {
    auto body = [read = std::move(read), this](DbConnection& c) {
        return bumpAttemptIfUnchanged(c, read);
    };
    co_return co_await db_.run(std::move(body));
}

// The old count is part of the condition, so one read row can raise the count just once: with 2
// read, the first call stores 3, and a second call with the same row finds no count of 2 and
// answers 0.
qint64 PendingReportDao::bumpAttemptIfUnchanged(DbConnection& c,
                                                const PendingPlaybackReportRow& read) const {
    PendingPlaybackReportsCompanion change;
    change.attemptCount = read.attemptCount + 1;
    return c.update(change, kUnchangedWhere, unchangedArgs(read));
}

QCoro::Task<qint64> PendingReportDao::removeForSource(QString sourceId) {
    auto body = [=, this](DbConnection& c) { return removeForSource(c, sourceId); };
    co_return co_await db_.run(std::move(body));
}

qint64 PendingReportDao::removeForSource(DbConnection& c, const QString& sourceId) const {
    return c.remove(pendingPlaybackReportsTable(), QStringLiteral("\"source_id\" = ?"), {sourceId});
}

QCoro::Task<qint64> PendingReportDao::purgeExhausted() {
    auto body = [this](DbConnection& c) { return purgeExhausted(c); };
    co_return co_await db_.run(std::move(body));
}

// The limit itself is included: 7 attempts stay, 8 go.
qint64 PendingReportDao::purgeExhausted(DbConnection& c) const {
    return c.remove(pendingPlaybackReportsTable(), QStringLiteral("\"attempt_count\" >= ?"),
                    {kMaxAttempts});
}

} // namespace kestro

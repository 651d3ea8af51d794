#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "data/database/app_database.h"
#include "data/database/db_connection.h"
#include "data/database/rows/source_row.h"
#include "toolkit/timestamp.h"

namespace kestro {

// The configured sources ("sources"). Each operation has an async form that runs on the
// connection thread and a form over a DbConnection that joins the caller's running
// transaction. Updates and deletes answer the number of rows changed.
class SourceDao {
public:
    using Rows = std::vector<SourceRow>;
    // (source id, sort order)
    using SortOrderEntry = std::pair<QString, qint64>;

    explicit SourceDao(AppDatabase& db) : db_(db) {}

    // Every row, in no particular order.
    QCoro::Task<Rows> getAllSources();
    Rows getAllSources(DbConnection& c) const;

    // Every row by sort_order ascending, now and again after every committed write to
    // "sources" (and every table-change notice for it).
    [[nodiscard]] std::unique_ptr<QueryWatch>
    watchAllSourcesOrdered(std::function<void(const Rows&)> onResult,
                           std::function<void(std::exception_ptr)> onError = {});

    QCoro::Task<std::optional<SourceRow>> getSourceById(QString id);
    std::optional<SourceRow> getSourceById(DbConnection& c, const QString& id) const;

    // The rows of those ids in no particular order; an empty list runs no statement.
    QCoro::Task<Rows> getSourcesByIds(QStringList ids);
    Rows getSourcesByIds(DbConnection& c, const QStringList& ids) const;

    // The largest sort_order, or -1 when there is no source.
    QCoro::Task<qint64> getMaxSortOrder();
    qint64 getMaxSortOrder(DbConnection& c) const;

    // A plain insert: an existing id fails with SQLite's constraint error. Answers the rowid.
    QCoro::Task<qint64> insertSource(SourcesCompanion source);
    qint64 insertSource(DbConnection& c, const SourcesCompanion& source) const;

    // Writes the present slots to the row named by the id slot; throws InvalidChangeSetError
    // before any statement when the id is absent.
    QCoro::Task<qint64> updateSource(SourcesCompanion source);
    qint64 updateSource(DbConnection& c, const SourcesCompanion& source) const;

    // Sets last_access only; updated_at stays as it was.
    QCoro::Task<qint64> updateLastAccess(QString id, Timestamp lastAccess);
    qint64 updateLastAccess(DbConnection& c, const QString& id, const Timestamp& lastAccess) const;

    QCoro::Task<qint64> updateOnlineStatus(QString id, bool isOnline);
    qint64 updateOnlineStatus(DbConnection& c, const QString& id, bool isOnline) const;

    QCoro::Task<qint64> updateSortOrder(QString id, qint64 sortOrder);
    qint64 updateSortOrder(DbConnection& c, const QString& id, qint64 sortOrder) const;

    // One update per entry, in list order, applied as a whole or not at all.
    QCoro::Task<> batchUpdateSortOrders(std::vector<SortOrderEntry> entries);
    void batchUpdateSortOrders(DbConnection& c, const std::vector<SortOrderEntry>& entries) const;

    QCoro::Task<qint64> deleteSource(QString id);
    qint64 deleteSource(DbConnection& c, const QString& id) const;

private:
    AppDatabase& db_;
};

} // namespace kestro

/*
 * Stores the configured sources and their state, and lets a caller watch the ordered list. One-off
 * operations go from a coroutine through db_.run to the DbConnection overload of the same name,
 * which runs the SQL. The watch takes another path: it gives db_ a table name, a query and two
 * callbacks, and gets back an object that the caller owns. The narrow updates fill one slot of an
 * empty change set, so columns they don't name keep their values.
 */
#include "data/database/daos/source_dao.h"

namespace kestro {

namespace {

// The table the watch is registered for; it must name the table that selectOrdered reads, since
// the two are tied together only by this string.
const QString kSourcesTable = QStringLiteral("sources");

// A free function, so the watch's query needs no pointer to the DAO. Sources with equal sort_order
// have no fixed order among themselves.
SourceDao::Rows selectOrdered(DbConnection& c) {
    return c.selectRows<SourceRow>(
        QStringLiteral("SELECT * FROM \"sources\" ORDER BY \"sort_order\" ASC"));
}

} // namespace

QCoro::Task<SourceDao::Rows> SourceDao::getAllSources() {
    auto body = [this](DbConnection& c) { return getAllSources(c); };
    co_return co_await db_.run(std::move(body));
}

SourceDao::Rows SourceDao::getAllSources(DbConnection& c) const {
    return c.selectRows<SourceRow>(QStringLiteral("SELECT * FROM \"sources\""));
}

std::unique_ptr<QueryWatch>
SourceDao::watchAllSourcesOrdered(std::function<void(const Rows&)> onResult,
                                  std::function<void(std::exception_ptr)> onError) {
    // Spelled out as a std::function with its result type to fit the Rows that watch is
    // instantiated with; the closure captures nothing.
    std::function<Rows(DbConnection&)> query = [](DbConnection& c) { return selectOrdered(c); };
    // Both callbacks are moved on, and the returned pointer makes the caller the owner of the
    // watch.
    return db_.watch<Rows>({kSourcesTable}, std::move(query), std::move(onResult),
                           std::move(onError));
}

QCoro::Task<std::optional<SourceRow>> SourceDao::getSourceById(QString id) {
    auto body = [=, this](DbConnection& c) { return getSourceById(c, id); };
    co_return co_await db_.run(std::move(body));
}

std::optional<SourceRow> SourceDao::getSourceById(DbConnection& c, const QString& id) const {
    return c.selectSingleRow<SourceRow>(
        QStringLiteral("SELECT * FROM \"sources\" WHERE \"id\" = ?"), {id});
}

QCoro::Task<SourceDao::Rows> SourceDao::getSourcesByIds(QStringList ids) {
    // Answers here without a trip to the connection thread; the DbConnection form repeats the
    // check for callers that come to it directly.
    if (ids.isEmpty())
        co_return Rows{};
    auto body = [=, this](DbConnection& c) { return getSourcesByIds(c, ids); };
    co_return co_await db_.run(std::move(body));
}

// Rows come back in no particular order, not in that of `ids`. An id without a row is simply
// missing, and a repeated id still gives its row once, as IN only tests membership.
SourceDao::Rows SourceDao::getSourcesByIds(DbConnection& c, const QStringList& ids) const {
    if (ids.isEmpty())
        return {};
    QStringList placeholders;
    SqlArgs args;
    // Adds one placeholder and one argument per id, in step, so three ids make "IN (?, ?, ?)" with
    // three bound values. The ids never become part of the SQL text. The list must stay within
    // SQLite's limit on bound parameters.
    for (const QString& id : ids) {
        placeholders << QStringLiteral("?");
        args.emplace_back(id);
    }
    return c.selectRows<SourceRow>(QStringLiteral("SELECT * FROM \"sources\" WHERE \"id\" IN (") +
                                       placeholders.join(QStringLiteral(", ")) + QLatin1Char(')'),
                                   args);
}

QCoro::Task<qint64> SourceDao::getMaxSortOrder() {
    auto body = [this](DbConnection& c) { return getMaxSortOrder(c); };
    co_return co_await db_.run(std::move(body));
}

// An empty table makes MAX return a single row with NULL, which value_or turns into -1; a caller
// that adds 1 then gives the first source order 0.
qint64 SourceDao::getMaxSortOrder(DbConnection& c) const {
    const auto row =
        c.selectSingle(QStringLiteral("SELECT MAX(sort_order) as max_order FROM sources"));
    if (!row)
        return -1;
    return RowReader(*row).optInteger(QStringLiteral("max_order")).value_or(-1);
}

QCoro::Task<qint64> SourceDao::insertSource(SourcesCompanion source) {
    auto body = [=, this](DbConnection& c) { return insertSource(c, source); };
    co_return co_await db_.run(std::move(body));
}

// The answer is the database's row id, not the source's own id, which is text and comes in with
// the change set.
qint64 SourceDao::insertSource(DbConnection& c, const SourcesCompanion& source) const {
    return c.insert(source);
}

QCoro::Task<qint64> SourceDao::updateSource(SourcesCompanion source) {
    auto body = [=, this](DbConnection& c) { return updateSource(c, source); };
    co_return co_await db_.run(std::move(body));
}

// Without an id there is no row to aim at, so this throws before any statement; the dereference
// below relies on that check. An id that matches no row isn't an error and answers 0.
qint64 SourceDao::updateSource(DbConnection& c, const SourcesCompanion& source) const {
    if (!source.id.value()) {
        throw InvalidChangeSetError(source.toString(),
                                    {QStringLiteral("id: must be present to name the row")});
    }
    return c.update(source, kWhereIdIs, {*source.id.value()});
}

QCoro::Task<qint64> SourceDao::updateLastAccess(QString id, Timestamp lastAccess) {
    auto body = [=, this](DbConnection& c) { return updateLastAccess(c, id, lastAccess); };
    co_return co_await db_.run(std::move(body));
}

// The time comes from the caller in both forms; no clock is read here.
qint64 SourceDao::updateLastAccess(DbConnection& c, const QString& id,
                                   const Timestamp& lastAccess) const {
    SourcesCompanion change;
    change.lastAccess = lastAccess;
    return c.update(change, kWhereIdIs, {id});
}

QCoro::Task<qint64> SourceDao::updateOnlineStatus(QString id, bool isOnline) {
    auto body = [=, this](DbConnection& c) { return updateOnlineStatus(c, id, isOnline); };
    co_return co_await db_.run(std::move(body));
}

qint64 SourceDao::updateOnlineStatus(DbConnection& c, const QString& id, bool isOnline) const {
    SourcesCompanion change;
    change.isOnline = isOnline;
    return c.update(change, kWhereIdIs, {id});
}

QCoro::Task<qint64> SourceDao::updateSortOrder(QString id, qint64 sortOrder) {
    auto body = [=, this](DbConnection& c) { return updateSortOrder(c, id, sortOrder); };
    co_return co_await db_.run(std::move(body));
}

// Moves this source only; others keep their order, even if one already has the same number.
qint64 SourceDao::updateSortOrder(DbConnection& c, const QString& id, qint64 sortOrder) const {
    SourcesCompanion change;
    change.sortOrder = sortOrder;
    return c.update(change, kWhereIdIs, {id});
}

QCoro::Task<> SourceDao::batchUpdateSortOrders(std::vector<SortOrderEntry> entries) {
    // Goes through run because the DbConnection form opens its own transaction.
    auto body = [=, this](DbConnection& c) { batchUpdateSortOrders(c, entries); };
    co_await db_.run(std::move(body));
}

// One transaction around all the updates, so a failure midway doesn't leave old and new orders
// mixed. The row counts are dropped, so an entry whose id has no row is passed over, and for a
// repeated id the last entry wins.
void SourceDao::batchUpdateSortOrders(DbConnection& c,
                                      const std::vector<SortOrderEntry>& entries) const {
    c.transaction([&](DbConnection& inner) {
        for (const auto& [id, sortOrder] : entries)
            updateSortOrder(inner, id, sortOrder);
    });
}

QCoro::Task<qint64> SourceDao::deleteSource(QString id) {
    auto body = [=, this](DbConnection& c) { return deleteSource(c, id); };
    co_return co_await db_.run(std::move(body));
}

// The statement names the "sources" table alone; queued reports of the source have their own
// removal in PendingReportDao::removeForSource. Answers 0 when no row has the id.
qint64 SourceDao::deleteSource(DbConnection& c, const QString& id) const {
    return c.remove(sourcesTable(), kWhereIdIs, {id});
}

} // namespace kestro

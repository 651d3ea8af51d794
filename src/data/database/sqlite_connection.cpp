/*
 * Runs SQL over one SQLite handle and tells a publisher which tables changed once the change is
 * committed. A call goes through prepare, which caches the compiled statement together with the
 * tables it writes, then bind, then a step loop, and ResetOnExit readies the statement for its
 * next use. Written tables gather in levels_, one set for each open transaction level, and reach
 * committed when the outermost level commits, or at once when none is open. While onRow handles a
 * row, prepare refuses any statement.
 */
#include "data/database/sqlite_connection.h"

#include <QFile>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "data/database/row_reader.h"
#include "toolkit/async/failure_report.h"

namespace kestro {

namespace {

constexpr qsizetype kStatementCacheLimit = 256;

// Shared by every connection of the process, so no two hand out the same stamp.
std::atomic<quint64> nextSqliteWriteStamp{1};

// The atomic increment keeps stamps unique across threads; relaxed ordering only means that a
// stamp publishes no other data between them.
quint64 takeSqliteWriteStamp() {
    return nextSqliteWriteStamp.fetch_add(1, std::memory_order_relaxed);
}

// Finishes one use of a cached statement, whatever happened during it.
struct ResetOnExit {
    sqlite3_stmt* stmt;
    // Runs on error paths too. The reset lets the statement be bound again, and clearing drops the
    // old texts and blobs, which a reset alone would keep.
    ~ResetOnExit() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

SqlValue columnValue(sqlite3_stmt* stmt, int index) {
    // Asked before a value is fetched, because the type is undefined once SQLite has converted the
    // column.
    switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(stmt, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, index);
    case SQLITE_TEXT: {
        // The file keeps UTF-8: one conversion here instead of SQLite's to UTF-16 plus a copy.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
        // Read after sqlite3_column_text, so it counts UTF-8 bytes: "é" gives 2.
        const int bytes = sqlite3_column_bytes(stmt, index);
        return QString::fromUtf8(text, bytes);
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, index));
        const int bytes = sqlite3_column_bytes(stmt, index);
        // SQLite returns a null pointer for an empty blob; QByteArray("") is empty without being a
        // null array.
        return bytes > 0 ? QByteArray(data, bytes) : QByteArray("");
    }
    default:
        return SqlNull{};
    }
}

// A plain value becomes a mark and joins args, so callers must call this in the order in which the
// marks appear in the SQL. An expression such as "usage_count" + 1 goes into the text itself and
// adds no argument.
QString placeholderOrExpression(const SqlValue& value, SqlArgs& args) {
    if (const auto* expression = std::get_if<SqlExpression>(&value))
        return expression->sql;
    args.push_back(value);
    return QStringLiteral("?");
}

QString columnMapText(const TableInfo& table, const ColumnMap& columns) {
    QStringList parts;
    for (const auto& [name, value] : columns) {
        const ColumnInfo* c = table.findColumn(name);
        parts.append((c ? c->field : name) + QStringLiteral(": ") + sqlValueText(value));
    }
    return recordText(table.name, parts);
}

} // namespace

SqliteConnection::SqliteConnection(const QString& path, bool create, Publisher publish)
    : publish_(std::move(publish)), openStamp_(takeSqliteWriteStamp()) {
    // NOMUTEX turns off SQLite's locking of the connection, so two threads must not use it at the
    // same time.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    const QByteArray file = QFile::encodeName(path);
    // A new database is its owner's alone; its journals take the same mode from it.
    if (create && !file.isEmpty() && !file.startsWith(':')) {
        // O_EXCL makes this fail for an existing file, whose mode then stays as it is. The failure
        // is ignored because sqlite3_open_v2 makes its own attempt, and SQLite takes an empty file
        // as a new database.
        const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    const int rc = sqlite3_open_v2(file.constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle with the detailed message; it is null when
        // SQLite could not allocate one.
        const QString message =
            db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int code = db_ ? sqlite3_extended_errcode(db_) : rc;
        // The destructor does not run when the constructor throws, so the handle is released here;
        // closing null does nothing.
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError(code, QStringLiteral("could not open %1: %2").arg(path, message));
    }
    sqlite3_extended_result_codes(db_, 1);
    // SQLite keeps this pointer, so the object must stay at its address while the handle is open.
    sqlite3_set_authorizer(db_, &SqliteConnection::authorize, this);
}

SqliteConnection::~SqliteConnection() {
    // Statements go first, since sqlite3_close refuses to close a handle that still has some.
    for (Statement& s : cache_)
        sqlite3_finalize(s.stmt);
    cache_.clear();
    sqlite3_close(db_);
}

// SQLite calls this while it compiles a statement, with the table name in a for an insert, update
// or delete. It observes and denies nothing. Tables written by triggers are reported too, so an
// insert whose trigger updates a second table yields both names.
int SqliteConnection::authorize(void* self, int action, const char* a, const char*, const char*,
                                const char*) {
    auto* connection = static_cast<SqliteConnection*>(self);
    if (!connection->collecting_ || !a)
        return SQLITE_OK;
    if (action != SQLITE_INSERT && action != SQLITE_UPDATE && action != SQLITE_DELETE)
        return SQLITE_OK;
    // SQLite's own tables (the schema, sqlite_sequence) are nobody's watched data.
    if (std::strncmp(a, "sqlite_", 7) == 0)
        return SQLITE_OK;
    connection->collecting_->insert(QString::fromUtf8(a));
    return SQLITE_OK;
}

// Call it right after the failing call: code and message describe the handle's latest one. The
// exception is built before ResetOnExit unwinds.
void SqliteConnection::fail(const QString& sql) const {
    throw SqliteError(sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)), sql);
}

// Returns a cache entry that a later prepare may finalize when the cache is full, so do not hold
// the reference across another call. Only the first statement of a text is compiled.
SqliteConnection::Statement& SqliteConnection::prepare(const QString& sql) {
    // A statement of the row callback would reset or finalize the one being stepped.
    if (streaming_ > 0)
        throw SqliteError(SQLITE_MISUSE,
                          QStringLiteral("a statement was issued while the rows of another "
                                         "were being read"),
                          sql);
    auto found = cache_.find(sql);
    if (found != cache_.end())
        return *found;
    if (cache_.size() >= kStatementCacheLimit) {
        // No statement is being stepped while another is prepared (see streaming_), so the
        // whole cache may go.
        for (Statement& s : cache_)
            sqlite3_finalize(s.stmt);
        cache_.clear();
    }
    Statement statement;
    collecting_ = &statement.writes;
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare16_v3(db_, sql.utf16(), int(sql.size() * sizeof(char16_t)),
                                        SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    // Cleared before any throw below, because it points into the local statement.
    collecting_ = nullptr;
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(sql);
    }
    // Blank text or a lone comment compiles to no statement without an error.
    if (!stmt)
        throw SqliteError(SQLITE_MISUSE, QStringLiteral("empty statement"), sql);
    statement.stmt = stmt;
    return *cache_.insert(sql, std::move(statement));
}

void SqliteConnection::bind(sqlite3_stmt* stmt, const SqlArgs& args, const QString& sql) {
    // SQLite would read an unbound parameter as NULL, so a wrong count is refused before anything
    // runs.
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != int(args.size())) {
        throw SqliteError(SQLITE_RANGE,
                          QStringLiteral("the statement takes %1 values, %2 given")
                              .arg(expected)
                              .arg(args.size()),
                          sql);
    }
    for (int i = 0; i < int(args.size()); ++i) {
        const SqlValue& value = args[size_t(i)];
        int rc = SQLITE_OK;
        if (std::holds_alternative<SqlNull>(value)) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else if (const auto* integer = std::get_if<qint64>(&value)) {
            rc = sqlite3_bind_int64(stmt, i + 1, *integer);
        } else if (const auto* real = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(stmt, i + 1, *real);
        } else if (const auto* text = std::get_if<QString>(&value)) {
            // The length is in bytes, two for each UTF-16 unit. SQLITE_TRANSIENT makes SQLite copy
            // the text, so args need not outlive the call.
            rc = sqlite3_bind_text16(stmt, i + 1, text->utf16(),
                                     int(text->size() * sizeof(char16_t)), SQLITE_TRANSIENT);
        } else if (const auto* bytes = std::get_if<QByteArray>(&value)) {
            // An empty array is an empty blob, not NULL.
            rc = bytes->isEmpty() ? sqlite3_bind_zeroblob(stmt, i + 1, 0)
                                  : sqlite3_bind_blob(stmt, i + 1, bytes->constData(),
                                                      int(bytes->size()), SQLITE_TRANSIENT);
        } else {
            // Reached when an expression sits among plain arguments such as whereArgs; those in a
            // column map went into the SQL text earlier.
            throw SqliteError(SQLITE_MISUSE,
                              QStringLiteral("an SQL expression cannot be bound as a value"), sql);
        }
        if (rc != SQLITE_OK)
            fail(sql);
    }
}

std::vector<SqlRow> SqliteConnection::select(const QString& sql, const SqlArgs& args) {
    std::vector<SqlRow> rows;
    selectEach(sql, args, [&rows](const SqlRow& row) { rows.push_back(row); });
    return rows;
}

// Streams rows through one reused SqlRow, so onRow must copy what it wants to keep, as select
// does. With no rows, onRow is not called.
void SqliteConnection::selectEach(const QString& sql, const SqlArgs& args,
                                  const std::function<void(const SqlRow&)>& onRow) {
    Statement& statement = prepare(sql);
    sqlite3_stmt* stmt = statement.stmt;
    const TableSet writes = statement.writes;
    ResetOnExit reset{stmt};
    bind(stmt, args, sql);
    const sqlite3_int64 before = sqlite3_total_changes64(db_);
    SqlRow row;
    int columns = 0;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail(sql);
        if (!row.names_) {
            // Read at the first row: a re-prepare after a schema change may change them.
            columns = sqlite3_column_count(stmt);
            QStringList list;
            list.reserve(columns);
            for (int i = 0; i < columns; ++i)
                list.append(QString::fromUtf8(sqlite3_column_name(stmt, i)));
            row.names_ = std::make_shared<const QStringList>(std::move(list));
            row.values_.resize(size_t(columns));
        }
        for (int i = 0; i < columns; ++i)
            row.values_[size_t(i)] = columnValue(stmt, i);
        // From here prepare throws until Leave counts back down, which also happens when onRow
        // throws.
        ++streaming_;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{streaming_};
        onRow(row);
    }
    // A select that writes (INSERT ... RETURNING) is a write like any other.
    if (!writes.isEmpty() && sqlite3_total_changes64(db_) != before)
        recordWrites(writes);
}

// Returns the rows changed directly, and records both the tables named by the caller and those
// found at compile time. For an update of 3 rows whose trigger inserts 3 more, the total grows by
// 6 but the result is 3.
qint64 SqliteConnection::runWrite(const QString& sql, const SqlArgs& args, TableSet writes) {
    Statement& statement = prepare(sql);
    sqlite3_stmt* stmt = statement.stmt;
    writes.unite(statement.writes);
    ResetOnExit reset{stmt};
    bind(stmt, args, sql);
    const sqlite3_int64 before = sqlite3_total_changes64(db_);
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail(sql);
    }
    // sqlite3_changes keeps the count of the last data change, so a statement that changed
    // nothing (DDL, a PRAGMA) must not report it.
    if (sqlite3_total_changes64(db_) == before)
        return 0;
    // Read before recordWrites, whose publisher could run statements that replace the count.
    const qint64 changed = sqlite3_changes64(db_);
    if (!writes.isEmpty())
        recordWrites(writes);
    return changed;
}

void SqliteConnection::runControl(const QString& sql) {
    Statement& statement = prepare(sql);
    ResetOnExit reset{statement.stmt};
    for (;;) {
        const int rc = sqlite3_step(statement.stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail(sql);
    }
}

qint64 SqliteConnection::execute(const QString& sql, const SqlArgs& args, const TableSet& writes) {
    return runWrite(sql, args, writes);
}

void SqliteConnection::check(const TableInfo& table, const ColumnMap& columns, bool isInsert,
                             const QString& changeSetText) const {
    // Runs before any SQL is built, so a rejected change set never reaches SQLite.
    const QStringList failures = table.integrityFailures(columns, isInsert);
    if (failures.isEmpty())
        return;
    throw InvalidChangeSetError(
        changeSetText.isEmpty() ? columnMapText(table, columns) : changeSetText, failures);
}

qint64 SqliteConnection::insert(const TableInfo& table, const ColumnMap& columns, InsertMode mode,
                                const QString& changeSetText) {
    check(table, columns, true, changeSetText);
    QString sql = QStringLiteral("INSERT");
    if (mode == InsertMode::orReplace)
        sql += QStringLiteral(" OR REPLACE");
    if (mode == InsertMode::orIgnore)
        sql += QStringLiteral(" OR IGNORE");
    sql += QStringLiteral(" INTO ") + quotedIdentifier(table.name);
    SqlArgs args;
    // SQLite has no form for an empty column list, so a change set without columns inserts a row
    // of defaults.
    if (columns.empty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList names, values;
        for (const auto& [name, value] : columns) {
            names.append(quotedIdentifier(name));
            values.append(placeholderOrExpression(value, args));
        }
        sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
               QStringLiteral(") VALUES (") + values.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    const qint64 changed = runWrite(sql, args, TableSet{table.name});
    // After an ignored insert SQLite still reports the row id of an earlier one, so 0 is returned
    // instead.
    return changed > 0 ? qint64(sqlite3_last_insert_rowid(db_)) : 0;
}

// Needs at least one column and one conflict target, since both lists are written in parentheses
// with no form for an empty one. The target has to match a unique or primary key.
qint64 SqliteConnection::upsert(const TableInfo& table, const ColumnMap& columns,
                                const QStringList& conflictTarget, const ColumnMap& onConflict,
                                const QString& changeSetText) {
    check(table, columns, true, changeSetText);
    check(table, onConflict, false, changeSetText);
    // Marks are numbered from left to right, so the VALUES arguments must go in before those of
    // UPDATE SET.
    SqlArgs args;
    QStringList names, values, targets, sets;
    for (const auto& [name, value] : columns) {
        names.append(quotedIdentifier(name));
        values.append(placeholderOrExpression(value, args));
    }
    for (const QString& key : conflictTarget)
        targets.append(quotedIdentifier(key));
    for (const auto& [name, value] : onConflict)
        sets.append(quotedIdentifier(name) + QStringLiteral(" = ") +
                    placeholderOrExpression(value, args));
    QString sql = QStringLiteral("INSERT INTO ") + quotedIdentifier(table.name) +
                  QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
                  QStringLiteral(") VALUES (") + values.join(QStringLiteral(", ")) +
                  QStringLiteral(") ON CONFLICT (") + targets.join(QStringLiteral(", ")) +
                  QStringLiteral(") DO ");
    // With nothing to set, a conflicting row is left as it is and the call returns 0.
    sql += sets.isEmpty() ? QStringLiteral("NOTHING")
                          : QStringLiteral("UPDATE SET ") + sets.join(QStringLiteral(", "));
    return runWrite(sql, args, TableSet{table.name});
}

qint64 SqliteConnection::update(const TableInfo& table, const ColumnMap& columns,
                                const QString& where, const SqlArgs& whereArgs,
                                const QString& changeSetText) {
    check(table, columns, false, changeSetText);
    if (columns.empty())
        return 0;
    SqlArgs args;
    QStringList sets;
    for (const auto& [name, value] : columns)
        sets.append(quotedIdentifier(name) + QStringLiteral(" = ") +
                    placeholderOrExpression(value, args));
    QString sql = QStringLiteral("UPDATE ") + quotedIdentifier(table.name) +
                  QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
    // An empty where updates every row. The text is used as SQL, so values belong in whereArgs.
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    // The WHERE marks follow the SET marks: two set values and one where value bind as 1, 2 and 3.
    args.insert(args.end(), whereArgs.begin(), whereArgs.end());
    return runWrite(sql, args, TableSet{table.name});
}

qint64 SqliteConnection::remove(const TableInfo& table, const QString& where,
                                const SqlArgs& whereArgs) {
    QString sql = QStringLiteral("DELETE FROM ") + quotedIdentifier(table.name);
    // An empty where deletes every row of the table.
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return runWrite(sql, whereArgs, TableSet{table.name});
}

void SqliteConnection::recordWrites(const TableSet& tables) {
    if (tables.isEmpty())
        return;
    // Outside a transaction the write is already final; inside one it waits in the innermost
    // level, which may still roll back.
    if (levels_.empty()) {
        committed(tables);
    } else {
        levels_.back().unite(tables);
    }
}

void SqliteConnection::committed(const TableSet& tables) {
    // All tables of one commit share a stamp, stored before publishing so that the publisher
    // already sees the new value.
    const quint64 stamp = takeSqliteWriteStamp();
    for (const QString& table : tables)
        writeStamps_.insert(table, stamp);
    if (publish_)
        publish_(tables);
}

void SqliteConnection::notifyTablesChanged(const TableSet& tables) {
    // Inside a transaction this too is held back until the outermost commit.
    recordWrites(tables);
}

quint64 SqliteConnection::writeStamp(const QString& table) const {
    // A table not written since the open reports the opening stamp, which differs from that of any
    // other connection.
    return writeStamps_.value(table, openStamp_);
}

int SqliteConnection::userVersion() {
    const std::vector<SqlRow> rows = select(QStringLiteral("PRAGMA user_version"));
    if (rows.empty() || rows.front().values().empty())
        return 0;
    const SqlValue& value = rows.front().values().front();
    const auto* version = std::get_if<qint64>(&value);
    return version ? int(*version) : 0;
}

void SqliteConnection::setUserVersion(int version) {
    runControl(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// The first level is a real transaction and deeper ones are savepoints named by depth: the second
// is kestro_level_1, the third kestro_level_2. The level is added after SQLite accepts the
// statement, so a failed begin leaves levels_ unchanged.
void SqliteConnection::beginLevel() {
    if (levels_.empty()) {
        runControl(QStringLiteral("BEGIN"));
    } else {
        runControl(QStringLiteral("SAVEPOINT kestro_level_%1").arg(levels_.size()));
    }
    levels_.emplace_back();
}

// Needs an open level. If the COMMIT or RELEASE throws, the level stays in place for
// rollbackLevel.
void SqliteConnection::commitLevel() {
    if (levels_.size() == 1) {
        runControl(QStringLiteral("COMMIT"));
        TableSet written = std::move(levels_.back());
        // Popped before publishing, so a statement issued by the publisher no longer counts as
        // part of this transaction.
        levels_.pop_back();
        if (!written.isEmpty())
            committed(written);
        return;
    }
    runControl(QStringLiteral("RELEASE kestro_level_%1").arg(levels_.size() - 1));
    TableSet written = std::move(levels_.back());
    levels_.pop_back();
    // The parent inherits the tables, because an outer rollback would still undo these writes.
    levels_.back().unite(written);
}

void SqliteConnection::rollbackLevel() {
    if (levels_.empty())
        return;
    // Called while an error propagates: a failure here must not replace that error. SQLite may
    // already have rolled the whole transaction back (an I/O error, a full disk).
    try {
        if (levels_.size() == 1) {
            // Autocommit being on means that no transaction is open any more, and a ROLLBACK would
            // then fail.
            if (!sqlite3_get_autocommit(db_))
                runControl(QStringLiteral("ROLLBACK"));
        } else if (!sqlite3_get_autocommit(db_)) {
            const QString name = QStringLiteral("kestro_level_%1").arg(levels_.size() - 1);
            // ROLLBACK TO undoes the changes but keeps the savepoint open, so RELEASE has to
            // follow.
            runControl(QStringLiteral("ROLLBACK TO ") + name);
            runControl(QStringLiteral("RELEASE ") + name);
        }
    } catch (...) {
        bestEffort(FailureLevel::debug, QStringLiteral("SqliteConnection"),
                   QStringLiteral("Rolling back a failed transaction"));
    }
    // Drops the level's tables unpublished, and does so even after a failed rollback to keep the
    // depth in step with the caller.
    levels_.pop_back();
}

} // namespace kestro

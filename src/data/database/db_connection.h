#pragma once

#include <QString>
#include <QStringList>
#include <concepts>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

#include "data/database/sql_value.h"
#include "data/database/table_info.h"

struct sqlite3;

namespace kestro {

// A change set of one table: knows its table, maps its present slots and prints itself.
template <typename C>
concept ChangeSet = requires(const C& c) {
    { C::table() } -> std::same_as<const TableInfo&>;
    { c.toColumns() } -> std::same_as<ColumnMap>;
    { c.toString() } -> std::convertible_to<QString>;
};

// A row record that a result row maps to.
template <typename R>
concept RowRecord = requires(const SqlRow& row, const QString& prefix) {
    { R::fromRow(row, prefix) } -> std::same_as<R>;
};

enum class InsertMode { plain, orReplace, orIgnore };

// The synchronous face of the one SQLite connection. It exists only on the database's
// connection thread: an AppDatabase hands it to the bodies it runs there. Every data-access
// operation has a form over it, so that one transaction can chain several of them.
//
// Each write names its tables (typed writes name their own); the names are kept per
// transaction and savepoint and published when the outermost transaction commits, or at once
// outside one. Rolled-back writes are never published.
class DbConnection {
public:
    virtual ~DbConnection() = default;

    // Rows of a select, read by column name.
    virtual std::vector<SqlRow> select(const QString& sql, const SqlArgs& args = {}) = 0;
    // The same rows one at a time, without collecting them: `onRow` sees each row in turn, and
    // the row is valid only during that call, which must not issue statements. For large
    // results.
    virtual void selectEach(const QString& sql, const SqlArgs& args,
                            const std::function<void(const SqlRow&)>& onRow) = 0;
    // At most one row; TooManyRowsError when more match.
    std::optional<SqlRow> selectSingle(const QString& sql, const SqlArgs& args = {});

    template <RowRecord R> std::vector<R> selectRows(const QString& sql, const SqlArgs& args = {}) {
        std::vector<R> out;
        selectEach(sql, args, [&out](const SqlRow& row) { out.push_back(R::fromRow(row, {})); });
        return out;
    }
    template <RowRecord R>
    std::optional<R> selectSingleRow(const QString& sql, const SqlArgs& args = {}) {
        auto row = selectSingle(sql, args);
        if (!row)
            return std::nullopt;
        return R::fromRow(*row, {});
    }

    // A custom statement. `writes` names the tables it changes (empty for a statement that
    // changes none, such as VACUUM). Returns sqlite3_changes().
    virtual qint64 execute(const QString& sql, const SqlArgs& args = {},
                           const TableSet& writes = {}) = 0;

    // Typed writes over a table definition. The insert rules run first and throw
    // InvalidChangeSetError naming `changeSetText`; nothing is written then.
    // insert returns the new rowid (0 when an orIgnore insert inserted nothing); upsert, update
    // and remove return the rows changed.
    virtual qint64 insert(const TableInfo& table, const ColumnMap& columns,
                          InsertMode mode = InsertMode::plain,
                          const QString& changeSetText = {}) = 0;
    // INSERT ... ON CONFLICT (conflictTarget) DO UPDATE SET ...; values in `onConflict` may be
    // SqlExpression{"\"excluded\".\"col\""} to take the proposed row's value.
    virtual qint64 upsert(const TableInfo& table, const ColumnMap& columns,
                          const QStringList& conflictTarget, const ColumnMap& onConflict,
                          const QString& changeSetText = {}) = 0;
    // `where` is SQL with ? placeholders bound from `whereArgs`; empty means every row.
    virtual qint64 update(const TableInfo& table, const ColumnMap& columns, const QString& where,
                          const SqlArgs& whereArgs = {}, const QString& changeSetText = {}) = 0;
    virtual qint64 remove(const TableInfo& table, const QString& where = {},
                          const SqlArgs& whereArgs = {}) = 0;

    template <ChangeSet C> qint64 insert(const C& changeSet, InsertMode mode = InsertMode::plain) {
        return insert(C::table(), changeSet.toColumns(), mode, changeSet.toString());
    }
    template <ChangeSet C>
    qint64 update(const C& changeSet, const QString& where, const SqlArgs& whereArgs = {}) {
        return update(C::table(), changeSet.toColumns(), where, whereArgs, changeSet.toString());
    }

    // Runs `body` atomically: BEGIN at the outermost level, a SAVEPOINT inside another
    // transaction. A throw rolls back this level only and propagates unchanged.
    template <typename F> auto transaction(F&& body) -> std::invoke_result_t<F, DbConnection&> {
        beginLevel();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F, DbConnection&>>) {
                body(*this);
                commitLevel();
            } else {
                auto result = body(*this);
                commitLevel();
                return result;
            }
        } catch (...) {
            rollbackLevel();
            throw;
        }
    }
    virtual bool inTransaction() const = 0;

    // Tells the watchers of these tables that they changed, as a write would (kind "update").
    virtual void notifyTablesChanged(const TableSet& tables) = 0;

    // A number that changes with every committed write to `table` through this connection and
    // that no other connection of the process hands out, so a result kept beside it is current
    // while it stays the same. A transaction's writes count when it commits.
    virtual quint64 writeStamp(const QString& table) const = 0;

    virtual int userVersion() = 0;
    virtual void setUserVersion(int version) = 0;
    virtual sqlite3* handle() = 0;

protected:
    virtual void beginLevel() = 0;
    virtual void commitLevel() = 0;
    virtual void rollbackLevel() = 0;
};

} // namespace kestro

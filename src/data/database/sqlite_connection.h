#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

#include "data/database/db_connection.h"

struct sqlite3_stmt;

namespace kestro {

// The one SQLite connection of a database object, used only on its connection thread.
// Prepared statements are cached by their SQL text. The tables a statement writes are taken
// from its declaration and, as a safety net, from SQLite's authorizer when it is prepared;
// they are buffered per transaction level and handed to `publish` when the outermost level
// commits (at once outside a transaction). Statements that changed no row publish nothing.
class SqliteConnection final : public DbConnection {
public:
    using Publisher = std::function<void(const TableSet&)>;

    // Opens the file (creating it when `create`); throws SqliteError.
    SqliteConnection(const QString& path, bool create, Publisher publish);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    std::vector<SqlRow> select(const QString& sql, const SqlArgs& args = {}) override;
    void selectEach(const QString& sql, const SqlArgs& args,
                    const std::function<void(const SqlRow&)>& onRow) override;
    qint64 execute(const QString& sql, const SqlArgs& args = {},
                   const TableSet& writes = {}) override;
    qint64 insert(const TableInfo& table, const ColumnMap& columns,
                  InsertMode mode = InsertMode::plain, const QString& changeSetText = {}) override;
    qint64 upsert(const TableInfo& table, const ColumnMap& columns,
                  const QStringList& conflictTarget, const ColumnMap& onConflict,
                  const QString& changeSetText = {}) override;
    qint64 update(const TableInfo& table, const ColumnMap& columns, const QString& where,
                  const SqlArgs& whereArgs = {}, const QString& changeSetText = {}) override;
    qint64 remove(const TableInfo& table, const QString& where = {},
                  const SqlArgs& whereArgs = {}) override;
    bool inTransaction() const override { return !levels_.empty(); }
    void notifyTablesChanged(const TableSet& tables) override;
    quint64 writeStamp(const QString& table) const override;
    int userVersion() override;
    void setUserVersion(int version) override;
    sqlite3* handle() override { return db_; }

    // Where committed writes are published from now on (none while migrations run).
    void setPublisher(Publisher publish) { publish_ = std::move(publish); }

protected:
    void beginLevel() override;
    void commitLevel() override;
    void rollbackLevel() override;

private:
    struct Statement {
        sqlite3_stmt* stmt = nullptr;
        TableSet writes; // tables the authorizer saw it write
    };
    static int authorize(void* self, int action, const char* a, const char* b, const char* c,
                         const char* d);

    Statement& prepare(const QString& sql);
    [[noreturn]] void fail(const QString& sql) const;
    void bind(sqlite3_stmt* stmt, const SqlArgs& args, const QString& sql);
    // Steps the statement to its end; answers the rows changed (0 when it changed none).
    qint64 runWrite(const QString& sql, const SqlArgs& args, TableSet writes);
    void runControl(const QString& sql);
    void recordWrites(const TableSet& tables);
    // Stamps and publishes the tables a commit wrote.
    void committed(const TableSet& tables);
    void check(const TableInfo& table, const ColumnMap& columns, bool isInsert,
               const QString& changeSetText) const;

    sqlite3* db_ = nullptr;
    QHash<QString, Statement> cache_;
    std::vector<TableSet> levels_;
    Publisher publish_;
    // A table's stamp is that of its last committed write, or the connection's own before one.
    quint64 openStamp_;
    QHash<QString, quint64> writeStamps_;
    TableSet* collecting_ = nullptr;
    int streaming_ = 0; // inside a selectEach row callback
};

} // namespace kestro

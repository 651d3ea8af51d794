/*
 * Supplies vault tests with a fresh database file, the vault DAO and metadata store on top of it,
 * and builders for keys and secrets with fixed contents. Raw SQL helpers and the DAOs go through
 * the same AppDatabase, so a test can force a state or count rows behind the DAO's back. Statement
 * recording hooks into the connection's SQLite trace for the length of one action.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <sqlite3.h>
#include <utility>
#include <vector>

#include "data/database/app_database.h"
#include "data/database/app_meta_store.h"
#include "data/database/daos/vault_dao.h"
#include "data/database/row_reader.h"
#include "support/qstring_printing.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/statement_log.h"
#include "support/temp_dir.h"

namespace kestro::test {

// A fresh database file in a private folder, with the process clock held still.
class VaultStoreTest : public TempDirTest {
protected:
    ScriptedClock clock;
    // Declared after the clock and before the two stores: they are built from *db and must be
    // destroyed before it.
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    VaultDao vault{*db};
    AppMetaStore meta{*db};

    static Timestamp stored(const Timestamp& t) {
        return timestampFromSeconds(timestampToSeconds(t));
    }
    // The clock's start plus `seconds`.
    static Timestamp at(qint64 seconds) {
        return Timestamp::fromMicros(ScriptedClock::kDefaultWallMicros + seconds * 1'000'000);
    }

    void exec(QString sql, SqlArgs args = {}, TableSet writes = {}) {
        // The arguments are moved into the lambda, so the task owns them and does not depend on
        // this call's parameters.
        auto body = [sql = std::move(sql), args = std::move(args),
                     writes = std::move(writes)](DbConnection& c) { c.execute(sql, args, writes); };
        runTask(db->run(std::move(body)));
    }
    std::vector<SqlRow> select(QString sql, SqlArgs args = {}) {
        auto body = [sql = std::move(sql), args = std::move(args)](DbConnection& c) {
            return c.select(sql, args);
        };
        return runTask(db->run(std::move(body)));
    }
    qint64 count(const QString& table) {
        // A table name cannot be bound as a parameter, so it is quoted into the text. COUNT(*)
        // yields one row even for an empty table, which makes index 0 valid.
        return RowReader(select(QStringLiteral("SELECT COUNT(*) AS n FROM \"%1\"").arg(table))[0])
            .integer(QStringLiteral("n"));
    }

    // Runs `action` while the log records every statement the connection runs.
    void recordStatements(StatementLog& log, const std::function<void()>& action) {
        // Tracing is switched on by its own task, which finishes before the action starts. The
        // action runs outside any task, so it can call runTask itself, and tracing is switched off
        // again before the log goes back to the caller.
        auto start = [&log](DbConnection& c) {
            sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, &StatementLog::onStatement, &log);
        };
        runTask(db->run(std::move(start)));
        action();
        auto stop = [](DbConnection& c) { sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr); };
        runTask(db->run(std::move(stop)));
    }

    // A key record as the vault makes it.
    static VaultKeysCompanion newKey(const QString& kid, const QString& keyClass,
                                     qint64 createdAt = 0) {
        // createdAt is counted in seconds from the clock's start. No retirement time is passed, so
        // a new record starts out as not retired.
        return VaultKeysCompanion::insert(kid, keyClass, QStringLiteral("A256GCM"),
                                          QStringLiteral("linux.file"), QByteArray(12, '\x01'),
                                          QByteArray(28, '\x02'), QStringLiteral("current"),
                                          at(createdAt));
    }
    // Scope, owner and field together identify a secret, so two calls that differ only in kid or
    // nonce describe the same row, and upserting both leaves one.
    static CredentialSecretsCompanion secret(const QString& ownerId, const QString& kid,
                                             const QByteArray& nonce = QByteArray(12, 'n'),
                                             const QString& field = QStringLiteral("password"),
                                             const QString& scope = QStringLiteral("source")) {
        return CredentialSecretsCompanion::insert(scope, ownerId, field, 1, kid, nonce,
                                                  QByteArray("sealed"), at(0));
    }

    // kid -> state of every key row.
    std::map<QString, QString> states() {
        // The map is ordered by kid, so comparisons do not depend on the order in which the keys
        // were made.
        std::map<QString, QString> out;
        for (const VaultKeyRow& k : runTask(vault.allKeys()))
            out[k.kid] = k.state;
        return out;
    }
    // Reads the table anew on each call and returns a copy, so a result kept from before a change
    // does not follow it.
    std::optional<VaultKeyRow> key(const QString& kid) {
        for (const VaultKeyRow& k : runTask(vault.allKeys()))
            if (k.kid == kid)
                return k;
        return std::nullopt;
    }
    // Puts a key row into `state` directly, as earlier life-cycle steps would have.
    void setState(const QString& kid, const QString& state) {
        // Sets only the state column: the DAO's guards are bypassed and the retirement time stays
        // as it was.
        exec(QStringLiteral("UPDATE vault_keys SET state = ? WHERE kid = ?"), {state, kid},
             {QStringLiteral("vault_keys")});
    }
};

} // namespace kestro::test

/*
 * Gives source tests a real SQLite database on disk, DAOs bound to it and a held clock. The raw
 * SQL helpers wrap their work in a lambda that takes the DbConnection, hand it to db->run and wait
 * through runTask, so they use the same AppDatabase as the DAOs. Tests can therefore arrange or
 * inspect rows without going through the DAO under test.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>
#include <sqlite3.h>
#include <utility>
#include <vector>

#include "data/database/app_database.h"
#include "data/database/daos/media_ref_dao.h"
#include "data/database/daos/source_dao.h"
#include "data/database/row_reader.h"
#include "support/qstring_printing.h"
#include "support/emissions.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"

namespace kestro::test {

// A fresh database file in a private folder, with the process clock held still.
class SourceStoreTest : public TempDirTest {
protected:
    // Members are built in this order and destroyed in reverse: the database opens after the clock
    // is in place, and the DAOs, built from *db, go before it.
    ScriptedClock clock;
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    SourceDao sources{*db};
    MediaRefDao mediaRefs{*db};

    // What a timestamp reads back as after the database kept its whole seconds.
    static Timestamp stored(const Timestamp& t) {
        return timestampFromSeconds(timestampToSeconds(t));
    }
    Timestamp at(int secondsAfterStart) const {
        // The cast comes before the multiplication because int arithmetic would overflow beyond
        // 2147 seconds.
        return Timestamp::fromMicros(ScriptedClock::kDefaultWallMicros +
                                     qint64(secondsAfterStart) * 1'000'000);
    }

    void exec(QString sql, SqlArgs args = {}, TableSet writes = {}) {
        auto body = [sql = std::move(sql), args = std::move(args),
                     writes = std::move(writes)](DbConnection& c) { c.execute(sql, args, writes); };
        runTask(db->run(std::move(body)));
    }
    // Rows of a raw select, read apart from the DAOs.
    std::vector<SqlRow> select(QString sql, SqlArgs args = {}) {
        auto body = [sql = std::move(sql), args = std::move(args)](DbConnection& c) {
            return c.select(sql, args);
        };
        return runTask(db->run(std::move(body)));
    }

    // How many statements `work` ran on the connection.
    int statementsRunBy(std::function<void(DbConnection&)> work) {
        auto body = [work = std::move(work)](DbConnection& c) {
            int count = 0;
            // SQLite takes a plain function pointer, so the lambda captures nothing and reaches
            // the counter through the context pointer given at registration.
            auto onStatement = [](unsigned, void* counter, void*, void*) -> int {
                ++*static_cast<int*>(counter);
                return 0;
            };
            sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, onStatement, &count);
            work(c);
            sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr);
            return count;
        };
        return runTask(db->run(std::move(body)));
    }

    // Both timestamps are at(0), so rows differ only in the id, sort order and name a test passes.
    SourcesCompanion newSource(const QString& id, qint64 sortOrder = 0,
                               const QString& name = QStringLiteral("NAS")) const {
        return SourcesCompanion::insert(id, name, QStringLiteral("smb"),
                                        QStringLiteral(R"({"host":"nas"})"), at(0), at(0), {}, {},
                                        sortOrder);
    }
};

inline QStringList idsOf(const std::vector<SourceRow>& rows) {
    QStringList ids;
    for (const SourceRow& r : rows)
        ids.append(r.id);
    return ids;
}

} // namespace kestro::test

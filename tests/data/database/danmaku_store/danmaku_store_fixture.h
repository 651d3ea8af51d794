#pragma once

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
#include "data/database/daos/danmaku_dao.h"
#include "data/database/row_reader.h"
#include "support/qstring_printing.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/statement_log.h"
#include "support/temp_dir.h"

namespace kestro::test {

// A fresh database file in a private folder, with the process clock held still.
class DanmakuStoreTest : public TempDirTest {
protected:
    ScriptedClock clock;
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    DanmakuDao dao{*db};

    // What a timestamp reads back as after the database kept its whole seconds.
    static Timestamp stored(const Timestamp& t) {
        return timestampFromSeconds(timestampToSeconds(t));
    }
    // The clock's start plus `seconds`.
    static Timestamp at(qint64 seconds) {
        return Timestamp::fromMicros(ScriptedClock::kDefaultWallMicros + seconds * 1'000'000);
    }

    // Rows of a raw select, read apart from the DAO.
    std::vector<SqlRow> select(QString sql, SqlArgs args = {}) {
        auto body = [sql = std::move(sql), args = std::move(args)](DbConnection& c) {
            return c.select(sql, args);
        };
        return runTask(db->run(std::move(body)));
    }
    qint64 count(const QString& table) {
        return RowReader(select(QStringLiteral("SELECT COUNT(*) AS n FROM \"%1\"").arg(table))[0])
            .integer(QStringLiteral("n"));
    }

    // Runs `action` (which may await several statements) while the log records every
    // statement the connection runs.
    void recordStatements(StatementLog& log, const std::function<void()>& action) {
        auto start = [&log](DbConnection& c) {
            sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, &StatementLog::onStatement, &log);
        };
        runTask(db->run(std::move(start)));
        action();
        auto stop = [](DbConnection& c) { sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr); };
        runTask(db->run(std::move(stop)));
    }

    static DanmakuServersCompanion userServer(const QString& id, qint64 sortOrder) {
        return DanmakuServersCompanion::insert(id, QStringLiteral("Server ") + id,
                                               QStringLiteral("https://comments.test/api/v2"),
                                               at(0), at(0), {}, {}, {}, {}, sortOrder);
    }
    static DanmakuCachesCompanion cacheRow(const QString& serverId, qint64 episodeId,
                                           const Timestamp& fetchedAt, const Timestamp& expiresAt) {
        return DanmakuCachesCompanion::insert(DanmakuDao::cacheId(serverId, episodeId), serverId,
                                              episodeId, QStringLiteral("[]"), 0, fetchedAt,
                                              expiresAt);
    }
    // `n` cache rows of server "s" from episode `firstEpisode` on, written in one transaction.
    void insertCaches(int n, int firstEpisode, const Timestamp& expiresAt) {
        const DanmakuDao& writer = dao;
        auto body = [&writer, n, firstEpisode, expiresAt](DbConnection& c) {
            for (int i = 0; i < n; ++i)
                writer.upsertCache(
                    c, cacheRow(QStringLiteral("s"), firstEpisode + i, at(-30 * 86400), expiresAt));
        };
        runTask(db->transaction(std::move(body)));
    }
};

inline QStringList idsOf(const std::vector<DanmakuServerRow>& rows) {
    QStringList ids;
    for (const DanmakuServerRow& r : rows)
        ids.append(r.id);
    return ids;
}

// The number of "?" placeholders in a statement.
inline int placeholdersIn(const QString& sql) {
    return int(sql.count(QLatin1Char('?')));
}

} // namespace kestro::test

/*
 * Gives download store tests a database, its DAO, and helpers that read and write the table
 * without the DAO. runTask() turns database tasks into plain results, so a test reads as
 * sequential code.
 */
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "data/database/app_database.h"
#include "data/database/daos/download_dao.h"
#include "data/database/row_reader.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"

namespace kestro::test {

// A fresh database file in a private folder, with the process clock held still.
class DownloadStoreTest : public TempDirTest {
protected:
    ScriptedClock clock;
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    // Built from *db, so it must stay declared after it; members are constructed in this order and
    // destroyed in reverse.
    DownloadDao downloads{*db};

    // Takes a time through whole seconds and back, which loses fractions, for comparison with
    // times read from the database.
    static Timestamp stored(const Timestamp& t) {
        return timestampFromSeconds(timestampToSeconds(t));
    }
    Timestamp storedNow() const { return stored(clock.now()); }
    static Timestamp at(int secondsAfterStart) {
        return Timestamp::fromMicros(ScriptedClock::kDefaultWallMicros +
                                     qint64(secondsAfterStart) * 1'000'000);
    }

    static DownloadsCompanion newDownload(const QString& id, const QString& sourcePath,
                                          const QString& sourceId = QStringLiteral("src")) {
        return DownloadsCompanion::insert(id, sourceId, QStringLiteral("webdav"), sourcePath,
                                          QStringLiteral("/dl/") + id, QStringLiteral("Title"));
    }
    std::optional<DownloadRow> byId(const QString& id) {
        for (const DownloadRow& d : all()) {
            if (d.id == id)
                return d;
        }
        return std::nullopt;
    }
    // Reads with plain SQL instead of the DAO, so a check does not rely on the code it tests.
    // There is no ORDER BY, so row order is not promised.
    std::vector<DownloadRow> all() {
        auto body = [](DbConnection& c) {
            return c.selectRows<DownloadRow>(QStringLiteral("SELECT * FROM \"downloads\""));
        };
        return runTask(db->run(std::move(body)));
    }
    // A statement the store does not make, such as a row from before error redaction.
    void exec(QString sql, SqlArgs args = {}) {
        auto body = [sql = std::move(sql), args = std::move(args)](DbConnection& c) {
            c.execute(sql, args, {QStringLiteral("downloads")});
        };
        runTask(db->run(std::move(body)));
    }
};

} // namespace kestro::test

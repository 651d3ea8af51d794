#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <utility>
#include <vector>

#include "data/database/app_database.h"
#include "data/database/daos/history_dao.h"
#include "data/database/daos/pending_report_dao.h"
#include "data/database/row_reader.h"
#include "support/emissions.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"

namespace kestro::test {

// A fresh database file in a private folder, with the process clock held still.
class HistoryStoreTest : public TempDirTest {
protected:
    ScriptedClock clock;
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    HistoryDao history{*db};
    PendingReportDao reports{*db};

    // What a timestamp reads back as after the database kept its whole seconds.
    static Timestamp stored(const Timestamp& t) {
        return timestampFromSeconds(timestampToSeconds(t));
    }
    static Timestamp at(int secondsAfterStart) {
        return Timestamp::fromMicros(ScriptedClock::kDefaultWallMicros +
                                     qint64(secondsAfterStart) * 1'000'000);
    }

    // Lets no statement bind more than `count` host parameters, so that a statement binding
    // more fails instead of passing unnoticed.
    void limitHostParameters(int count) {
        auto body = [count](DbConnection& c) {
            sqlite3_limit(c.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, count);
        };
        runTask(db->run(std::move(body)));
    }

    void play(const QString& id, int atSecond, PlaybackOrigin origin, qint64 positionMs = 1000) {
        runTask(
            history.upsertHistoryWithOrigin(id, positionMs, 60'000, false, at(atSecond), origin));
    }

    std::optional<PlayHistoryRow> row(const QString& id) {
        return runTask(history.getHistoryByMediaRefId(id));
    }
};

inline QStringList idsOf(const std::vector<PlayHistoryRow>& rows) {
    QStringList ids;
    for (const PlayHistoryRow& r : rows)
        ids.append(r.mediaRefId);
    return ids;
}

inline QStringList sortedIds(const std::vector<PlayHistoryRow>& rows) {
    QStringList ids = idsOf(rows);
    ids.sort();
    return ids;
}

} // namespace kestro::test

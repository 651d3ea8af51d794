/*
 * Gives a test its own database file, a scripted clock and two DAOs, plus helpers that hide the
 * task plumbing. A helper builds a task, either through a DAO or by handing a closure to the
 * database, and passes it to runTask, so a test reads as a plain sequence of calls. Times are
 * offsets in seconds from the clock's default start.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "data/database/app_database.h"
#include "data/database/daos/playlist_dao.h"
#include "data/database/daos/tag_dao.h"
#include "data/database/row_reader.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"

namespace kestro::test {

// A fresh database file in a private folder, with the process clock held still.
class PlaylistStoreTest : public TempDirTest {
protected:
    // Declaration order matters: both DAOs are built from *db, so db has to be initialised before
    // them and outlive them.
    ScriptedClock clock;
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    PlaylistDao playlists{*db};
    TagDao tags{*db};

    // What a timestamp reads back as after the database kept its whole seconds.
    static Timestamp stored(const Timestamp& t) {
        return timestampFromSeconds(timestampToSeconds(t));
    }
    Timestamp storedNow() const { return stored(clock.now()); }

    void exec(QString sql, SqlArgs args = {}, TableSet writes = {}) {
        auto body = [sql = std::move(sql), args = std::move(args),
                     writes = std::move(writes)](DbConnection& c) { c.execute(sql, args, writes); };
        runTask(db->run(std::move(body)));
    }
    // The first column of the first row, as an integer.
    qint64 scalar(QString sql, SqlArgs args = {}) {
        // The column is looked up by the name the row reports for it, so queries such as COUNT(*)
        // need no alias.
        auto body = [sql = std::move(sql), args = std::move(args)](DbConnection& c) {
            const SqlRow row = c.select(sql, args).at(0);
            return RowReader(row).integer(row.names().at(0));
        };
        return runTask(db->run(std::move(body)));
    }

    Timestamp at(int secondsAfterStart) const {
        // The cast comes before the multiplication: as a 32-bit int the product would overflow
        // from 2148 seconds on.
        return Timestamp::fromMicros(ScriptedClock::kDefaultWallMicros +
                                     qint64(secondsAfterStart) * 1'000'000);
    }

    void addTag(const QString& id, const QString& name, qint64 sortOrder = 0,
                qint64 usageCount = 0) {
        runTask(tags.insertTag(
            TagsCompanion::insert(id, name, at(0), at(0), {}, {}, sortOrder, usageCount)));
    }
    void addPlaylist(const QString& id, const QString& name, qint64 sortOrder = 0) {
        runTask(playlists.insertPlaylist(
            PlaylistsCompanion::insert(id, name, at(0), at(0), {}, {}, {}, sortOrder)));
    }
};

inline QStringList sorted(QStringList list) {
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace kestro::test

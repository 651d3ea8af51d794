/*
 * Exercises the database layer on real SQLite files, from the first opening through writes,
 * watches and nested transactions to what remains on disk. A test passes a callback to
 * AppDatabase, the callback works on a DbConnection, and its result or exception returns through a
 * task that the test helpers drive. Committed writes lead to change notices and fresh watch
 * results through the event loop, so those tests process events before they compare. Small
 * builders supply valid rows, which single cases then alter to break one rule.
 */
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <ctime>
#include <future>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "core/logging/file_log_service.h"
#include "data/database/daos/danmaku_dao.h"
#include "data/database/daos/playlist_dao.h"
#include "data/database/row_reader.h"
#include "data/database/table_info.h"
#include "database_test.h"
#include "db_test_support.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

const QString kSources = QStringLiteral("sources");
const QString kTags = QStringLiteral("tags");

// Holds values for the columns a source must have. The order matters to the change-set cases,
// which reach the name by index 1 and the config by index 3.
ColumnMap sourceColumns(const QString& id) {
    return {{"id", id},
            {"name", QStringLiteral("Source ") + id},
            {"type", QStringLiteral("local")},
            {"config", QStringLiteral("{}")},
            {"created_at", qint64(1)},
            {"updated_at", qint64(1)}};
}

// The caller chooses the name because its length rule, 1 to 50, is what several cases probe.
ColumnMap tagColumns(const QString& id, const SqlValue& name) {
    return {{"id", id}, {"name", name}, {"created_at", qint64(1)}, {"updated_at", qint64(1)}};
}

// An aggregate without GROUP BY yields one row even for an empty table, so the row can be
// dereferenced. The table name goes into the text because SQL cannot bind an identifier.
qint64 countOf(DbConnection& c, const QString& table) {
    const auto row = c.selectSingle(QStringLiteral("SELECT count(*) AS n FROM \"%1\"").arg(table));
    return RowReader(*row).integer(QStringLiteral("n"));
}

// Sorted by id, so comparisons do not depend on the order of insertion.
QStringList tableIdsOf(DbConnection& c, const QString& table) {
    QStringList ids;
    for (const SqlRow& row :
         c.select(QStringLiteral("SELECT \"id\" FROM \"%1\" ORDER BY \"id\"").arg(table)))
        ids.append(RowReader(row).text(QStringLiteral("id")));
    return ids;
}

using ConnectionTest = DatabaseTest;

TEST_F(ConnectionTest, TwoFirstStatementsShareOneOpeningAndConstructionTouchesNothing) {
    int resolutions = 0;
    std::vector<int> steps;
    // Records each migration step that runs; a new file should show the create step and nothing
    // else.
    ScopedInstance<MigrationStepHook> hook{
        MigrationStepHook{[&steps](int step) { steps.push_back(step); }}};
    const QString path = temp.filePath(QStringLiteral("nested/folder/kestro.db"));
    AppDatabase db(
        [&resolutions, path]() -> QCoro::Task<QString> {
            ++resolutions;
            // The pause keeps the opening unfinished while the second statement is issued, so the
            // two have to share it. A second opening would raise resolutions to 2.
            co_await QCoro::sleepFor(20ms);
            co_return path;
        },
        AppDatabase::Kind::main);
    // Longer than the 20 ms pause in the resolver, so an opening begun by the constructor would
    // have shown itself by now.
    processEventsFor(30ms);
    EXPECT_EQ(resolutions, 0);
    EXPECT_FALSE(QFile::exists(path));

    auto first = db.run([](DbConnection& c) { return countOf(c, QStringLiteral("playlists")); });
    auto second =
        db.run([](DbConnection& c) { return countOf(c, QStringLiteral("danmaku_servers")); });
    // The later statement is awaited first, to show that neither depends on the order of waiting.
    // The counts are the rows a new file is seeded with: two servers and one playlist.
    EXPECT_EQ(runTask(std::move(second)), 2);
    EXPECT_EQ(runTask(std::move(first)), 1);
    EXPECT_EQ(resolutions, 1);
    EXPECT_EQ(steps, std::vector<int>{kCreateStep});
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(ConnectionTest, WatchersSeeEachCommittedWriteOnceAndNoRolledBackOne) {
    auto db = AppDatabase::openFile(dbPath());
    std::vector<TableSet> notices;
    QObject::connect(db.get(), &AppDatabase::tablesChanged,
                     [&notices](const TableSet& tables) { notices.push_back(tables); });
    std::vector<qint64> sources, tags;
    auto sourceWatch = db->watch<qint64>(
        {kSources}, [](DbConnection& c) { return countOf(c, kSources); },
        [&sources](const qint64& n) { sources.push_back(n); });
    auto tagWatch = db->watch<qint64>(
        {kTags}, [](DbConnection& c) { return countOf(c, kTags); },
        [&tags](const qint64& n) { tags.push_back(n); });
    // Both starting counts must be in before the first write. Otherwise a watch might first run
    // after that write, and its list would begin with 1 instead of 0.
    ASSERT_TRUE(processEventsUntil([&] { return sources.size() == 1 && tags.size() == 1; }));

    // Each step is one write (or one rolled-back attempt) and the results both watches hold
    // after it. A watch re-runs only for its own table, once per committed write.
    struct Step {
        const char* what;
        std::function<void(AppDatabase&)> write;
        std::vector<qint64> sources;
        std::vector<qint64> tags;
        std::vector<TableSet> notices;
    };
    // The lists are cumulative from the start of the test, so the order of the steps matters, and
    // a step that should deliver nothing repeats the lists before it. The last step writes
    // nothing, yet the tags watch runs again and delivers a second 0: equal results are not
    // dropped.
    const std::vector<Step> plan{
        {"a plain insert",
         [](AppDatabase& db) {
             run(db, [](DbConnection& c) { return c.insert(sourcesTable(), sourceColumns("a")); });
         },
         {0, 1},
         {0},
         {{kSources}}},
        {"one transaction over two tables",
         [](AppDatabase& db) {
             // The two source inserts appear as one jump from 1 to 3, with no 2 in between, and a
             // single notice names both tables.
             runTask(db.transaction([](DbConnection& c) {
                 c.insert(sourcesTable(), sourceColumns("b"));
                 c.insert(sourcesTable(), sourceColumns("c"));
                 c.insert(tagsTable(), tagColumns("t1", QStringLiteral("One")));
             }));
         },
         {0, 1, 3},
         {0, 1},
         {{kSources}, {kSources, kTags}}},
        {"a rolled-back transaction",
         [](AppDatabase& db) {
             // The insert of "d" has already happened when the exception is thrown, so a notice
             // sent per statement and not per commit would show up here.
             EXPECT_NE(nullptr, runTaskFailure(db.transaction([](DbConnection& c) {
                           c.insert(sourcesTable(), sourceColumns("d"));
                           throw KestroError(QStringLiteral("changed my mind"));
                       })));
         },
         {0, 1, 3},
         {0, 1},
         {{kSources}, {kSources, kTags}}},
        {"DELETE FROM without a condition, declared",
         [](AppDatabase& db) {
             run(db, [](DbConnection& c) {
                 // SQLite may empty a table without calling its update hook when the DELETE has no
                 // condition. Here the caller names the changed table in the third argument.
                 return c.execute(QStringLiteral("DELETE FROM \"sources\""), {}, {kSources});
             });
         },
         {0, 1, 3, 0},
         {0, 1},
         {{kSources}, {kSources, kTags}, {kSources}}},
        {"DELETE FROM without a condition, undeclared",
         [](AppDatabase& db) {
             // The same kind of delete with no table named must still produce a notice for tags
             // and one new result.
             run(db, [](DbConnection& c) { return c.execute(QStringLiteral("DELETE FROM tags")); });
         },
         {0, 1, 3, 0},
         {0, 1, 0},
         {{kSources}, {kSources, kTags}, {kSources}, {kTags}}},
        {"a typed remove of every row after an insert",
         [](AppDatabase& db) {
             // Two separate calls are two commits, so the watch sees 1 and then 0, and two notices
             // arrive for the same table.
             run(db, [](DbConnection& c) { return c.insert(sourcesTable(), sourceColumns("e")); });
             run(db, [](DbConnection& c) { return c.remove(sourcesTable()); });
         },
         {0, 1, 3, 0, 1, 0},
         {0, 1, 0},
         {{kSources}, {kSources, kTags}, {kSources}, {kTags}, {kSources}, {kSources}}},
        {"an update that matches no row",
         [](AppDatabase& db) {
             // No row has this id, so nothing changes and no notice may follow, although the
             // statement itself succeeds.
             run(db, [](DbConnection& c) {
                 return c.update(sourcesTable(), {{"name", QStringLiteral("x")}},
                                 QStringLiteral("\"id\" = ?"), {QStringLiteral("nobody")});
             });
         },
         {0, 1, 3, 0, 1, 0},
         {0, 1, 0},
         {{kSources}, {kSources, kTags}, {kSources}, {kTags}, {kSources}, {kSources}}},
        {"a notice without a write",
         [](AppDatabase& db) { runTask(db.notifyTablesChanged({kTags})); },
         {0, 1, 3, 0, 1, 0},
         {0, 1, 0, 0},
         {{kSources}, {kSources, kTags}, {kSources}, {kTags}, {kSources}, {kSources}, {kTags}}},
    };
    for (const Step& step : plan) {
        SCOPED_TRACE(step.what);
        step.write(*db);
        // The wait ends at "at least" the expected number, so a surplus result does not hang the
        // test but fails the exact comparisons below.
        ASSERT_TRUE(processEventsUntil([&] {
            return sources.size() >= step.sources.size() && tags.size() >= step.tags.size();
        }));
        EXPECT_EQ(sources, step.sources);
        EXPECT_EQ(tags, step.tags);
        EXPECT_EQ(notices, step.notices);
    }
    // A last write to each table proves nothing else was still on its way.
    run(*db, [](DbConnection& c) {
        c.insert(tagsTable(), tagColumns("t2", QStringLiteral("Two")));
        return c.insert(sourcesTable(), sourceColumns("f"));
    });
    // Six source results and four tag results came before, so one more each makes 7 and 5. A late
    // extra result from an earlier step would push a list past its number. Both tables were empty,
    // hence the final counts of 1.
    ASSERT_TRUE(processEventsUntil([&] { return sources.size() == 7 && tags.size() == 5; }));
    EXPECT_EQ(sources.back(), 1);
    EXPECT_EQ(tags.back(), 1);
}

TEST_F(ConnectionTest, AnEndedWatchGetsNoMoreResults) {
    auto db = AppDatabase::openFile(dbPath());
    int results = 0;
    auto watch = db->watch<qint64>(
        {kSources}, [](DbConnection& c) { return countOf(c, kSources); },
        [&results](const qint64&) { ++results; });
    ASSERT_TRUE(processEventsUntil([&] { return results == 1; }));
    // The write is queued and the watch ends before the event loop turns again: the write's
    // notice and any run it queues land on a watch that is gone.
    QCoro::Task<qint64> writing =
        db->run([](DbConnection& c) { return c.insert(sourcesTable(), sourceColumns("a")); });
    watch.reset();
    runTask(std::move(writing));
    // Another statement passes through the connection after the write, and the events are then
    // processed for a while, so a stray result would have had time to arrive.
    run(*db, [](DbConnection& c) { return countOf(c, kSources); });
    processEventsFor(20ms);
    EXPECT_EQ(results, 1);
}

TEST_F(ConnectionTest, ASavepointRollbackSparesTheOuterTransaction) {
    auto db = AppDatabase::openFile(dbPath());
    std::vector<TableSet> notices;
    QObject::connect(db.get(), &AppDatabase::tablesChanged,
                     [&notices](const TableSet& tables) { notices.push_back(tables); });
    runTask(db->transaction([](DbConnection& c) {
        c.insert(sourcesTable(), sourceColumns("a"));
        try {
            // A transaction inside a transaction becomes a savepoint. Its exception undoes "b" and
            // "t" and is caught within the outer callback, so the outer transaction goes on with
            // "a" intact.
            c.transaction([](DbConnection& c) {
                c.insert(sourcesTable(), sourceColumns("b"));
                c.insert(tagsTable(), tagColumns("t", QStringLiteral("Inner")));
                throw KestroError(QStringLiteral("inner failure"));
            });
        } catch (const KestroError&) {
        }
        // A new savepoint must still work after one was rolled back; "c" is kept with "a".
        c.transaction([](DbConnection& c) { c.insert(sourcesTable(), sourceColumns("c")); });
    }));
    EXPECT_EQ(run(*db, [](DbConnection& c) { return tableIdsOf(c, kSources); }),
              (QStringList{"a", "c"}));
    EXPECT_EQ(run(*db, [](DbConnection& c) { return countOf(c, kTags); }), 0);

    // A released savepoint is still undone by the outer rollback.
    EXPECT_NE(nullptr, runTaskFailure(db->transaction([](DbConnection& c) {
                  c.insert(sourcesTable(), sourceColumns("d"));
                  c.transaction([](DbConnection& c) {
                      c.insert(tagsTable(), tagColumns("t", QStringLiteral("T")));
                  });
                  throw KestroError(QStringLiteral("outer failure"));
              })));
    EXPECT_EQ(run(*db, [](DbConnection& c) { return tableIdsOf(c, kSources); }),
              (QStringList{"a", "c"}));
    EXPECT_EQ(run(*db, [](DbConnection& c) { return countOf(c, kTags); }), 0);
    processEventsFor(20ms);
    // One notice in all, for sources. The tags insert of the first transaction was undone with its
    // savepoint, so tags is not named, and the second transaction never committed.
    EXPECT_EQ(notices, (std::vector<TableSet>{{kSources}}));
}

TEST_F(ConnectionTest, AnErrorInsideATransactionReachesTheCallerUnchanged) {
    auto db = AppDatabase::openFile(dbPath());
    // The empty name breaks the minimum length after a valid insert has run. The caller must
    // receive that very error type, not a wrapper from the transaction, and the count below shows
    // that the first insert was undone.
    auto error = failureOf<InvalidChangeSetError>(*db, [](DbConnection& c) {
        return c.transaction([](DbConnection& c) {
            c.insert(sourcesTable(), sourceColumns("a"));
            return c.insert(tagsTable(), tagColumns("t", QString()));
        });
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(run(*db, [](DbConnection& c) { return countOf(c, kSources); }), 0);
}

TEST_F(ConnectionTest, OtherStatementsWaitForARunningTransaction) {
    auto db = AppDatabase::openFile(dbPath());
    // Opens the database in advance. The wait for started below blocks this thread without turning
    // its event loop, so an opening that still needed the loop could not finish.
    run(*db, [](DbConnection& c) { return c.userVersion(); });
    std::promise<void> started;
    // The transaction's callback waits on a copy of this future, which lets the test decide when
    // the transaction ends.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto transaction = db->transaction([&started, released](DbConnection& c) {
        c.insert(sourcesTable(), sourceColumns("uncommitted"));
        started.set_value();
        // Keeps the transaction open, with its row inserted but uncommitted, until the reader has
        // been queued behind it.
        released.wait();
        throw KestroError(QStringLiteral("rolled back"));
    });
    // Returns once the insert is done, so the reader below is certain to be issued in the middle
    // of the transaction.
    started.get_future().wait();
    // Issued while the transaction holds the connection: it must see the state after it.
    auto reader = db->run([](DbConnection& c) { return countOf(c, kSources); });
    // This has to come after the reader is issued and before either task is awaited. Awaiting
    // first would never end, as the callback would still be waiting for this signal.
    release->set_value();
    EXPECT_NE(nullptr, runTaskFailure(std::move(transaction)));
    // A reader that ran inside the open transaction would have counted 1, the row that was rolled
    // back.
    EXPECT_EQ(runTask(std::move(reader)), 0);
}

TEST_F(ConnectionTest, ANewDatabaseFileIsItsOwnersAloneUnderAnOpenUmask) {
    // Under this mask a file made with SQLite's usual mode, 0644, would stay readable by everyone,
    // so 0600 must come from the database code. The mask belongs to the whole process and is put
    // back once the file exists.
    const mode_t previous = ::umask(022);
    auto db = AppDatabase::openFile(dbPath());
    run(*db, [](DbConnection& c) {
        return c.insert(appMetaTable(), {{"key", QStringLiteral("k")}, {"value", QStringLiteral("v")}});
    });
    runTask(db->close());
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(dbPath()).constData(), &info), 0);
    // The mask drops the file type bits and leaves the nine permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ConnectionTest, ADeletedRowLeavesNoTraceInTheFile) {
    auto db = AppDatabase::openFile(dbPath());
    // At 1, SQLite overwrites deleted content with zeros instead of just marking its space as
    // free.
    EXPECT_EQ(run(*db,
                  [](DbConnection& c) {
                      return RowReader(*c.selectSingle(QStringLiteral("PRAGMA secure_delete")))
                          .integer(QStringLiteral("secure_delete"));
                  }),
              1);
    const QString marker = QStringLiteral("marker-7f3c9e1a-secret-value");
    // The second row stays, so the last check can tell an erased marker from a file that lost
    // everything.
    run(*db, [marker](DbConnection& c) {
        c.insert(appMetaTable(),
                 {{"key", QStringLiteral("other")}, {"value", QStringLiteral("keep")}});
        return c.insert(appMetaTable(), {{"key", QStringLiteral("probe")}, {"value", marker}});
    });
    // The marker must be in the main file first, or its absence later would prove nothing.
    ASSERT_TRUE(fileBytes(dbPath()).contains(marker.toUtf8()));
    run(*db, [](DbConnection& c) {
        return c.remove(appMetaTable(), QStringLiteral("\"key\" = ?"), {QStringLiteral("probe")});
    });
    // The connection is closed before the file is read again, so no change is still held back by
    // it.
    runTask(db->close());
    EXPECT_FALSE(fileBytes(dbPath()).contains(marker.toUtf8()));
    EXPECT_TRUE(fileBytes(dbPath()).contains("keep"));
}

TEST_F(ConnectionTest, InsertRulesRefuseBadChangeSetsBeforeAnyStatement) {
    auto db = AppDatabase::openFile(dbPath());
    run(*db, [](DbConnection& c) {
        return c.insert(tagsTable(), tagColumns("base", QStringLiteral("Base")));
    });
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 code units
    struct Case {
        const char* what;
        std::function<qint64(DbConnection&)> write;
        QStringList failures; // empty: accepted
    };
    // The cases run in order on one database and accepted rows stay there. The update cases rely
    // on the "base" row inserted above. Each limit is tried on both sides, and lengths are counted
    // in UTF-16 units: 26 emoji make 52 and are refused, 25 make 50 and pass.
    const std::vector<Case> cases{
        {"50 characters",
         [](DbConnection& c) {
             return c.insert(tagsTable(), tagColumns("t50", QString(50, QLatin1Char('x'))));
         },
         {}},
        {"51 characters",
         [](DbConnection& c) {
             return c.insert(tagsTable(), tagColumns("t51", QString(51, QLatin1Char('x'))));
         },
         {"name: is 51 characters long, above the maximum of 50"}},
        {"empty",
         [](DbConnection& c) { return c.insert(tagsTable(), tagColumns("t0", QString())); },
         {"name: is 0 characters long, below the minimum of 1"}},
        {"26 emoji count as 52 units",
         [emoji](DbConnection& c) {
             return c.insert(tagsTable(), tagColumns("te", emoji.repeated(26)));
         },
         {"name: is 52 characters long, above the maximum of 50"}},
        {"25 emoji are 50 units",
         [emoji](DbConnection& c) {
             return c.insert(tagsTable(), tagColumns("te25", emoji.repeated(25)));
         },
         {}},
        {"a missing required value and a long name together",
         [](DbConnection& c) {
             ColumnMap columns = sourceColumns("s");
             // Erasing index 3 leaves the name at index 1, so the next line still alters the right
             // column. Both failures must be reported together, in the order of the columns, and
             // not just the first one found.
             columns.erase(columns.begin() + 3); // config
             columns[1].second = QString(101, QLatin1Char('n'));
             return c.insert(sourcesTable(), columns, InsertMode::plain,
                             QStringLiteral("SourcesCompanion(id: s, ...)"));
         },
         {"name: is 101 characters long, above the maximum of 100", "config: is required"}},
        {"NULL in a NOT NULL column on update",
         [](DbConnection& c) {
             return c.update(tagsTable(), {{"name", SqlNull{}}}, QStringLiteral("\"id\" = ?"),
                             {QStringLiteral("base")});
         },
         {"name: must not be null"}},
        {"an expression is not checked",
         [](DbConnection& c) {
             // As a plain value the empty text would break the minimum of 1, but an expression is
             // evaluated by SQLite and has no length here. The id matches no row, so nothing is
             // stored.
             return c.update(tagsTable(), {{"name", SqlExpression{QStringLiteral("''")}}},
                             QStringLiteral("\"id\" = ?"), {QStringLiteral("nobody")});
         },
         {}},
        {"NULL in a nullable column",
         [](DbConnection& c) {
             return c.update(tagsTable(), {{"icon_code_point", SqlNull{}}},
                             QStringLiteral("\"id\" = ?"), {QStringLiteral("base")});
         },
         {}},
        {"an update leaves required columns alone",
         [](DbConnection& c) {
             // Name and timestamps are absent, which an insert would refuse; an update checks the
             // columns it is given. The 3 is read back after the loop.
             return c.update(tagsTable(), {{"usage_count", qint64(3)}},
                             QStringLiteral("\"id\" = ?"), {QStringLiteral("base")});
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes the number of rows in both tables and the tag ids, so a refused write that still
        // added, removed or renamed a tag row would show in the comparison at the end.
        const auto before = run(*db, [](DbConnection& c) {
            return std::pair{countOf(c, kTags) + countOf(c, kSources), tableIdsOf(c, kTags)};
        });
        std::exception_ptr error = runTaskFailure(db->run(c.write));
        if (c.failures.isEmpty()) {
            EXPECT_FALSE(error) << describeException(error).toStdString();
            // An accepted write may add a row, so the unchanged-state check below does not apply
            // to it.
            continue;
        }
        ASSERT_TRUE(error);
        try {
            std::rethrow_exception(error);
        } catch (const InvalidChangeSetError& e) {
            EXPECT_EQ(e.failures(), c.failures);
            // The message is a heading line followed by one line per failure, in the same order as
            // failures().
            const QStringList lines = e.message().split(QLatin1Char('\n'));
            EXPECT_TRUE(lines.front().startsWith(QStringLiteral("Invalid change set ")));
            EXPECT_EQ(lines.mid(1), c.failures);
        }
        EXPECT_EQ(
            run(*db,
                [](DbConnection& c) {
                    return std::pair{countOf(c, kTags) + countOf(c, kSources), tableIdsOf(c, kTags)};
                }),
            before);
    }
    // Confirms that the accepted update really reached the "base" row and was not merely let
    // through.
    EXPECT_EQ(run(*db,
                  [](DbConnection& c) {
                      return RowReader(*c.selectSingle(QStringLiteral(
                                           "SELECT usage_count FROM tags WHERE id = 'base'")))
                          .integer(QStringLiteral("usage_count"));
                  }),
              3);
}

TEST_F(ConnectionTest, TimestampsAreStoredAsWholeSecondsAndReadBackLocal) {
    auto db = AppDatabase::openFile(dbPath());
    struct Case {
        Timestamp written;
        qint64 storedSeconds;
    };
    // Fractions are rounded down, not towards zero: -1.5 seconds becomes -2 and one microsecond
    // before the epoch becomes -1, where truncation would give -1 and 0. Above zero, .9 of a
    // second is simply dropped.
    const std::vector<Case> cases{
        {Timestamp::fromMicros(1'700'000'000'900'000), 1'700'000'000},
        {Timestamp::fromMicros(1'700'000'000'000'000, true), 1'700'000'000},
        {Timestamp::fromMicros(-1'500'000), -2},
        {Timestamp::fromMicros(-1), -1},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const QString id = QStringLiteral("t%1").arg(i);
        const Timestamp read = run(*db, [id, c](DbConnection& conn) {
            conn.insert(tagsTable(), {{"id", id},
                                      {"name", QStringLiteral("n")},
                                      {"created_at", sqlTimestamp(c.written)},
                                      {"updated_at", sqlTimestamp(c.written)}});
            const auto row = conn.selectSingle(
                QStringLiteral(
                    "SELECT created_at, typeof(created_at) AS kind FROM tags WHERE id = ?"),
                {id});
            // SQLite stores whatever type it is given when the column allows it, so the storage
            // class is checked as well as the value.
            EXPECT_EQ(RowReader(*row).text(QStringLiteral("kind")), QStringLiteral("integer"));
            return RowReader(*row).timestamp(QStringLiteral("created_at"));
        });
        // The column keeps a count of seconds and nothing else, so the expected value is rebuilt
        // from that count with the flag false, even for the case written with true.
        EXPECT_EQ(read, Timestamp::fromMicros(c.storedSeconds * 1'000'000, false)) << i;
    }

    // Clock readings before and after bracket the insert. The stored times are whole seconds too,
    // so both ends of the range are allowed.
    const qint64 before = std::time(nullptr);
    const auto [created, updated] = run(*db, [](DbConnection& c) {
        // Status, progress, size and both timestamps are left out on purpose, so what is read back
        // below comes from the defaults.
        c.insert(downloadsTable(), {{"id", QStringLiteral("d")},
                                    {"source_id", QStringLiteral("s")},
                                    {"source_type", QStringLiteral("local")},
                                    {"source_path", QStringLiteral("/x")},
                                    {"local_path", QStringLiteral("/dl/x")},
                                    {"title", QStringLiteral("X")}});
        const auto row = c.selectSingle(QStringLiteral("SELECT * FROM downloads"));
        const RowReader r(*row);
        EXPECT_EQ(r.text(QStringLiteral("status")), QStringLiteral("pending"));
        EXPECT_EQ(r.real(QStringLiteral("progress")), 0.0);
        EXPECT_EQ(r.integer(QStringLiteral("downloaded_size")), 0);
        return std::pair{r.integer(QStringLiteral("created_at")),
                         r.integer(QStringLiteral("updated_at"))};
    });
    const qint64 after = std::time(nullptr);
    EXPECT_EQ(created, updated);
    EXPECT_GE(created, before);
    EXPECT_LE(created, after);
}

TEST_F(ConnectionTest, TypedWritesAndTheirResults) {
    auto db = AppDatabase::openFile(dbPath());
    run(*db, [](DbConnection& c) {
        // Plain inserts answer the rowid; an autoincrement id is never reused.
        auto item = [&c](qint64 position) {
            return c.insert(playlistItemsTable(), {{"playlist_id", QStringLiteral("liked")},
                                                   {"media_ref_id", QStringLiteral("m")},
                                                   {"position", position},
                                                   {"added_at", qint64(1)}});
        };
        const qint64 first = item(0);
        EXPECT_EQ(item(1), first + 1);
        EXPECT_EQ(c.remove(playlistItemsTable(), QStringLiteral("\"id\" = ?"), {first + 1}), 1);
        // Without AUTOINCREMENT, SQLite would give out first + 1 again, because the row that held
        // it was the highest and has been removed.
        EXPECT_EQ(item(2), first + 2);

        // Defaults fill the columns a change set leaves out.
        c.insert(sourcesTable(), sourceColumns("s"));
        const auto source = c.selectSingle(QStringLiteral("SELECT * FROM sources"));
        EXPECT_EQ(RowReader(*source).integer(QStringLiteral("is_online")), 0);
        EXPECT_EQ(RowReader(*source).integer(QStringLiteral("sort_order")), 0);
        EXPECT_FALSE(RowReader(*source).optText(QStringLiteral("icon")));

        // A duplicate key and a second (media, tag) pair are SQLite's constraint errors.
        try {
            c.insert(sourcesTable(), sourceColumns("s"));
            // Reached only when the insert did not throw; without it the test would pass silently
            // in that case.
            ADD_FAILURE() << "a duplicate key was accepted";
        } catch (const SqliteError& e) {
            EXPECT_TRUE(e.isConstraint());
            EXPECT_EQ(e.extendedCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
        }
        const ColumnMap tagged{{"media_ref_id", QStringLiteral("m")},
                               {"tag_id", QStringLiteral("t")},
                               {"added_at", qint64(1)}};
        c.insert(mediaTagsTable(), tagged);
        try {
            c.insert(mediaTagsTable(), tagged);
            ADD_FAILURE() << "a second (media, tag) pair was accepted";
        } catch (const SqliteError& e) {
            EXPECT_EQ(e.extendedCode(), SQLITE_CONSTRAINT_UNIQUE);
        }
        // The ignored insert answers 0 in place of a rowid, and the count that follows shows that
        // the stored pair was left as it was.
        EXPECT_EQ(c.insert(mediaTagsTable(), tagged, InsertMode::orIgnore), 0);
        EXPECT_EQ(countOf(c, QStringLiteral("media_tags")), 1);

        // Upsert: the proposed row is "excluded".
        const ColumnMap history{{"media_ref_id", QStringLiteral("m")},
                                {"position_ms", qint64(10)},
                                {"total_ms", qint64(100)},
                                {"last_played", qint64(5)}};
        // Names position_ms alone, so on a conflict the other columns keep their stored values.
        const ColumnMap onConflict{
            {"position_ms", SqlExpression{QStringLiteral("\"excluded\".\"position_ms\"")}}};
        EXPECT_EQ(c.upsert(playHistoriesTable(), history, {"media_ref_id"}, onConflict), 1);
        ColumnMap later = history;
        // Index 1 is position_ms. The second upsert meets the existing "m" row and takes the
        // update path, so 10 becomes 70, and the result is 1 as for the insert.
        later[1].second = qint64(70);
        EXPECT_EQ(c.upsert(playHistoriesTable(), later, {"media_ref_id"}, onConflict), 1);
        const auto row = c.selectSingle(QStringLiteral("SELECT position_ms FROM play_histories"));
        EXPECT_EQ(RowReader(*row).integer(QStringLiteral("position_ms")), 70);

        // Bytes: an empty array is an empty blob, not NULL.
        c.insert(vaultKeysTable(), {{"kid", QStringLiteral("k")},
                                    {"key_class", QStringLiteral("c")},
                                    {"alg", QStringLiteral("A256GCM")},
                                    {"protection", QStringLiteral("p")},
                                    {"check_nonce", QByteArray()},
                                    {"check_ct", QByteArray("\x00\x01\xff", 3)},
                                    {"state", QStringLiteral("current")},
                                    {"created_at", qint64(1)}});
        const auto key = c.selectSingle(QStringLiteral("SELECT * FROM vault_keys"));
        EXPECT_EQ(RowReader(*key).bytes(QStringLiteral("check_nonce")), QByteArray());
        // The length is given explicitly because the data starts with a zero byte, at which a
        // plain string constructor would stop.
        EXPECT_EQ(RowReader(*key).bytes(QStringLiteral("check_ct")), QByteArray("\x00\x01\xff", 3));

        // A single-row read refuses a second row.
        EXPECT_THROW(c.selectSingle(QStringLiteral("SELECT * FROM playlist_items")),
                     TooManyRowsError);
        // A NOT NULL read of a NULL fails instead of answering a default.
        const auto nulls = c.selectSingle(QStringLiteral("SELECT NULL AS x"));
        // A NULL and a column that is not in the row raise the same error, so a caller cannot
        // mistake either for an empty text or a zero.
        EXPECT_THROW(RowReader(*nulls).text(QStringLiteral("x")), SqlColumnMissingError);
        EXPECT_THROW(RowReader(*nulls).integer(QStringLiteral("missing")), SqlColumnMissingError);
        return 0;
    });
}

TEST_F(ConnectionTest, RowsReadOneAtATimeAreTheRowsOfASelect) {
    auto db = AppDatabase::openFile(dbPath());
    run(*db, [](DbConnection& c) {
        // Inserted out of order, so the sorted result shows that both ways of reading follow the
        // query and not the insertion.
        for (const char* id : {"b", "a", "c"})
            c.insert(sourcesTable(), sourceColumns(id));
        const QString sql = QStringLiteral("SELECT id, name FROM sources ORDER BY id");
        QStringList streamed;
        c.selectEach(sql, {}, [&streamed](const SqlRow& row) {
            streamed.append(RowReader(row).text(QStringLiteral("id")) + QLatin1Char('=') +
                            RowReader(row).text(QStringLiteral("name")));
        });
        QStringList collected;
        for (const SqlRow& row : c.select(sql))
            collected.append(RowReader(row).text(QStringLiteral("id")) + QLatin1Char('=') +
                             RowReader(row).text(QStringLiteral("name")));
        EXPECT_EQ(streamed, collected);
        EXPECT_EQ(streamed, (QStringList{"a=Source a", "b=Source b", "c=Source c"}));

        // A statement from inside the row callback would reset the one being read.
        try {
            c.selectEach(sql, {}, [&c](const SqlRow&) { c.select(QStringLiteral("SELECT 1")); });
            ADD_FAILURE() << "a nested statement was run";
        } catch (const SqliteError& e) {
            EXPECT_EQ(e.primaryCode(), SQLITE_MISUSE);
        }
        // The refused statement must not leave the connection blocked: a normal select afterwards
        // still returns all three rows.
        EXPECT_EQ(c.select(sql).size(), 3u);
        return 0;
    });
}

TEST(LikePatternTest, EscapesTheWildcardsAndTheEscapeCharacter) {
    struct Case {
        const char* input;
        const char* escaped;
    };
    // Each wildcard gains a backslash, and so does a backslash itself. The three characters \%_
    // therefore become the six characters \\\%\_, which C++ literals write with every backslash
    // doubled.
    for (const Case& c : {Case{"plain", "plain"}, Case{"50%", "50\\%"}, Case{"a_b", "a\\_b"},
                          Case{"C:\\dir", "C:\\\\dir"}, Case{"\\%_", "\\\\\\%\\_"}, Case{"", ""}}) {
        EXPECT_EQ(escapeLikePattern(QString::fromUtf8(c.input)), QString::fromUtf8(c.escaped))
            << c.input;
    }
}

TEST_F(ConnectionTest, AnEscapedPatternMatchesOnlyItsLiteralText) {
    auto db = AppDatabase::openFile(dbPath());
    const QStringList matched = run(*db, [](DbConnection& c) {
        // The first id is the literal text. The second would match if % and _ still acted as
        // wildcards, with x and y in their places. The third would match if the backslash were
        // left unescaped, since \b would then stand for a plain b.
        for (const char* id : {"100%_a\\b/x", "100xya\\b/x", "100%_ab/x"})
            c.insert(sourcesTable(), sourceColumns(QString::fromUtf8(id)));
        QStringList ids;
        for (const SqlRow& row :
             c.select(QStringLiteral("SELECT id FROM sources WHERE id LIKE ? ESCAPE '\\'"),
                      {escapeLikePattern(QStringLiteral("100%_a\\b/")) + QLatin1Char('%')}))
            ids.append(RowReader(row).text(QStringLiteral("id")));
        return ids;
    });
    EXPECT_EQ(matched, QStringList{"100%_a\\b/x"});
}

// The temporary directory is set once per process; each case runs in a process of its own.
TEST_F(ConnectionTest, AnUnusableCacheFolderLogsTheWarningAndTheDatabaseStillOpens) {
    // A plain file stands where the cache folder should be, so creating the folder must fail.
    const QString blocker = temp.writeFile(QStringLiteral("cache-is-a-file"), "x");
    EnvGuard env;
    env.set("XDG_CACHE_HOME", blocker);
    // Runs before the log is initialized, so the warning has to be held until the log can write
    // it.
    configureSqliteTempDirectory();
    runTask(fileLog().initialize());
    fileLog().flushSync();
    const QString log =
        QString::fromUtf8(fileBytes(xdg.appDataDir() + QStringLiteral("/logs/kestro_log.txt")));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "[AppDatabase] SQLite temp directory left at its default: DirectoryCreationError")))
        << log.toStdString();
    // The text is counted as well as found, so a warning logged both when raised and again at
    // initialization would fail here.
    EXPECT_EQ(log.count(QStringLiteral("SQLite temp directory")), 1);
    auto db = AppDatabase::openFile(dbPath());
    EXPECT_EQ(run(*db, [](DbConnection& c) { return c.userVersion(); }), 10);
}

TEST_F(ConnectionTest, TheTemporaryDirectoryIsThePlatformCacheFolder) {
    configureSqliteTempDirectory();
    // This is SQLite's own global for the whole process, null until a program sets it.
    ASSERT_NE(sqlite3_temp_directory, nullptr);
    EXPECT_EQ(QString::fromLocal8Bit(sqlite3_temp_directory), xdg.appCacheDir());
    // Setting the path is not enough; the folder has to exist before SQLite can put temporary
    // files there.
    EXPECT_TRUE(QDir(xdg.appCacheDir()).exists());
}

TEST_F(ConnectionTest, EachDataAccessObjectIsMadeOnceAndReadsTheSeededFile) {
    auto db = AppDatabase::openFile(dbPath());
    PlaylistDao& playlists = db->playlistDao();
    // Comparing addresses shows that the second call returns the same object and does not build
    // another.
    EXPECT_EQ(&playlists, &db->playlistDao());
    EXPECT_EQ(&db->danmakuDao(), &db->danmakuDao());

    // The file is new, so the one row comes from the seeding done at creation and matches the
    // playlist count of 1 in the first test.
    const std::vector<PlaylistRow> all = runTask(playlists.getAllPlaylists());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front().id, QStringLiteral("liked"));
    EXPECT_EQ(all.front().name, QStringLiteral("Liked"));
}

} // namespace
} // namespace kestro::test

/*
 * Exercises the play history DAO against a database file: upserts and position updates with their
 * origin stamps, the finished flag, deletion, id lists and watches. Calls run through runTask(),
 * which yields their result, so the next line sees a finished write. Watches deliver into an
 * Emissions collector, and a test waits for the n-th emission before it reads the last one. Ids,
 * times and wildcard characters are chosen, and SQLite's parameter limit is lowered in places, so
 * that a simpler query would return visibly different rows.
 */
#include <QSet>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "history_store_fixture.h"

using namespace kestro;
using namespace kestro::test;

namespace {

using Rows = std::vector<PlayHistoryRow>;

// Plays one id three times, at seconds 10, 20 and 30, from favourites, another place and the
// browser. lastPlayed and the origin name follow each play, while a per-origin time moves just
// when its own origin plays.
TEST_F(HistoryStoreTest, UpsertStampsOnlyTheAnchorOfItsOriginAndKeepsTheOthers) {
    play(QStringLiteral("s:/a.mkv"), 10, PlaybackOrigin::favorites, 1000);
    auto first = row(QStringLiteral("s:/a.mkv"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->lastPlayed, at(10));
    EXPECT_EQ(first->lastPlayedFromFavorites, at(10));
    EXPECT_EQ(first->lastPlayedFromBrowser, std::nullopt); // NULL on insert
    EXPECT_EQ(first->lastPlaybackOrigin, QStringLiteral("favorites"));

    // A later playback from another origin: favourites keeps its time.
    runTask(history.upsertHistoryWithOrigin(QStringLiteral("s:/a.mkv"), 5000, 90'000, true, at(20),
                                            PlaybackOrigin::other));
    auto second = row(QStringLiteral("s:/a.mkv"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->positionMs, 5000);
    EXPECT_EQ(second->totalMs, 90'000);
    EXPECT_TRUE(second->finished);
    EXPECT_EQ(second->lastPlayed, at(20));
    // "other" has no time column of its own, so this play moves lastPlayed to 20 and leaves
    // favourites at 10 and the browser at NULL.
    EXPECT_EQ(second->lastPlayedFromFavorites, at(10));
    EXPECT_EQ(second->lastPlayedFromBrowser, std::nullopt);
    EXPECT_EQ(second->lastPlaybackOrigin, QStringLiteral("other"));

    play(QStringLiteral("s:/a.mkv"), 30, PlaybackOrigin::browser);
    auto third = row(QStringLiteral("s:/a.mkv"));
    ASSERT_TRUE(third);
    EXPECT_FALSE(third->finished); // the upsert writes the flag it is given
    EXPECT_EQ(third->lastPlayedFromFavorites, at(10));
    EXPECT_EQ(third->lastPlayedFromBrowser, at(30));
    EXPECT_EQ(third->lastPlaybackOrigin, QStringLiteral("browser"));
    EXPECT_EQ(runTask(history.getAllHistories()).size(), 1u);
}

TEST_F(HistoryStoreTest, UpdatePositionStampsNowAndLeavesFinishedAndMissingRowsAlone) {
    // Starts with finished set to true, because a position update that reset the flag would go
    // unnoticed on an unfinished row.
    runTask(history.upsertHistoryWithOrigin(QStringLiteral("s:/a.mkv"), 1000, 60'000, true, at(0),
                                            PlaybackOrigin::browser));
    // Moves the clock off the time of the first play; updatePosition() takes no time argument and
    // stamps the current one.
    clock.advance(std::chrono::seconds(42));
    EXPECT_EQ(runTask(history.updatePosition(QStringLiteral("s:/a.mkv"), 7000, 61'000,
                                             PlaybackOrigin::favorites)),
              1);
    auto updated = row(QStringLiteral("s:/a.mkv"));
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->positionMs, 7000);
    EXPECT_EQ(updated->totalMs, 61'000);
    EXPECT_TRUE(updated->finished);
    EXPECT_EQ(updated->lastPlayed, stored(clock.now()));
    EXPECT_EQ(updated->lastPlayedFromFavorites, stored(clock.now()));
    EXPECT_EQ(updated->lastPlayedFromBrowser, at(0));
    EXPECT_EQ(updated->lastPlaybackOrigin, QStringLiteral("favorites"));

    // Operations on an id without a row change nothing and answer 0.
    const QString missing = QStringLiteral("s:/missing.mkv");
    EXPECT_EQ(runTask(history.updatePosition(missing, 1, 2, PlaybackOrigin::other)), 0);
    EXPECT_EQ(runTask(history.markAsFinished(missing)), 0);
    EXPECT_EQ(runTask(history.markAsUnfinished(missing)), 0);
    EXPECT_EQ(runTask(history.clearPosition(missing)), 0);
    EXPECT_EQ(runTask(history.deleteHistory(missing)), 0);
    EXPECT_EQ(row(missing), std::nullopt);
}

TEST_F(HistoryStoreTest, FinishedFlagAndClearPositionTouchOnlyTheirColumn) {
    play(QStringLiteral("s:/a.mkv"), 5, PlaybackOrigin::browser, 4000);
    const PlayHistoryRow before = *row(QStringLiteral("s:/a.mkv"));

    EXPECT_EQ(runTask(history.markAsFinished(QStringLiteral("s:/a.mkv"))), 1);
    // The expected row is a copy of the stored one, changed by one field per step and compared as
    // a whole. A statement that also touched lastPlayed or the origin would therefore fail here.
    PlayHistoryRow expected = before;
    expected.finished = true;
    EXPECT_EQ(row(QStringLiteral("s:/a.mkv")), expected);

    EXPECT_EQ(runTask(history.clearPosition(QStringLiteral("s:/a.mkv"))), 1);
    expected.positionMs = 0;
    EXPECT_EQ(row(QStringLiteral("s:/a.mkv")), expected);

    EXPECT_EQ(runTask(history.markAsUnfinished(QStringLiteral("s:/a.mkv"))), 1);
    expected.finished = false;
    EXPECT_EQ(row(QStringLiteral("s:/a.mkv")), expected);

    EXPECT_EQ(runTask(history.deleteHistory(QStringLiteral("s:/a.mkv"))), 1);
    EXPECT_EQ(row(QStringLiteral("s:/a.mkv")), std::nullopt);
}

// The plays are written in the order 1, 3, 2, so neither insertion order (old, newest, middle) nor
// id order (middle, newest, old) gives the expected list. The newest row is also finished, which
// must not remove it, and a limit of 2 drops the oldest.
TEST_F(HistoryStoreTest, ContinueWatchingIsNewestFirstWithinTheLimitAndKeepsFinishedRows) {
    play(QStringLiteral("s:/old.mkv"), 1, PlaybackOrigin::other);
    play(QStringLiteral("s:/newest.mkv"), 3, PlaybackOrigin::other);
    play(QStringLiteral("s:/middle.mkv"), 2, PlaybackOrigin::other);
    runTask(history.markAsFinished(QStringLiteral("s:/newest.mkv")));

    EXPECT_EQ(idsOf(runTask(history.getRecentForContinueWatching(200))),
              (QStringList{"s:/newest.mkv", "s:/middle.mkv", "s:/old.mkv"}));
    EXPECT_EQ(idsOf(runTask(history.getRecentForContinueWatching(2))),
              (QStringList{"s:/newest.mkv", "s:/middle.mkv"}));
}

// Ids are bound 200 at a time: with SQLite held to 200 host parameters, 450 ids still work,
// and the rows come chunk after chunk in list order.
TEST_F(HistoryStoreTest, IdListsAreReadAndDeletedInChunksOfTwoHundred) {
    QStringList ids;
    auto insertAll = [](DbConnection& c) {
        c.transaction([](DbConnection& t) {
            for (int i = 0; i < 450; ++i) {
                // Pads the number to three digits, so 7 becomes "s:/007.mkv" and sorting ids as
                // text agrees with their numeric order, which the last check relies on.
                t.insert(PlayHistoriesCompanion::insert(
                    QStringLiteral("s:/%1.mkv").arg(i, 3, 10, QLatin1Char('0')), 0, 1,
                    Timestamp::fromMicros(0)));
            }
        });
    };
    runTask(db->run(std::move(insertAll)));
    // Asked in descending order, with one id that has no row in the last chunk.
    for (int i = 449; i >= 0; --i)
        ids.append(QStringLiteral("s:/%1.mkv").arg(i, 3, 10, QLatin1Char('0')));
    ids.append(QStringLiteral("s:/none.mkv"));
    limitHostParameters(200);

    // Binds 201 parameters, one more than the limit, and expects failure. Without this proof the
    // test would also pass on an unchunked query if the limit had not taken effect.
    auto tooMany = [](DbConnection& c) {
        c.select(QStringLiteral("SELECT ") + QStringLiteral("?, ").repeated(200) +
                     QStringLiteral("?"),
                 SqlArgs(201, qint64(1)));
    };
    ASSERT_NE(runTaskFailure(db->run(std::move(tooMany))), nullptr)
        << "the parameter limit does not bite";

    const Rows rows = runTask(history.getHistoriesByRefIds(ids));
    ASSERT_EQ(rows.size(), 450u);
    int previousChunk = 0;
    for (const PlayHistoryRow& r : rows) {
        // The list position divided by the chunk size tells which query returned the row:
        // s:/449.mkv is at 0 (chunk 0), s:/249.mkv at 200 (chunk 1) and s:/049.mkv at 400 (chunk
        // 2). The chunk number may not fall from row to row; order inside a chunk is left open.
        const int chunk = int(ids.indexOf(r.mediaRefId)) / HistoryDao::kIdChunkSize;
        EXPECT_GE(chunk, previousChunk) << r.mediaRefId.toStdString();
        previousChunk = chunk;
    }
    const QStringList returned = idsOf(rows);
    // Together with the row count this rules out a row returned twice in place of one left out.
    EXPECT_EQ(QSet<QString>(returned.cbegin(), returned.cend()).size(), 450);

    // The first 401 ids span three chunks (200, 200, 1); the rows 000 to 048 remain.
    EXPECT_EQ(runTask(history.deleteHistoryByRefIds(ids.mid(0, 401))), 401);
    QStringList remaining;
    for (int i = 0; i < 49; ++i)
        remaining.append(QStringLiteral("s:/%1.mkv").arg(i, 3, 10, QLatin1Char('0')));
    EXPECT_EQ(sortedIds(runTask(history.getAllHistories())), remaining);
}

// An empty list answers at once: not even the file is opened (here it cannot be).
TEST_F(HistoryStoreTest, EmptyIdListsRunNoStatement) {
    // The path is a folder, so opening it as a database must fail, but only once a query needs it.
    // The last check proves that with a non-empty list; the two empty calls succeed because they
    // stop before that point.
    auto unopenable = AppDatabase::openFile(temp.makeDir(QStringLiteral("a_folder")));
    HistoryDao dao(*unopenable);
    EXPECT_TRUE(runTask(dao.getHistoriesByRefIds({})).empty());
    EXPECT_EQ(runTask(dao.deleteHistoryByRefIds({})), 0);
    EXPECT_NE(runTaskFailure(dao.getHistoriesByRefIds({QStringLiteral("s:/a")})), nullptr);
}

// Waits for the running number of emissions after each write. Clearing the table is covered
// separately because the watch must then deliver an empty list, not stay silent.
TEST_F(HistoryStoreTest, WatchesEmitAtOnceAndAfterEveryWriteIncludingClearingAll) {
    play(QStringLiteral("s:/a.mkv"), 1, PlaybackOrigin::other);
    Emissions<Rows> all;
    auto watch = history.watchAllHistories(all.sink());
    ASSERT_TRUE(all.waitFor(1));
    EXPECT_EQ(idsOf(all.last()), QStringList{"s:/a.mkv"});

    play(QStringLiteral("s:/b.mkv"), 2, PlaybackOrigin::other);
    ASSERT_TRUE(all.waitFor(2));
    EXPECT_EQ(sortedIds(all.last()), (QStringList{"s:/a.mkv", "s:/b.mkv"}));

    EXPECT_EQ(runTask(history.clearAllHistory()), 2);
    ASSERT_TRUE(all.waitFor(3));
    EXPECT_TRUE(all.last().empty());
}

// With the limit at 200, a list of 200 ids just fits into one IN query and a list of 201 does not.
// The longer watch therefore has to read the rows and filter them itself, and both routes must
// give matching answers and react to later writes.
TEST_F(HistoryStoreTest, WatchByIdsUsesTheInQueryUpToTwoHundredAndFiltersAllRowsBeyond) {
    limitHostParameters(200);
    QStringList twoHundred;
    for (int i = 0; i < 200; ++i)
        twoHundred.append(QStringLiteral("s:/%1").arg(i));
    const QStringList twoHundredOne = twoHundred + QStringList{QStringLiteral("s:/extra")};
    play(QStringLiteral("s:/5"), 1, PlaybackOrigin::other);
    // In neither list. On the filtered route the query does return this row, so it shows that the
    // filter removes it.
    play(QStringLiteral("s:/unwanted"), 2, PlaybackOrigin::other);
    play(QStringLiteral("s:/extra"), 3, PlaybackOrigin::other);

    Emissions<Rows> exact;
    Emissions<Rows> beyond;
    auto exactWatch = history.watchHistoriesByRefIds(twoHundred, exact.sink());
    auto beyondWatch = history.watchHistoriesByRefIds(twoHundredOne, beyond.sink());
    ASSERT_TRUE(exact.waitFor(1));
    ASSERT_TRUE(beyond.waitFor(1));
    EXPECT_EQ(idsOf(exact.last()), QStringList{"s:/5"});
    EXPECT_EQ(sortedIds(beyond.last()), (QStringList{"s:/5", "s:/extra"}));

    play(QStringLiteral("s:/7"), 4, PlaybackOrigin::other);
    ASSERT_TRUE(exact.waitFor(2));
    ASSERT_TRUE(beyond.waitFor(2));
    EXPECT_EQ(sortedIds(exact.last()), (QStringList{"s:/5", "s:/7"}));
    EXPECT_EQ(sortedIds(beyond.last()), (QStringList{"s:/5", "s:/7", "s:/extra"}));
    // The filtered list keeps the order of the all-rows list.
    Rows allRows = runTask(history.getAllHistories());
    std::erase_if(allRows, [](const PlayHistoryRow& r) { return r.mediaRefId == "s:/unwanted"; });
    EXPECT_EQ(beyond.last(), allRows);
}

// Waiting for something that must not happen needs a marker: the second watch sees the same write,
// and once its second emission has arrived, the count of the empty watch is checked and must still
// be 1.
TEST_F(HistoryStoreTest, WatchOfAnEmptyIdListEmitsOneEmptyListAndNothingMore) {
    Emissions<Rows> empty;
    Emissions<Rows> all;
    auto emptyWatch = history.watchHistoriesByRefIds({}, empty.sink());
    auto allWatch = history.watchAllHistories(all.sink());
    ASSERT_TRUE(empty.waitFor(1));
    EXPECT_TRUE(empty.last().empty());
    ASSERT_TRUE(all.waitFor(1));

    play(QStringLiteral("s:/a.mkv"), 1, PlaybackOrigin::other);
    ASSERT_TRUE(all.waitFor(2));
    EXPECT_EQ(empty.values.size(), 1u);
}

// Rows of source "s" with the browser anchor at the given second (none: played elsewhere).
struct DirectoryRow {
    const char* id;
    std::optional<int> browserAt;
};

struct DirectoryCase {
    QString sourceId;
    QString directory;
    std::optional<QString> expected;
};

TEST_F(HistoryStoreTest, LastPlayedInDirectoryMatchesExactlyTheItemsDirectlyInTheFolder) {
    const std::vector<DirectoryRow> rows = {
        {"s:/Movies/a.mkv", 10},
        {"s:/Movies/Extra/b.mkv", 20}, // newer, but in a subfolder
        {"s:/Movies/c.mkv", std::nullopt},
        {"s:/movies/d.mkv", 30}, // a different folder on a case-sensitive file system
        {"s:/top.mkv", 5},
        {"s:Movies/e.mkv", 6},
        {"s:/100%_done/f.mkv", 7},
        {"s:/100xydone/g.mkv", 8},
        {"s:/🎬/h.mkv", 9},
        {"s:/🎬/sub/i.mkv", 11},
        {"s2:/Movies/j.mkv", 40},
        {"s_1:/k.mkv", 12},
        {"sX1:/l.mkv", 13},
    };
    for (const DirectoryRow& r : rows) {
        play(QString::fromUtf8(r.id), r.browserAt.value_or(0),
             r.browserAt ? PlaybackOrigin::browser : PlaybackOrigin::other);
    }
    // The row without a browser anchor was played last of all.
    play(QStringLiteral("s:/Movies/c.mkv"), 100, PlaybackOrigin::favorites);

    // Trailing slashes do not matter, so "", "/" and "//" all mean the root and find s:/top.mkv,
    // but a missing leading slash does: "Movies" finds s:Movies/e.mkv. Rivals are newer than the
    // right answer. Read as a LIKE pattern, "/100%_done" would also match /100xydone, played at 8
    // against 7, and "s_1" would match sX1, played at 13 against 12. The film emoji is two UTF-16
    // units in a QString but one character to SQLite, so a length taken on one side does not fit
    // the other.
    const std::vector<DirectoryCase> cases = {
        {"s", "/Movies/", "s:/Movies/a.mkv"},
        {"s", "/Movies", "s:/Movies/a.mkv"},
        {"s", "/Movies//", "s:/Movies/a.mkv"},
        {"s", "/Movies/Extra", "s:/Movies/Extra/b.mkv"},
        {"s", "/movies", "s:/movies/d.mkv"},
        {"s", "/MOVIES", std::nullopt},
        {"s", "/Mov", std::nullopt},
        {"s", "", "s:/top.mkv"},
        {"s", "/", "s:/top.mkv"},
        {"s", "//", "s:/top.mkv"},
        {"s", "Movies", "s:Movies/e.mkv"},
        {"s", "/100%_done", "s:/100%_done/f.mkv"},
        {"s", "/🎬", "s:/🎬/h.mkv"},
        {"s2", "/Movies", "s2:/Movies/j.mkv"},
        {"s3", "/Movies", std::nullopt},
        {"s_1", "/", "s_1:/k.mkv"},
        {"s%", "/", std::nullopt},
    };
    for (const DirectoryCase& c : cases) {
        Emissions<std::optional<PlayHistoryRow>> found;
        auto watch = history.watchLastPlayedInDirectory(c.sourceId, c.directory, found.sink());
        ASSERT_TRUE(found.waitFor(1));
        const std::optional<QString> id =
            found.last() ? std::optional(found.last()->mediaRefId) : std::nullopt;
        EXPECT_EQ(id, c.expected) << c.sourceId.toStdString() << " " << c.directory.toStdString();
    }
}

// One watch is kept across three states: the first item, a newer one at second 20 that replaces
// it, and an emptied table, which must be reported as nullopt.
TEST_F(HistoryStoreTest, LastPlayedInDirectoryFollowsLaterBrowserPlaybacks) {
    play(QStringLiteral("s:/Movies/a.mkv"), 10, PlaybackOrigin::browser);
    Emissions<std::optional<PlayHistoryRow>> found;
    auto watch = history.watchLastPlayedInDirectory(QStringLiteral("s"), QStringLiteral("/Movies"),
                                                    found.sink());
    ASSERT_TRUE(found.waitFor(1));
    ASSERT_TRUE(found.last());
    EXPECT_EQ(found.last()->mediaRefId, QStringLiteral("s:/Movies/a.mkv"));

    play(QStringLiteral("s:/Movies/b.mkv"), 20, PlaybackOrigin::browser);
    ASSERT_TRUE(found.waitFor(2));
    ASSERT_TRUE(found.last());
    EXPECT_EQ(found.last()->mediaRefId, QStringLiteral("s:/Movies/b.mkv"));

    runTask(history.clearAllHistory());
    ASSERT_TRUE(found.waitFor(3));
    EXPECT_EQ(found.last(), std::nullopt);
}

// As LIKE patterns, "a_b" would also take aXb, and "a%" would take every id here. The colon closes
// the source id, so a_b2 survives the deletion of a_b, while the file in a_b's subfolder goes with
// it; hence the counts 2, 1 and 1.
TEST_F(HistoryStoreTest, DeletingASourcesHistoryTakesWildcardsLiterally) {
    for (const char* id : {"a_b:/1.mkv", "a_b:/sub/2.mkv", "aXb:/3.mkv", "a_b2:/4.mkv", "a%:/5.mkv",
                           "ab:/6.mkv", "a\\b:/7.mkv", "aZZb:/8.mkv"}) {
        play(QString::fromUtf8(id), 1, PlaybackOrigin::other);
    }
    EXPECT_EQ(runTask(history.deleteHistoryBySourceId(QStringLiteral("a_b"))), 2);
    EXPECT_EQ(runTask(history.deleteHistoryBySourceId(QStringLiteral("a%"))), 1);
    EXPECT_EQ(runTask(history.deleteHistoryBySourceId(QStringLiteral("a\\b"))), 1);
    EXPECT_EQ(sortedIds(runTask(history.getAllHistories())),
              (QStringList{"aXb:/3.mkv", "aZZb:/8.mkv", "a_b2:/4.mkv", "ab:/6.mkv"}));
}

// The forms over a connection join the caller's transaction: a rollback undoes them all.
TEST_F(HistoryStoreTest, ConnectionFormsJoinTheCallersTransaction) {
    play(QStringLiteral("s:/kept.mkv"), 1, PlaybackOrigin::other);
    auto body = [this](DbConnection& c) {
        // The three calls are given the connection t instead of starting work of their own. The
        // exception comes after them, so an insert, a delete and a queued report are pending when
        // the transaction is abandoned, and the checks below look for a trace of each.
        c.transaction([this](DbConnection& t) {
            history.upsertHistoryWithOrigin(t, QStringLiteral("s:/new.mkv"), 1, 2, false, at(5),
                                            PlaybackOrigin::browser);
            history.deleteHistory(t, QStringLiteral("s:/kept.mkv"));
            reports.enqueue(t, QStringLiteral("s"), QStringLiteral("item"), 1, at(5));
            throw KestroError(QStringLiteral("abandon"));
        });
    };
    EXPECT_NE(runTaskFailure(db->run(std::move(body))), nullptr);
    EXPECT_EQ(idsOf(runTask(history.getAllHistories())), QStringList{"s:/kept.mkv"});
    EXPECT_TRUE(runTask(reports.getAll()).empty());
}

} // namespace

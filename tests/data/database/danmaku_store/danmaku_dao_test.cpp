/*
 * Runs DanmakuDao against a real SQLite file that the fixture opens anew for each test, in three
 * groups: comment servers, matches and comment caches. Tests write through the DAO and check the
 * outcome through its own reads, through raw selects or through returned row counts. The fixture
 * holds the clock still, so times are exact values; the database keeps whole seconds, which is why
 * expected times pass through stored(). Opening the database already seeds two built-in server
 * rows, so server lists and counts start from two. Some cache tests also record the SQL that is
 * run, because the number and size of the deletes are part of the behaviour they fix.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "danmaku_store_fixture.h"
#include "data/database/builtin_danmaku_servers.h"

namespace kestro::test {
namespace {

using DanmakuServerStoreTest = DanmakuStoreTest;
using DanmakuMatchStoreTest = DanmakuStoreTest;
using DanmakuCacheStoreTest = DanmakuStoreTest;

// ---- comment servers

TEST_F(DanmakuServerStoreTest, BuiltInRowsCarryTheConfiguredBaseUrls) {
    const auto rows = runTask(dao.getEnabledServers());
    // Checks the ids with ASSERT, so the indexing below cannot run on a shorter list.
    ASSERT_EQ(idsOf(rows), QStringList({"dandanplay", "danmu_api"}));
    // No host is configured in this build: the rows hold an empty base URL.
    EXPECT_EQ(rows[0].baseUrl, builtinDandanplayBaseUrl());
    EXPECT_EQ(rows[1].baseUrl, builtinDanmuApiBaseUrl());
    EXPECT_TRUE(rows[0].isBuiltin && rows[1].isBuiltin);
}

TEST_F(DanmakuServerStoreTest, InsertTakesColumnDefaultsAndRefusesAnExistingId) {
    const auto server = DanmakuServersCompanion::insert(
        "mine", "Mine", "https://comments.test/api/v2", at(0), at(0));
    EXPECT_GT(runTask(dao.insertServer(server)), 0);
    const auto rows = select(QStringLiteral("SELECT * FROM danmaku_servers WHERE id = 'mine'"));
    ASSERT_EQ(rows.size(), 1u);
    // The insert named only id, name, URL and the two times. The rest comes from column defaults:
    // not built in, enabled, no header, sort order 0.
    EXPECT_EQ(DanmakuServerRow::fromRow(rows[0]),
              (DanmakuServerRow{"mine", "Mine", "https://comments.test/api/v2", false, true,
                                std::nullopt, std::nullopt, 0, stored(at(0)), stored(at(0))}));
    // A plain EXPECT_THROW would accept any SqliteError; the catch lets the test insist on a
    // constraint failure. ADD_FAILURE covers an insert that silently replaces the row.
    try {
        runTask(dao.insertServer(server));
        ADD_FAILURE() << "second insert passed";
    } catch (const SqliteError& e) {
        EXPECT_TRUE(e.isConstraint()) << e.what();
    }
    // The id is new, so the 101-character name is what gets refused, and with a different error:
    // the change set itself is invalid, no database constraint is involved.
    auto longName = userServer("long", 5);
    longName.name = QString(101, QLatin1Char('n'));
    EXPECT_THROW(runTask(dao.insertServer(longName)), InvalidChangeSetError);
}

TEST_F(DanmakuServerStoreTest, DeleteSparesBuiltInRows) {
    runTask(dao.insertServer(userServer("mine", 2)));
    struct Case {
        const char* id;
        qint64 deleted;
    };
    // The order matters: "mine" is deleted once and then no longer found. A built-in id reports 0
    // just as a missing one does, so the count alone does not tell a caller which it was.
    for (const Case& c : {Case{"dandanplay", 0}, Case{"danmu_api", 0}, Case{"mine", 1},
                          Case{"mine", 0}, Case{"missing", 0}}) {
        EXPECT_EQ(runTask(dao.deleteServer(c.id)), c.deleted) << c.id;
    }
    EXPECT_EQ(count("danmaku_servers"), 2);
}

TEST_F(DanmakuServerStoreTest, ToggleSetsTheGivenStateAndMovesUpdatedAt) {
    runTask(dao.insertServer(userServer("mine", 2)));
    struct Case {
        bool stored;
        bool requested;
    };
    int step = 0;
    // All four pairs are needed: a toggle that merely flipped the stored value would still pass
    // {true, false} and {false, true}, and fail only where both states agree.
    for (const Case& c :
         {Case{true, false}, Case{false, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << ", requested " << c.requested);
        // Puts the row into the case's starting state without using the method under test.
        DanmakuServersCompanion set;
        set.isEnabled = c.stored;
        ASSERT_EQ(runTask(dao.updateServer("mine", set)), 1);
        // Without this step an updatedAt that was never written would go unnoticed. The third
        // case, for example, must read back at(30).
        clock.advance(std::chrono::seconds(10));
        ++step;
        EXPECT_EQ(runTask(dao.toggleServer("mine", c.requested)), 1);
        const auto rows = runTask(dao.getEnabledServers());
        const bool enabled = std::any_of(rows.begin(), rows.end(),
                                         [](const DanmakuServerRow& s) { return s.id == "mine"; });
        EXPECT_EQ(enabled, c.requested);
        const auto row = DanmakuServerRow::fromRow(
            select(QStringLiteral("SELECT * FROM danmaku_servers WHERE id = 'mine'"))[0]);
        // The time moves even when the state does not change, as in the second case, while
        // createdAt keeps its first value.
        EXPECT_EQ(row.updatedAt, stored(at(10 * step)));
        EXPECT_EQ(row.createdAt, stored(at(0)));
    }
    // A built-in row is switched like any other.
    EXPECT_EQ(runTask(dao.toggleServer("dandanplay", false)), 1);
    EXPECT_EQ(runTask(dao.toggleServer("missing", false)), 0);
}

TEST_F(DanmakuServerStoreTest, EnabledServersFollowSortOrder) {
    // Inserted against their sort order, so that insertion order cannot pass for the expected one.
    runTask(dao.insertServer(userServer("third", 5)));
    runTask(dao.insertServer(userServer("second", 3)));
    EXPECT_EQ(idsOf(runTask(dao.getEnabledServers())),
              QStringList({"dandanplay", "danmu_api", "second", "third"}));
    runTask(dao.toggleServer("dandanplay", false));
    EXPECT_EQ(idsOf(runTask(dao.getEnabledServers())),
              QStringList({"danmu_api", "second", "third"}));
}

TEST_F(DanmakuServerStoreTest, UpdateWritesOnlyPresentColumns) {
    runTask(dao.insertServer(userServer("mine", 2)));
    // Holds the full row, so the comparison below also catches a column that was written although
    // the change set left it absent.
    const auto before = DanmakuServerRow::fromRow(
        select(QStringLiteral("SELECT * FROM danmaku_servers WHERE id = 'mine'"))[0]);
    DanmakuServersCompanion change;
    change.name = QStringLiteral("Renamed");
    change.headerName = QStringLiteral("X-Token");
    EXPECT_EQ(runTask(dao.updateServer("mine", change)), 1);
    EXPECT_EQ(runTask(dao.updateServer("missing", change)), 0);
    const auto after = DanmakuServerRow::fromRow(
        select(QStringLiteral("SELECT * FROM danmaku_servers WHERE id = 'mine'"))[0]);
    EXPECT_EQ(after, before.copyWith({.name = QStringLiteral("Renamed"),
                                      .headerName = QStringLiteral("X-Token")}));

    // An explicit null slot writes NULL, whereas an absent slot leaves its column alone. The
    // header name is therefore cleared and the new name stays.
    DanmakuServersCompanion clear;
    clear.headerName = Slot<QString>::null();
    runTask(dao.updateServer("mine", clear));
    EXPECT_EQ(DanmakuServerRow::fromRow(
                  select(QStringLiteral("SELECT * FROM danmaku_servers WHERE id = 'mine'"))[0]),
              before.copyWith({.name = QStringLiteral("Renamed")}));
}

TEST_F(DanmakuServerStoreTest, WatchDeliversTheOrderedListAfterEveryChange) {
    // Declared before the watch handle, so it is destroyed after it; the callback writes into this
    // list by reference.
    std::vector<QStringList> seen;
    auto watch = dao.watchAllServers(
        [&seen](const std::vector<DanmakuServerRow>& rows) { seen.push_back(idsOf(rows)); },
        [](std::exception_ptr e) { ADD_FAILURE() << describeException(e).toStdString(); });
    // The open's own seed writes may add an emission of the same list.
    const QStringList builtIns{"dandanplay", "danmu_api"};
    ASSERT_TRUE(processEventsUntil([&] { return !seen.empty(); }));
    // A query and 50 ms of event handling give late emissions from the open time to arrive. One
    // that came after the size is taken below would be counted as the answer to the insert.
    runTask(dao.getEnabledServers());
    processEventsFor(std::chrono::milliseconds(50));
    for (const QStringList& ids : seen)
        EXPECT_EQ(ids, builtIns);

    // The size is taken before the write and the wait asks for exactly one more, so each change
    // has to show up as a single emission. Sort order -1 puts the new row ahead of the built-in
    // ones.
    size_t before = seen.size();
    runTask(dao.insertServer(userServer("first", -1)));
    ASSERT_TRUE(processEventsUntil([&] { return seen.size() == before + 1; }));
    EXPECT_EQ(seen.back(), QStringList({"first", "dandanplay", "danmu_api"}));

    // Disabled rows stay in the full list.
    before = seen.size();
    runTask(dao.toggleServer("first", false));
    ASSERT_TRUE(processEventsUntil([&] { return seen.size() == before + 1; }));
    EXPECT_EQ(seen.back(), QStringList({"first", "dandanplay", "danmu_api"}));

    before = seen.size();
    runTask(dao.deleteServer("first"));
    ASSERT_TRUE(processEventsUntil([&] { return seen.size() == before + 1; }));
    EXPECT_EQ(seen.back(), builtIns);
}

// ---- matches

TEST_F(DanmakuMatchStoreTest, UpsertInsertsThenUpdatesTheRowOfTheSameId) {
    runTask(dao.upsertMatch(DanmakuMatchesCompanion::insert("m1:dandanplay", "m1", "dandanplay", 41,
                                                            at(0), QStringLiteral("Show"),
                                                            QStringLiteral("Ep 1"))));
    // The {} is an absent slot and Slot<QString>::null() an explicit null. Replacing the whole row
    // would lose "Show"; updating only the present columns keeps it while 42 and at(5) overwrite
    // 41 and at(0).
    runTask(dao.upsertMatch(DanmakuMatchesCompanion::insert("m1:dandanplay", "m1", "dandanplay", 42,
                                                            at(5), {}, Slot<QString>::null())));
    EXPECT_EQ(count("danmaku_matches"), 1);
    const auto match = runTask(dao.getMatch("m1", "dandanplay"));
    ASSERT_TRUE(match);
    // The second write left the anime title out, and cleared the episode title.
    EXPECT_EQ(*match, (DanmakuMatchRow{"m1:dandanplay", "m1", "dandanplay", 42,
                                       QStringLiteral("Show"), std::nullopt, stored(at(5))}));
    // Both halves of the key must match; a miss on either gives an empty result, not an error.
    EXPECT_EQ(runTask(dao.getMatch("m1", "danmu_api")), std::nullopt);
    EXPECT_EQ(runTask(dao.getMatch("m2", "dandanplay")), std::nullopt);
}

TEST_F(DanmakuMatchStoreTest, MatchesOfOneMediaItemAreListedAndDeletedTogether) {
    for (const char* server : {"dandanplay", "danmu_api"})
        runTask(dao.upsertMatch(DanmakuMatchesCompanion::insert(QStringLiteral("m1:") + server,
                                                                "m1", server, 7, at(0))));
    runTask(dao.upsertMatch(
        DanmakuMatchesCompanion::insert("m2:dandanplay", "m2", "dandanplay", 8, at(0))));
    auto matches = runTask(dao.getMatchesForMedia("m1"));
    QStringList servers;
    for (const auto& m : matches)
        servers.append(m.serverId);
    // Sorted here because the test does not depend on the order in which matches are returned.
    servers.sort();
    EXPECT_EQ(servers, QStringList({"dandanplay", "danmu_api"}));

    // The count covers both servers' rows. Repeating the call is harmless and gives 0, and the row
    // of "m2" shows that the delete is limited to one media item.
    EXPECT_EQ(runTask(dao.deleteMatchesByMediaRef("m1")), 2);
    EXPECT_EQ(runTask(dao.deleteMatchesByMediaRef("m1")), 0);
    EXPECT_TRUE(runTask(dao.getMatchesForMedia("m1")).empty());
    EXPECT_EQ(runTask(dao.getMatchesForMedia("m2")).size(), 1u);
}

TEST_F(DanmakuMatchStoreTest, TwoRowsForOneMediaItemAndServerFailTheSingleRead) {
    // Only rows that break the id convention can do this.
    for (const char* id : {"a", "b"})
        runTask(dao.upsertMatch(DanmakuMatchesCompanion::insert(id, "m1", "dandanplay", 1, at(0))));
    // The upsert tells rows apart by id, so "a" and "b" both get in. getMatch looks up media item
    // and server instead, finds two rows and throws rather than picking one.
    EXPECT_THROW(runTask(dao.getMatch("m1", "dandanplay")), TooManyRowsError);
}

// ---- comment caches

TEST_F(DanmakuCacheStoreTest, CacheRowsAreKeyedByServerAndEpisode) {
    runTask(dao.upsertCache(cacheRow("dandanplay", 42, at(-10), at(-5))));
    EXPECT_EQ(RowReader(select(QStringLiteral("SELECT id FROM danmaku_caches"))[0])
                  .text(QStringLiteral("id")),
              QStringLiteral("dandanplay:42"));
    // An expired row is still returned: the caller decides on freshness.
    const auto cached = runTask(dao.getCachedComments("dandanplay", 42));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->expiresAt, stored(at(-5)));
    // Episode 4 is the beginning of 42, so a lookup by text prefix would wrongly find the row.
    EXPECT_EQ(runTask(dao.getCachedComments("dandanplay", 4)), std::nullopt);
    EXPECT_EQ(runTask(dao.getCachedComments("danmu_api", 42)), std::nullopt);

    // Same server and episode give the same id, "dandanplay:42", so this write overwrites the row,
    // expiry included, instead of adding a second one.
    auto refreshed = cacheRow("dandanplay", 42, at(0), at(604'800));
    refreshed.commentsJson = QStringLiteral(R"([{"m":"hi"}])");
    refreshed.commentCount = qint64(1);
    runTask(dao.upsertCache(refreshed));
    EXPECT_EQ(count("danmaku_caches"), 1);
    EXPECT_EQ(*runTask(dao.getCachedComments("dandanplay", 42)),
              (DanmakuCacheRow{"dandanplay:42", "dandanplay", 42, R"([{"m":"hi"}])", 1,
                               stored(at(0)), stored(at(604'800))}));

    EXPECT_EQ(runTask(dao.deleteCacheByEpisode("dandanplay", 42)), 1);
    EXPECT_EQ(runTask(dao.deleteCacheByEpisode("dandanplay", 42)), 0);
}

// Which rows count as expired: the time is compared as an instant, stored seconds included.
TEST_F(DanmakuCacheStoreTest, ExpiryIsStrictlyBeforeNow) {
    struct Case {
        const char* what;
        qint64 expiresAt; // seconds after the clock's start
        qint64 nowMicros; // after the clock's start
        bool expired;
    };
    // Half seconds show why whole seconds are not enough. With expiry 0 and now 0.5 s, both
    // truncate to 0 and the row would look fresh, yet 0 < 0.5 makes it expired. Expiry 1 at 0.5 s
    // is still ahead, and an expiry equal to now counts as fresh.
    const Case cases[] = {
        {"a second ago", -1, 0, true},           {"exactly now", 0, 0, false},
        {"half a second ago", 0, 500'000, true}, {"in half a second", 1, 500'000, false},
        {"in a week", 604'800, 0, false},
    };
    int episode = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++episode;
        runTask(dao.upsertCache(cacheRow("s", episode, at(-100), at(c.expiresAt))));
        const Timestamp now =
            Timestamp::fromMicros(ScriptedClock::kDefaultWallMicros + c.nowMicros);
        const QStringList ids = runTask(dao.expiredCacheIds(now));
        EXPECT_EQ(ids.contains(DanmakuDao::cacheId("s", episode)), c.expired);
        EXPECT_EQ(runTask(dao.deleteExpiredCaches(ids, now)), c.expired ? 1 : 0);
        // Clears rows that were not expired. The "exactly now" row, expiring at 0, would otherwise
        // be expired at the next case's 0.5 s, and that delete would return 2 instead of 1.
        runTask(dao.deleteCacheByEpisode("s", episode));
    }
}

// One pass reads at most 500 expired ids with one query and deletes them 20 at a time.
TEST_F(DanmakuCacheStoreTest, ClearExpiredCachesPassesAreBounded) {
    struct Case {
        int expired;
        int fresh;
        std::vector<qint64> passes; // what each call deletes
    };
    // Each call is one pass, so 1234 rows take 500, 500 and 234. The closing 0 shows that nothing
    // expired is left.
    const Case cases[] = {
        {0, 3, {0}},      {1, 0, {1, 0}},     {20, 0, {20, 0}},
        {21, 5, {21, 0}}, {500, 0, {500, 0}}, {1234, 10, {500, 500, 234, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.expired << " expired, " << c.fresh << " fresh");
        // Expired rows take episodes from 0 and fresh ones from 100'000, so their ids never
        // collide and no row overwrites another.
        insertCaches(c.expired, 0, at(-1));
        // However old their comments, rows whose expiry lies ahead stay.
        insertCaches(c.fresh, 100'000, at(3600));
        for (const qint64 deleted : c.passes) {
            StatementLog log;
            // Starts at -1, which no expected count equals, so a pass that never ran cannot match.
            qint64 result = -1;
            recordStatements(log, [&] { result = runTask(dao.clearExpiredCaches()); });
            EXPECT_EQ(result, deleted);
            // Holds for an empty pass too: the read always runs, the deletes only if it found
            // something.
            EXPECT_EQ(log.startingWith("SELECT").size(), 1);
            const QStringList deletes = log.startingWith("DELETE");
            // Rounds up to whole batches: 21 rows give (21 + 19) / 20 = 2 deletes, 500 give 25,
            // and 0 give none.
            EXPECT_EQ(deletes.size(), (deleted + 19) / 20);
            for (const QString& d : deletes)
                EXPECT_LE(placeholdersIn(d), 20 + 1) << d.toStdString();
        }
        EXPECT_EQ(count("danmaku_caches"), c.fresh);
        // Empties the table for the next case. The three fresh rows of the first case would
        // otherwise break the second, which expects none to remain.
        runTask(db->run([](DbConnection& c) { c.remove(danmakuCachesTable()); }));
    }
}

TEST_F(DanmakuCacheStoreTest, ARowRefreshedBetweenReadAndDeleteSurvives) {
    insertCaches(3, 0, at(-1));
    const Timestamp now = at(0);
    const QStringList ids = runTask(dao.expiredCacheIds(now));
    ASSERT_EQ(ids.size(), 3);
    // Episode 1 is renewed after its id was collected, so the list now names a row that is no
    // longer expired. The delete has to test the expiry again: three ids go in, two rows are
    // removed.
    runTask(dao.upsertCache(cacheRow("s", 1, now, at(604'800))));
    EXPECT_EQ(runTask(dao.deleteExpiredCaches(ids, now)), 2);
    ASSERT_TRUE(runTask(dao.getCachedComments("s", 1)));
    EXPECT_EQ(runTask(dao.getCachedComments("s", 1))->expiresAt, stored(at(604'800)));

    StatementLog log;
    // An empty id list must return 0 without sending any statement.
    recordStatements(log, [&] { EXPECT_EQ(runTask(dao.deleteExpiredCaches({}, now)), 0); });
    EXPECT_TRUE(log.statements().isEmpty()) << log.statements().join("; ").toStdString();
}

TEST_F(DanmakuCacheStoreTest, TheSynchronousPassJoinsACallersTransaction) {
    insertCaches(30, 0, at(-1));
    const DanmakuDao& reader = dao;
    // Thirty rows need more than one batch of 20, so the throw has to undo several deletes made on
    // the caller's connection. A pass that committed by itself would leave fewer than 30 rows.
    auto body = [&reader](DbConnection& c) {
        const qint64 deleted = reader.clearExpiredCaches(c, at(0));
        throw std::runtime_error("rolled back after " + std::to_string(deleted));
    };
    EXPECT_THROW(runTask(db->transaction(std::move(body))), std::runtime_error);
    EXPECT_EQ(count("danmaku_caches"), 30);
    // The same pass without the throw returns 30, which shows that the rows above survived through
    // the rollback and not because nothing was deleted.
    auto commit = [&reader](DbConnection& c) { return reader.clearExpiredCaches(c, at(0)); };
    EXPECT_EQ(runTask(db->transaction(std::move(commit))), 30);
}

} // namespace
} // namespace kestro::test

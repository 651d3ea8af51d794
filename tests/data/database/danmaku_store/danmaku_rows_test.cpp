/*
 * Checks the value types behind the danmaku tables: records, which hold a full row, and change
 * sets, whose slots can be absent, null or filled. The earlier tests build values in memory and
 * look at copying, text, JSON and column forms, equality and hashing. The last two read records
 * from rows of the fixture's database. Equality differs between the two kinds: a change set is
 * compared by the columns it would write, while a record also tells apart two times that differ
 * only in their UTC flag.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "danmaku_store_fixture.h"

namespace kestro::test {
namespace {

// Counts from zero, not from the scripted clock's start as the fixture's function of the same name
// does, so the in-memory tests need no clock.
Timestamp at(qint64 seconds) {
    return Timestamp::fromMicros(seconds * 1'000'000);
}

// Both nullable header fields are filled, so a test can clear one and see that the other stays.
DanmakuServerRow sampleServer() {
    return DanmakuServerRow{"mine",
                            "Mine",
                            "https://comments.test/api/v2",
                            false,
                            true,
                            QStringLiteral("X-Token"),
                            QStringLiteral("secret"),
                            3,
                            Timestamp::fromMicros(1'999'000, true),
                            Timestamp::fromMicros(-1, true)};
}

TEST(DanmakuServerRecord, CopyWithReplacesOnlyWhatIsGiven) {
    const DanmakuServerRow s = sampleServer();
    EXPECT_EQ(s.copyWith({}), s);

    DanmakuServerRow cleared = s;
    cleared.headerValue = std::nullopt;
    // A null slot clears the field, while fields not named keep their values; the next check goes
    // the other way and fills a null field.
    EXPECT_EQ(s.copyWith({.headerValue = Slot<QString>::null()}), cleared);
    EXPECT_EQ(cleared.copyWith({.headerValue = QStringLiteral("secret")}), s);

    DanmakuServerRow renamed = s;
    renamed.name = QStringLiteral("Other");
    renamed.isEnabled = false;
    // The false must count as a given value and not as "leave unchanged".
    EXPECT_EQ(s.copyWith({.name = QStringLiteral("Other"), .isEnabled = false}), renamed);
    EXPECT_NE(renamed, s);
}

TEST(DanmakuServerRecord, JsonStringAndColumnForms) {
    DanmakuServerRow s = sampleServer();
    s.headerName = std::nullopt;
    const auto json = s.toJson();
    // Times are written in milliseconds, rounded down: 1'999'000 microseconds give 1999, and -1
    // gives -1 where cutting towards zero would give 0. The null header name keeps its key here.
    EXPECT_EQ(json.dump(),
              R"({"id":"mine","name":"Mine","baseUrl":"https://comments.test/api/v2",)"
              R"("isBuiltin":false,"isEnabled":true,"headerName":null,"headerValue":"secret",)"
              R"("sortOrder":3,"createdAt":1999,"updatedAt":-1})");
    // Stops before the times, so their printed form is not fixed by this test.
    EXPECT_TRUE(s.toString().startsWith(
        "DanmakuServer(id: mine, name: Mine, baseUrl: https://comments.test/api/v2, "
        "isBuiltin: false, isEnabled: true, headerName: null, headerValue: secret, sortOrder: 3, "
        "createdAt: "));
    // A null field is left out of the column map.
    QStringList columns;
    for (const auto& [name, value] : s.toColumns())
        columns.append(name);
    EXPECT_EQ(columns, QStringList({"id", "name", "base_url", "is_builtin", "is_enabled",
                                    "header_value", "sort_order", "created_at", "updated_at"}));
}

TEST(DanmakuChangeSets, PrintSlotsInColumnOrderWithRowidLast) {
    const auto match = DanmakuMatchesCompanion::insert(
        "m1:s", "m1", "s", 9, Timestamp::fromMicros(0, true), {}, Slot<QString>::null());
    // The text keeps "absent" and "null" apart, since the first leaves a column alone and the
    // second writes NULL. It is cut before matchedAt to keep the printed time out of the
    // comparison.
    EXPECT_EQ(match.toString().left(match.toString().indexOf(", matchedAt")),
              "DanmakuMatchesCompanion(id: m1:s, mediaRefId: m1, serverId: s, episodeId: 9, "
              "animeTitle: absent, episodeTitle: null");
    EXPECT_TRUE(match.toString().endsWith(", rowid: absent)"));
    QStringList columns;
    for (const auto& [name, value] : match.toColumns())
        columns.append(name);
    // The absent anime title and rowid drop out, but the null episode title stays. A record's
    // column map, in contrast, drops its nulls.
    EXPECT_EQ(columns, QStringList({"id", "media_ref_id", "server_id", "episode_id",
                                    "episode_title", "matched_at"}));
}

TEST(DanmakuChangeSets, EqualityAndHashFollowTheColumnMap) {
    // Both times fall in the same stored second, so both change sets write the same row.
    auto a = DanmakuCachesCompanion::insert("s:1", "s", 1, "[]", 0,
                                            Timestamp::fromMicros(5'000'100), at(0));
    // 5'000'100 and 5'900'000 microseconds both end up as 5 in the column.
    auto b = DanmakuCachesCompanion::insert("s:1", "s", 1, "[]", 0,
                                            Timestamp::fromMicros(5'900'000), at(0));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.commentCount = qint64(1);
    EXPECT_NE(a, b);
    // The repeated change set collapses only if hash and equality agree, which leaves two entries.
    EXPECT_EQ(QSet<DanmakuCachesCompanion>({a, b, a}).size(), 2);

    DanmakuServersCompanion server;
    server.headerValue = Slot<QString>::null();
    // One would write NULL to a column, the other writes nothing, so they must not be equal.
    EXPECT_NE(server, DanmakuServersCompanion());
}

TEST(DanmakuRecords, EqualRecordsHashEqually) {
    const DanmakuServerRow s = sampleServer();
    EXPECT_EQ(qHash(s), qHash(s.copyWith({})));
    // The unchanged copy merges with the original; only the one with sort order 4 adds an entry.
    EXPECT_EQ(QSet<DanmakuServerRow>({s, s.copyWith({}), s.copyWith({.sortOrder = 4})}).size(), 2);
    const DanmakuCacheRow c{"s:1", "s", 1, "[]", 0, at(0), at(1)};
    EXPECT_EQ(qHash(c), qHash(DanmakuCacheRow(c)));
    DanmakuCacheRow utc = c;
    utc.fetchedAt = c.fetchedAt.toUtc();
    EXPECT_NE(utc, c); // same instant, other flag
}

// In tests of this class at() counts from the scripted clock's start, because the class member
// hides the file's own function.
class DanmakuRowReadTest : public DanmakuStoreTest {
protected:
    using DanmakuStoreTest::at;
};

TEST_F(DanmakuRowReadTest, RecordsReadUnderATablePrefix) {
    runTask(dao.upsertMatch(DanmakuMatchesCompanion::insert("m1:s", "m1", "s", 5, at(0))));
    runTask(dao.upsertCache(cacheRow("s", 5, at(0), at(10))));
    // Both tables have id, server_id and episode_id, so each column is named with its table alias
    // in front. Reading with prefix "m" then takes "m.id" and leaves "c.id" to the other record.
    const auto rows = select(QStringLiteral(
        "SELECT m.id AS \"m.id\", m.media_ref_id AS \"m.media_ref_id\", "
        "m.server_id AS \"m.server_id\", m.episode_id AS \"m.episode_id\", "
        "m.anime_title AS \"m.anime_title\", m.episode_title AS \"m.episode_title\", "
        "m.matched_at AS \"m.matched_at\", c.id AS \"c.id\", c.server_id AS \"c.server_id\", "
        "c.episode_id AS \"c.episode_id\", c.comments_json AS \"c.comments_json\", "
        "c.comment_count AS \"c.comment_count\", c.fetched_at AS \"c.fetched_at\", "
        "c.expires_at AS \"c.expires_at\" FROM danmaku_matches m "
        "JOIN danmaku_caches c ON c.server_id = m.server_id AND c.episode_id = m.episode_id"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(DanmakuMatchRow::fromRow(rows[0], "m"),
              (DanmakuMatchRow{"m1:s", "m1", "s", 5, std::nullopt, std::nullopt, stored(at(0))}));
    EXPECT_EQ(DanmakuCacheRow::fromRow(rows[0], "c"),
              (DanmakuCacheRow{"s:5", "s", 5, "[]", 0, stored(at(0)), stored(at(10))}));
}

TEST_F(DanmakuRowReadTest, ANullInARequiredColumnFailsTheWholeRead) {
    // Puts a NULL in place of base_url while the other columns come from the seeded rows, so that
    // column is the one the read must fail on.
    const auto rows = select(QStringLiteral(
        "SELECT id, name, NULL AS base_url, is_builtin, is_enabled, header_name, header_value, "
        "sort_order, created_at, updated_at FROM danmaku_servers"));
    ASSERT_FALSE(rows.empty());
    // The read throws instead of returning a record with an empty URL. Nullable columns such as
    // the anime title above become an empty optional instead.
    EXPECT_THROW(DanmakuServerRow::fromRow(rows[0]), SqlColumnMissingError);
}

} // namespace
} // namespace kestro::test

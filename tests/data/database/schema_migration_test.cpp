/*
 * Opens database files in many starting states (absent, empty, each older version, newer, not a
 * database at all) and checks what AppDatabase makes of them. An old file is laid down by
 * writeFixture and upgraded by openAndClose, then read back through helpers that take a path
 * instead of the AppDatabase, so the result is judged by what is on disk. A scoped
 * MigrationStepHook sees the step numbers and can throw to break off an upgrade. Conflict copies
 * go through their own entry point, which accepts fewer files than the main one.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "data/database/builtin_danmaku_servers.h"
#include "data/database/row_reader.h"
#include "database_test.h"
#include "db_test_support.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

// A 2 in every boolean column is refused by its CHECK constraint; 0 and 1 are accepted.
void expectBooleansChecked(const QString& path) {
    struct Case {
        const char* column;
        const char* insert; // with %1 for the value
    };
    // Apart from %1 the statement is the same for refused and accepted values, so a different
    // outcome can come only from the boolean.
    const Case cases[] = {
        {"sources.is_online", "INSERT INTO sources (id, name, type, config, created_at, "
                              "updated_at, is_online) VALUES ('b', 'b', 'local', '{}', 1, 1, %1)"},
        {"playlists.is_default", "INSERT INTO playlists (id, name, created_at, updated_at, "
                                 "is_default) VALUES ('b', 'b', 1, 1, %1)"},
        {"play_histories.finished", "INSERT INTO play_histories (media_ref_id, position_ms, "
                                    "total_ms, last_played, finished) VALUES ('b', 1, 2, 3, %1)"},
        {"danmaku_servers.is_builtin", "INSERT INTO danmaku_servers (id, name, base_url, "
                                       "created_at, updated_at, is_builtin) VALUES ('b', 'b', '', "
                                       "1, 1, %1)"},
        {"danmaku_servers.is_enabled", "INSERT INTO danmaku_servers (id, name, base_url, "
                                       "created_at, updated_at, is_enabled) VALUES ('b', 'b', '', "
                                       "1, 1, %1)"},
    };
    for (const Case& c : cases) {
        const QString insert = QString::fromUtf8(c.insert);
        // execRaw gives the error text, or nullopt when the statement succeeded.
        const auto refused = execRaw(path, insert.arg(2));
        // A failed ASSERT leaves only this helper: the remaining columns are skipped, while the
        // calling test goes on.
        ASSERT_TRUE(refused.has_value()) << c.column << " accepted 2";
        EXPECT_TRUE(refused->contains(QStringLiteral("CHECK constraint failed")))
            << c.column << ": " << refused->toStdString();
        // The rollback keeps the inserted row out of the file. Without it the id 'b' would collide
        // on the second value, and callers that count seed rows afterwards would find one too
        // many.
        for (int ok : {0, 1}) {
            EXPECT_EQ(execRaw(path, QStringLiteral("BEGIN; %1; ROLLBACK;").arg(insert.arg(ok))),
                      std::nullopt)
                << c.column << " refused " << ok;
        }
    }
}

// Indexes a table's rows by the text in one column, so that checks do not depend on the order in
// which SQLite returns them. Rows sharing a key would overwrite one another, which means a size
// check on the result counts distinct keys. Tables without a text id need another key column, as
// play_histories does with media_ref_id.
std::map<QString, RawRow> rowsById(const QString& path, const QString& table,
                                   const QString& key = QStringLiteral("id")) {
    std::map<QString, RawRow> rows;
    // The move takes place inside the assignment, after text() has read the key from the still
    // intact row.
    for (RawRow& row : queryRaw(path, QStringLiteral("SELECT * FROM %1").arg(table)))
        rows[text(row, key)] = std::move(row);
    return rows;
}

// Checks a built-in server row as the seeding writes it. The base URL is passed in from the same
// functions the program uses, so the check also holds in a build where they return an empty
// string.
void expectBuiltinSeed(const RawRow& row, const QString& name, const QString& baseUrl,
                       qint64 sortOrder) {
    EXPECT_EQ(text(row, "name"), name);
    EXPECT_EQ(text(row, "base_url"), baseUrl);
    EXPECT_EQ(integer(row, "is_builtin"), 1);
    EXPECT_EQ(integer(row, "is_enabled"), 1);
    EXPECT_EQ(text(row, "header_name"), QStringLiteral("X-Danmu-Token"));
    EXPECT_TRUE(isNull(row, "header_value"));
    EXPECT_EQ(integer(row, "sort_order"), sortOrder);
    // The times are compared with each other only; no absolute value is expected.
    EXPECT_EQ(integer(row, "created_at"), integer(row, "updated_at"));
}

using SchemaTest = DatabaseTest;

TEST_F(SchemaTest, AFreshFileHasTheVersion10SchemaAndOnlyTheSeedRows) {
    openAndClose(dbPath());
    EXPECT_EQ(userVersionOf(dbPath()), 10);
    EXPECT_EQ(schemaOf(dbPath()), expectedSchema());
    // Runs before the seed rows are counted, which works because its accepted inserts are rolled
    // back.
    expectBooleansChecked(dbPath());

    const auto playlists = rowsById(dbPath(), QStringLiteral("playlists"));
    // Guards the lookup below: at() throws on a missing key, whereas a failed size check gives a
    // plain message.
    ASSERT_EQ(playlists.size(), 1u);
    const RawRow& liked = playlists.at(QStringLiteral("liked"));
    EXPECT_EQ(text(liked, "name"), QStringLiteral("Liked"));
    EXPECT_EQ(integer(liked, "is_default"), 1);
    EXPECT_TRUE(isNull(liked, "cover"));
    EXPECT_EQ(integer(liked, "item_count"), 0);
    EXPECT_EQ(integer(liked, "sort_order"), 0);
    EXPECT_EQ(integer(liked, "created_at"), integer(liked, "updated_at"));

    const auto servers = rowsById(dbPath(), QStringLiteral("danmaku_servers"));
    ASSERT_EQ(servers.size(), 2u);
    expectBuiltinSeed(servers.at(QStringLiteral("dandanplay")), QStringLiteral("弹弹play"),
                      builtinDandanplayBaseUrl(), 0);
    expectBuiltinSeed(servers.at(QStringLiteral("danmu_api")), QStringLiteral("弹幕聚合"),
                      builtinDanmuApiBaseUrl(), 1);

    // These are the tables other than playlists and danmaku_servers, the two that hold seed rows.
    for (const char* table :
         {"sources", "media_refs", "playlist_items", "play_histories", "tags", "media_tags",
          "downloads", "danmaku_matches", "danmaku_caches", "pending_playback_reports",
          "vault_keys", "credential_secrets", "app_meta"}) {
        EXPECT_TRUE(queryRaw(dbPath(), QStringLiteral("SELECT * FROM %1").arg(table)).empty())
            << table;
    }
}

TEST(BuiltinDanmakuServersTest, AnUnconfiguredHostGivesAnEmptyBaseUrl) {
    // This build configures no comment-server hosts.
    for (const QString& url : {builtinDandanplayBaseUrl(), builtinDanmuApiBaseUrl()}) {
        // An empty URL is a valid result here; whether it was due is settled by the two
        // comparisons after the loop.
        if (url.isEmpty())
            continue;
        EXPECT_TRUE(url.startsWith(QStringLiteral("https://"))) << url.toStdString();
        EXPECT_TRUE(url.endsWith(QStringLiteral("/api/v2"))) << url.toStdString();
    }
    // The URL must be empty exactly when the host macro is. This rules out a URL with a scheme and
    // path but no host, and equally a configured host that gets lost.
    EXPECT_EQ(builtinDandanplayBaseUrl().isEmpty(), QByteArray(KESTRO_DANDANPLAY_HOST).isEmpty());
    EXPECT_EQ(builtinDanmuApiBaseUrl().isEmpty(), QByteArray(KESTRO_DANMU_API_HOST).isEmpty());
}

// What a file of version `from` holds after its upgrade, read back by column name.
void expectUpgradedRows(const QString& path, int from) {
    // The branches on `from` split at the version whose fixtures first carry the data:
    // hero_thumbnail at 3, tags at 4, downloads at 5, danmaku servers at 6, pending reports at 8
    // and the history columns at 9. Below the split the table must be empty, the column null, or
    // just the seed present; from the split on, the fixture's own values must survive.
    EXPECT_EQ(userVersionOf(path), 10);

    const auto sources = rowsById(path, QStringLiteral("sources"));
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(text(sources.at("s-late"), "config"), QStringLiteral("{\"path\":\"/late\"}"));
    EXPECT_EQ(text(sources.at("s-early"), "type"), QStringLiteral("webdav"));
    EXPECT_EQ(integer(sources.at("s-mid"), "is_online"), 1);
    EXPECT_EQ(integer(sources.at("s-mid"), "updated_at"), 250);
    EXPECT_TRUE(isNull(sources.at("s-mid"), "last_access"));
    // A file from version 1 ends up numbered from 0 in the order s-early, s-mid, s-late. Later
    // files must come through with 7, 8 and 9, values that numbering from 0 could never give, so
    // an upgrade that renumbers them by mistake is caught.
    const std::map<QString, qint64> sourceOrder =
        from == 1 ? std::map<QString, qint64>{{"s-late", 2}, {"s-early", 0}, {"s-mid", 1}}
                  : std::map<QString, qint64>{{"s-late", 7}, {"s-early", 8}, {"s-mid", 9}};
    for (const auto& [id, order] : sourceOrder)
        EXPECT_EQ(integer(sources.at(id), "sort_order"), order) << id.toStdString();

    const auto playlists = rowsById(path, QStringLiteral("playlists"));
    ASSERT_EQ(playlists.size(), 2u);
    EXPECT_EQ(integer(playlists.at("liked"), "is_default"), 1);
    // Agrees with the single playlist_items row checked further down.
    EXPECT_EQ(integer(playlists.at("p-user"), "item_count"), 1);
    // The same split as for sources: from version 1 the user's playlist gets 0 and liked gets 1,
    // while later files show 3 and 0.
    EXPECT_EQ(integer(playlists.at("p-user"), "sort_order"), from == 1 ? 0 : 3);
    EXPECT_EQ(integer(playlists.at("liked"), "sort_order"), from == 1 ? 1 : 0);

    const auto refs = rowsById(path, QStringLiteral("media_refs"));
    ASSERT_EQ(refs.size(), 1u);
    const RawRow& ref = refs.at("s-late:/a.mkv");
    EXPECT_EQ(text(ref, "title"), QStringLiteral("A movie"));
    EXPECT_EQ(text(ref, "thumbnail"), QStringLiteral("/thumbs/a.jpg"));
    EXPECT_EQ(text(ref, "media_type"), QStringLiteral("video"));
    if (from < 3) {
        EXPECT_TRUE(isNull(ref, "hero_thumbnail"));
    } else {
        EXPECT_EQ(text(ref, "hero_thumbnail"), QStringLiteral("/heroes/a.jpg"));
    }

    const auto items = queryRaw(path, QStringLiteral("SELECT * FROM playlist_items"));
    ASSERT_EQ(items.size(), 1u);
    // The row id has to survive the upgrade, not just the row's content.
    EXPECT_EQ(integer(items[0], "id"), 1);
    EXPECT_EQ(text(items[0], "playlist_id"), QStringLiteral("p-user"));

    const auto histories = rowsById(path, QStringLiteral("play_histories"), "media_ref_id");
    ASSERT_EQ(histories.size(), 1u);
    const RawRow& history = histories.at("s-late:/a.mkv");
    EXPECT_EQ(integer(history, "position_ms"), 61000);
    EXPECT_EQ(integer(history, "finished"), 0);
    // Null for every starting version, 9 included, unlike the two history columns below.
    EXPECT_TRUE(isNull(history, "last_played_from_browser"));
    if (from < 9) {
        EXPECT_TRUE(isNull(history, "last_playback_origin"));
        EXPECT_TRUE(isNull(history, "last_played_from_favorites"));
    } else {
        EXPECT_EQ(text(history, "last_playback_origin"), QStringLiteral("favorites"));
        EXPECT_EQ(integer(history, "last_played_from_favorites"), 900);
    }

    const auto tags = rowsById(path, QStringLiteral("tags"));
    const auto mediaTags = queryRaw(path, QStringLiteral("SELECT * FROM media_tags"));
    // Both tables are tested together because a media_tags row refers to a tag by its id, here
    // t-1.
    if (from < 4) {
        EXPECT_TRUE(tags.empty());
        EXPECT_TRUE(mediaTags.empty());
    } else {
        ASSERT_EQ(tags.size(), 1u);
        EXPECT_EQ(text(tags.at("t-1"), "color"), QStringLiteral("#6366F1"));
        ASSERT_EQ(mediaTags.size(), 1u);
        EXPECT_EQ(text(mediaTags[0], "tag_id"), QStringLiteral("t-1"));
    }

    const auto downloads = rowsById(path, QStringLiteral("downloads"));
    if (from < 5) {
        EXPECT_TRUE(downloads.empty());
    } else {
        ASSERT_EQ(downloads.size(), 1u);
        EXPECT_EQ(text(downloads.at("d-1"), "status"), QStringLiteral("paused"));
        // std::get throws if the column came back as anything but a double, so this checks the
        // stored type too. 0.25 is exact in binary, which makes plain equality sound.
        EXPECT_EQ(std::get<double>(downloads.at("d-1").at("progress")), 0.25);
    }

    const auto servers = rowsById(path, QStringLiteral("danmaku_servers"));
    // With no servers in the old file, the upgrade must supply both seed rows in full.
    if (from < 6) {
        ASSERT_EQ(servers.size(), 2u);
        expectBuiltinSeed(servers.at("dandanplay"), QStringLiteral("弹弹play"),
                          builtinDandanplayBaseUrl(), 0);
        expectBuiltinSeed(servers.at("danmu_api"), QStringLiteral("弹幕聚合"),
                          builtinDanmuApiBaseUrl(), 1);
    } else {
        ASSERT_EQ(servers.size(), 3u);
        const RawRow& dandanplay = servers.at("dandanplay");
        // A changed name and a switched-off state belong to the user, so seeding must not
        // overwrite a built-in row that is already there.
        EXPECT_EQ(text(dandanplay, "name"), QStringLiteral("Old name"));
        EXPECT_EQ(integer(dandanplay, "is_enabled"), 0);
        EXPECT_EQ(text(dandanplay, "header_name"), QStringLiteral("X-Danmu-Token"));
        // The user's own server stays without a header, while the built-in one above carries the
        // token header name.
        EXPECT_TRUE(isNull(servers.at("custom"), "header_name"));
        EXPECT_TRUE(isNull(servers.at("custom"), "header_value"));
        EXPECT_EQ(integer(servers.at("custom"), "sort_order"), 5);
        // A file from 6 must end with danmu_api exactly as seeded. From 7 on the fixture holds an
        // edited row under that id, and the edit has to win over the seed.
        if (from == 6) {
            expectBuiltinSeed(servers.at("danmu_api"), QStringLiteral("弹幕聚合"),
                              builtinDanmuApiBaseUrl(), 1);
        } else {
            EXPECT_EQ(text(servers.at("danmu_api"), "name"), QStringLiteral("Edited API"));
        }
        EXPECT_EQ(queryRaw(path, QStringLiteral("SELECT * FROM danmaku_matches")).size(), 1u);
        EXPECT_EQ(queryRaw(path, QStringLiteral("SELECT * FROM danmaku_caches")).size(), 1u);
    }

    const auto reports = queryRaw(path, QStringLiteral("SELECT * FROM pending_playback_reports"));
    if (from < 8) {
        EXPECT_TRUE(reports.empty());
    } else {
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(integer(reports[0], "attempt_count"), 2);
    }
    // No starting version brings rows for these tables, so they are empty in every case.
    for (const char* table : {"vault_keys", "credential_secrets", "app_meta"})
        EXPECT_TRUE(queryRaw(path, QStringLiteral("SELECT * FROM %1").arg(table)).empty());
}

// The parameter is the version of the file before it is opened.
class UpgradeTest : public DatabaseTest, public ::testing::WithParamInterface<int> {};

TEST_P(UpgradeTest, AnOlderFileReachesTheVersion10SchemaWithItsRows) {
    const int from = GetParam();
    writeFixture(dbPath(), from);
    // Makes sure the fixture really starts at the old version; otherwise the upgrade could pass by
    // doing nothing.
    ASSERT_EQ(userVersionOf(dbPath()), from);
    std::vector<int> steps;
    // Has to be installed before the opening, because the steps run during it. The vector is
    // declared first and so outlives the hook that refers to it.
    ScopedInstance<MigrationStepHook> hook{
        MigrationStepHook{[&steps](int step) { steps.push_back(step); }}};
    openAndClose(dbPath());

    // Steps are numbered by the version they lead to. A file from 8 expects 9 and 10, one from 9
    // just 10, with none skipped, repeated or out of order.
    std::vector<int> expectedSteps;
    for (int step = from + 1; step <= 10; ++step)
        expectedSteps.push_back(step);
    EXPECT_EQ(steps, expectedSteps);
    EXPECT_EQ(schemaOf(dbPath()), expectedSchema());
    expectUpgradedRows(dbPath(), from);
    expectBooleansChecked(dbPath());
}

// Range leaves out its end, so this runs versions 1 to 9.
INSTANTIATE_TEST_SUITE_P(EveryOlderVersion, UpgradeTest, ::testing::Range(1, 10));

TEST_F(SchemaTest, AnUpgradeFrom8ThatAlreadyAddedOneHistoryColumnFinishes) {
    // An upgrade from 8 that was cut short after adding one of the three history columns.
    writeFixture(dbPath(), 8);
    // The column now exists while user_version still says 8. SQLite rejects adding a column twice,
    // so the step to 9 has to cope with one that is already present.
    ASSERT_EQ(
        execRaw(dbPath(), "ALTER TABLE play_histories ADD COLUMN last_playback_origin TEXT NULL"),
        std::nullopt);
    openAndClose(dbPath());
    EXPECT_EQ(schemaOf(dbPath()), expectedSchema());
    // The column added by hand was never filled, so the ordinary expectations for version 8, with
    // null history columns, still apply.
    expectUpgradedRows(dbPath(), 8);
}

// (from, step after which the first opening fails)
class InterruptedUpgradeTest : public DatabaseTest,
                               public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(InterruptedUpgradeTest, OpensAndFinishesAtTheNextStart) {
    const auto [from, failingStep] = GetParam();
    // Starting from 0 means no file at all, and the step that fails is then the creation itself.
    if (from > 0)
        writeFixture(dbPath(), from);
    int hookCalls = 0;
    {
        // The enclosing block ends the failed database and then the throwing hook, so the later
        // opening runs undisturbed on a file that nobody else holds.
        ScopedInstance<MigrationStepHook> hook{
            MigrationStepHook{[&, failingStep = failingStep](int step) {
                ++hookCalls;
                if (step == failingStep)
                    throw KestroError(QStringLiteral("power cut"));
            }}};
        // Opening reports nothing yet; the failure surfaces with the first statement.
        auto db = AppDatabase::openFile(dbPath());
        auto first = failureOf<KestroError>(*db, [](DbConnection& c) { return c.userVersion(); });
        ASSERT_TRUE(first);
        EXPECT_EQ(first->message(), QStringLiteral("power cut"));
        // Failed for good: the next statement gets the same error, with no second attempt.
        const int callsBefore = hookCalls;
        auto second = failureOf<KestroError>(*db, [](DbConnection& c) { return c.userVersion(); });
        ASSERT_TRUE(second);
        EXPECT_EQ(second->message(), QStringLiteral("power cut"));
        EXPECT_EQ(hookCalls, callsBefore);
    }
    // Even when the break comes after the last step, as in the pair 1 and 10, the file still shows
    // its old version. The version number must therefore not advance step by step, and the next
    // start repeats the upgrade from the beginning.
    EXPECT_EQ(userVersionOf(dbPath()), from);

    openAndClose(dbPath());
    EXPECT_EQ(schemaOf(dbPath()), expectedSchema());
    if (from > 0) {
        expectUpgradedRows(dbPath(), from);
    } else {
        // Two rows show that the second attempt seeds the table fully and without leftovers from
        // the first.
        EXPECT_EQ(queryRaw(dbPath(), QStringLiteral("SELECT * FROM danmaku_servers")).size(), 2u);
    }
}

// From version 1 each step from 2 to 10 fails once; the pairs from 6 and 8 add breaks in upgrades
// that begin later.
INSTANTIATE_TEST_SUITE_P(EveryStep, InterruptedUpgradeTest,
                         ::testing::Values(std::pair{0, kCreateStep}, std::pair{1, 2},
                                           std::pair{1, 3}, std::pair{1, 4}, std::pair{1, 5},
                                           std::pair{1, 6}, std::pair{1, 7}, std::pair{1, 8},
                                           std::pair{1, 9}, std::pair{1, 10}, std::pair{6, 7},
                                           std::pair{6, 9}, std::pair{8, 9}));

// Files the main database must never open for writing.
TEST_F(SchemaTest, ANewerFileAndATextFileAreRefusedAndLeftUnchanged) {
    openAndClose(dbPath());
    // Only the number changes and the content stays that of version 10, so the refusal must rest
    // on user_version alone.
    ASSERT_EQ(execRaw(dbPath(), "PRAGMA user_version = 11"), std::nullopt);
    const QByteArray newer = fileBytes(dbPath());
    {
        auto db = AppDatabase::openFile(dbPath());
        // The second attempt shows that the refusal repeats for later statements on the same
        // object.
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto error = failureOf<DatabaseFromNewerVersionError>(
                *db, [](DbConnection& c) { return c.userVersion(); });
            ASSERT_TRUE(error);
            EXPECT_EQ(error->userVersion(), 11);
        }
    }
    // Compared after the database object is gone, so anything written while closing would show as
    // well.
    EXPECT_EQ(fileBytes(dbPath()), newer);

    const QString textPath = temp.writeFile(QStringLiteral("text/kestro.db"), "just some notes\n");
    {
        auto db = AppDatabase::openFile(textPath);
        auto error = failureOf<SqliteError>(*db, [](DbConnection& c) { return c.userVersion(); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->primaryCode(), 26); // SQLITE_NOTADB
        EXPECT_EQ(fileBytes(textPath), QByteArray("just some notes\n"));
        // An opening failure is not kept: once the file is gone, the next statement opens.
        ASSERT_TRUE(QFile::remove(textPath));
        // The same AppDatabase object that failed above now creates a new file at this path. A
        // failed migration behaves differently: there the first error stays for the life of the
        // object.
        EXPECT_EQ(run(*db, [](DbConnection& c) { return c.userVersion(); }), 10);
    }
}

TEST_F(SchemaTest, AZeroLengthFileOpensAsANewDatabase) {
    // SQLite takes an empty file for an empty database, so this must end like a fresh start and
    // not like the text file above.
    temp.writeFile(QStringLiteral("kestro.db"), QByteArray());
    openAndClose(dbPath());
    EXPECT_EQ(userVersionOf(dbPath()), 10);
    EXPECT_EQ(schemaOf(dbPath()), expectedSchema());
}

struct ConflictCopyCase {
    // Also becomes part of the test's name, so it has to be unique and limited to letters, digits
    // and underscores.
    const char* name;
    int version; // -1: no file at all
    // Whether a statement on the copy must fail with UnsupportedConflictCopyException.
    bool refused;
};

class ConflictCopyTest : public DatabaseTest,
                         public ::testing::WithParamInterface<ConflictCopyCase> {};

TEST_P(ConflictCopyTest, OnlyKnownVersionsAreOpened) {
    const ConflictCopyCase c = GetParam();
    const QString path = temp.filePath(QStringLiteral("kestro (conflict).db"));
    // Versions 10 and 11 both begin as a real current file, with 11 differing in its number alone.
    // For -1 no branch applies and nothing is written.
    if (c.version >= 10) {
        openAndClose(path);
        if (c.version != 10) {
            ASSERT_EQ(execRaw(path, QStringLiteral("PRAGMA user_version = %1").arg(c.version)),
                      std::nullopt);
        }
    } else if (c.version >= 1) {
        writeFixture(path, c.version);
    } else if (c.version == 0) {
        temp.writeFile(QStringLiteral("kestro (conflict).db"), QByteArray());
        // The table turns the empty file into a real database whose user_version is SQLite's
        // default of 0, someone else's file as far as the program can tell.
        ASSERT_EQ(execRaw(path, "CREATE TABLE notes (body TEXT)"), std::nullopt);
    }
    const QByteArray before = fileBytes(path);

    auto copy = AppDatabase::conflictCopy(path);
    auto count = [](DbConnection& c) {
        // An aggregate without GROUP BY yields exactly one row, so the result can be dereferenced
        // unchecked.
        const auto row = c.selectSingle(QStringLiteral("SELECT count(*) AS n FROM playlists"));
        return RowReader(*row).integer(QStringLiteral("n"));
    };
    if (c.refused) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto error = failureOf<UnsupportedConflictCopyException>(*copy, count);
            ASSERT_TRUE(error);
            // A missing file reports version 0, since the case's -1 is just a marker within this
            // test.
            EXPECT_EQ(error->userVersion(), std::max(c.version, 0));
            EXPECT_EQ(error->message(),
                      QStringLiteral("UnsupportedConflictCopyException(user_version %1)")
                          .arg(std::max(c.version, 0)));
        }
        // Closes first, so that the comparison below covers everything the connection might still
        // write.
        runTask(copy->close());
        // For the missing file this demands that the attempt did not create one, which an ordinary
        // open would do.
        EXPECT_EQ(QFile::exists(path), c.version >= 0);
        EXPECT_EQ(fileBytes(path), before);
        return;
    }
    // The version 1 fixture holds liked and p-user, which makes 2; a fresh version 10 file holds
    // liked alone.
    EXPECT_EQ(run(*copy, count), c.version == 1 ? 2 : 1);
    runTask(copy->close());
    EXPECT_EQ(userVersionOf(path), 10);
    EXPECT_EQ(schemaOf(path), expectedSchema());
    // Reading from a current copy must not change a single byte. The version 1 copy is left out
    // because its upgrade rewrites it.
    if (c.version == 10) {
        EXPECT_EQ(fileBytes(path), before);
    }
    if (c.version == 1) {
        expectUpgradedRows(path, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, ConflictCopyTest,
                         ::testing::Values(ConflictCopyCase{"missing", -1, true},
                                           ConflictCopyCase{"v0", 0, true},
                                           ConflictCopyCase{"v1", 1, false},
                                           ConflictCopyCase{"v10", 10, false},
                                           ConflictCopyCase{"v11", 11, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestro::test

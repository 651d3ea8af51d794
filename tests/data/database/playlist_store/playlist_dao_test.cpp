#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

#include "playlist_store_fixture.h"

using namespace kestro;
using namespace kestro::test;

namespace {

using PlaylistDaoTest = PlaylistStoreTest;

QStringList ids(const std::vector<PlaylistRow>& rows) {
    QStringList out;
    for (const PlaylistRow& p : rows)
        out.append(p.id);
    return out;
}

QStringList mediaIds(const std::vector<PlaylistItemRow>& rows) {
    QStringList out;
    for (const PlaylistItemRow& i : rows)
        out.append(i.mediaRefId);
    return out;
}

TEST_F(PlaylistDaoTest, MaxSortOrderIsMinusOneForAnEmptyTableAndTheLargestOtherwise) {
    runTask(playlists.deletePlaylist(QStringLiteral("liked"))); // the seeded row
    EXPECT_EQ(runTask(playlists.getMaxSortOrder()), -1);
    addPlaylist(QStringLiteral("a"), QStringLiteral("A"), 0);
    addPlaylist(QStringLiteral("b"), QStringLiteral("B"), 3);
    EXPECT_EQ(runTask(playlists.getMaxSortOrder()), 3);
}

TEST_F(PlaylistDaoTest, ListsEveryPlaylistAndOrdersBySortOrder) {
    runTask(playlists.deletePlaylist(QStringLiteral("liked")));
    addPlaylist(QStringLiteral("c"), QStringLiteral("C"), 9);
    addPlaylist(QStringLiteral("a"), QStringLiteral("A"), 2);
    addPlaylist(QStringLiteral("b"), QStringLiteral("B"), 5);
    EXPECT_EQ(ids(runTask(playlists.getAllPlaylistsOrdered())), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(sorted(ids(runTask(playlists.getAllPlaylists()))), (QStringList{"a", "b", "c"}));
    EXPECT_FALSE(runTask(playlists.getPlaylistById(QStringLiteral("zzz"))));
}

TEST_F(PlaylistDaoTest, InsertIsPlainAndNamesAreCheckedInUtf16CodeUnits) {
    addPlaylist(QStringLiteral("p1"), QStringLiteral("First"));
    const auto duplicate = runTaskFailure(playlists.insertPlaylist(
        PlaylistsCompanion::insert(QStringLiteral("p1"), QStringLiteral("Second"), at(0), at(0))));
    ASSERT_TRUE(duplicate);
    try {
        std::rethrow_exception(duplicate);
    } catch (const SqliteError& e) {
        EXPECT_TRUE(e.isConstraint());
    } catch (...) {
        ADD_FAILURE() << "a duplicate id should fail with SQLite's constraint error";
    }
    EXPECT_EQ(runTask(playlists.getPlaylistById(QStringLiteral("p1")))->name, u"First");

    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xAC"); // two code units
    struct NameCase {
        QString name;
        bool accepted;
    };
    const std::vector<NameCase> cases = {
        {QString(), false},         {QStringLiteral("x"), true},
        {QString(100, u'x'), true}, {QString(101, u'x'), false},
        {emoji.repeated(50), true}, {emoji.repeated(50) + u'x', false},
    };
    int n = 0;
    for (const NameCase& c : cases) {
        const QString id = QStringLiteral("n%1").arg(n++);
        const auto failure = runTaskFailure(
            playlists.insertPlaylist(PlaylistsCompanion::insert(id, c.name, at(0), at(0))));
        EXPECT_EQ(failure == nullptr, c.accepted) << c.name.size();
        if (failure) {
            EXPECT_THROW(std::rethrow_exception(failure), InvalidChangeSetError);
        }
        EXPECT_EQ(runTask(playlists.getPlaylistById(id)).has_value(), c.accepted);
    }
}

TEST_F(PlaylistDaoTest, UpdateWritesOnlyPresentSlotsOfTheRowItNames) {
    runTask(playlists.insertPlaylist(
        PlaylistsCompanion::insert(QStringLiteral("p1"), QStringLiteral("Old"), at(0), at(0),
                                   QStringLiteral("cover.jpg"), {}, qint64(3), qint64(7))));
    addPlaylist(QStringLiteral("p2"), QStringLiteral("Other"));

    PlaylistsCompanion rename;
    rename.id = QStringLiteral("p1");
    rename.name = QStringLiteral("New");
    rename.cover = Slot<QString>::null();
    rename.updatedAt = at(60);
    runTask(playlists.updatePlaylist(rename));

    EXPECT_EQ(*runTask(playlists.getPlaylistById(QStringLiteral("p1"))),
              (PlaylistRow{QStringLiteral("p1"), QStringLiteral("New"), std::nullopt, false, 3, 7,
                           at(0), at(60)}));
    EXPECT_EQ(runTask(playlists.getPlaylistById(QStringLiteral("p2")))->name, u"Other");

    // Without an id there is no row to write: refused, nothing touched.
    PlaylistsCompanion noId;
    noId.name = QStringLiteral("Everything");
    EXPECT_THROW(runTask(playlists.updatePlaylist(noId)), InvalidChangeSetError);
    EXPECT_EQ(runTask(playlists.getPlaylistById(QStringLiteral("p2")))->name, u"Other");

    // An id that is no row changes nothing.
    rename.id = QStringLiteral("ghost");
    runTask(playlists.updatePlaylist(rename));
    EXPECT_FALSE(runTask(playlists.getPlaylistById(QStringLiteral("ghost"))));
}

TEST_F(PlaylistDaoTest, ItemCountStampsNowWhileSortOrdersLeaveUpdatedAtAlone) {
    addPlaylist(QStringLiteral("a"), QStringLiteral("A"), 1);
    addPlaylist(QStringLiteral("b"), QStringLiteral("B"), 2);
    clock.advance(std::chrono::seconds(90));

    runTask(playlists.updateItemCount(QStringLiteral("a"), 4));
    auto a = *runTask(playlists.getPlaylistById(QStringLiteral("a")));
    EXPECT_EQ(a.itemCount, 4);
    EXPECT_EQ(a.updatedAt, at(90));
    EXPECT_EQ(a.createdAt, at(0));

    runTask(playlists.updateSortOrder(QStringLiteral("b"), 11));
    runTask(playlists.batchUpdateSortOrders(
        {{QStringLiteral("a"), 21}, {QStringLiteral("liked"), 20}}));
    EXPECT_EQ(runTask(playlists.getPlaylistById(QStringLiteral("b")))->sortOrder, 11);
    EXPECT_EQ(runTask(playlists.getPlaylistById(QStringLiteral("b")))->updatedAt, at(0));
    a = *runTask(playlists.getPlaylistById(QStringLiteral("a")));
    EXPECT_EQ(a.sortOrder, 21);
    EXPECT_EQ(a.updatedAt, at(90));
    EXPECT_EQ(ids(runTask(playlists.getAllPlaylistsOrdered())), (QStringList{"b", "liked", "a"}));
    runTask(playlists.batchUpdateSortOrders({})); // nothing to write
}

TEST_F(PlaylistDaoTest, SortOrderBatchIsAppliedAsAWhole) {
    addPlaylist(QStringLiteral("a"), QStringLiteral("A"), 1);
    addPlaylist(QStringLiteral("b"), QStringLiteral("B"), 2);
    // A write that fails half-way through the batch.
    exec(QStringLiteral("CREATE TRIGGER refuse_order BEFORE UPDATE OF sort_order ON playlists "
                        "WHEN NEW.sort_order = 999 BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    EXPECT_THROW(runTask(playlists.batchUpdateSortOrders(
                     {{QStringLiteral("a"), 50}, {QStringLiteral("b"), 999}})),
                 SqliteError);
    EXPECT_EQ(runTask(playlists.getPlaylistById(QStringLiteral("a")))->sortOrder, 1);
    EXPECT_EQ(runTask(playlists.getPlaylistById(QStringLiteral("b")))->sortOrder, 2);
}

TEST_F(PlaylistDaoTest, ItemsAreKeptPerPlaylistInPositionOrder) {
    const QString p1 = QStringLiteral("p1");
    const QString p2 = QStringLiteral("p2");
    EXPECT_EQ(runTask(playlists.getMaxPosition(p1)), 0);

    auto add = [&](const QString& playlist, const char* media, qint64 position) {
        return runTask(playlists.addItemToPlaylist(
            PlaylistItemsCompanion::insert(playlist, QString::fromUtf8(media), position, at(0))));
    };
    add(p1, "s:c", 3);
    const qint64 a = add(p1, "s:a", 1);
    add(p1, "s:b", 2);
    add(p1, "s:b", 5); // the table has no uniqueness of its own
    add(p2, "s:a", 9);

    EXPECT_EQ(mediaIds(runTask(playlists.getPlaylistItems(p1))),
              (QStringList{"s:a", "s:b", "s:c", "s:b"}));
    EXPECT_EQ(runTask(playlists.getMaxPosition(p1)), 5);
    EXPECT_EQ(runTask(playlists.getMaxPosition(p2)), 9);

    runTask(playlists.updateItemPosition(a, 10));
    EXPECT_EQ(mediaIds(runTask(playlists.getPlaylistItems(p1))),
              (QStringList{"s:b", "s:c", "s:b", "s:a"}));

    // Both columns must match; every such row goes.
    runTask(playlists.removeItemFromPlaylist(p1, QStringLiteral("s:b")));
    EXPECT_EQ(mediaIds(runTask(playlists.getPlaylistItems(p1))), (QStringList{"s:c", "s:a"}));
    runTask(playlists.removeItemFromPlaylist(p2, QStringLiteral("s:c")));
    EXPECT_EQ(mediaIds(runTask(playlists.getPlaylistItems(p2))), (QStringList{"s:a"}));
}

TEST_F(PlaylistDaoTest, DeletingAPlaylistLeavesItsItems) {
    addPlaylist(QStringLiteral("p1"), QStringLiteral("A"));
    runTask(playlists.addItemToPlaylist(
        PlaylistItemsCompanion::insert(QStringLiteral("p1"), QStringLiteral("s:a"), 1, at(0))));
    runTask(playlists.deletePlaylist(QStringLiteral("p1")));
    EXPECT_FALSE(runTask(playlists.getPlaylistById(QStringLiteral("p1"))));
    EXPECT_EQ(runTask(playlists.getPlaylistItems(QStringLiteral("p1"))).size(), 1u);
}

TEST_F(PlaylistDaoTest, KeysWithQuotesAreValuesNotSql) {
    addPlaylist(QStringLiteral("p1"), QStringLiteral("A"));
    const QString hostile = QStringLiteral("x' OR '1'='1");
    EXPECT_FALSE(runTask(playlists.getPlaylistById(hostile)));
    runTask(playlists.deletePlaylist(hostile));
    runTask(playlists.updateItemCount(hostile, 99));
    EXPECT_EQ(runTask(playlists.getAllPlaylists()).size(), 2u);
    EXPECT_EQ(runTask(playlists.getPlaylistById(QStringLiteral("p1")))->itemCount, 0);

    addPlaylist(hostile, QStringLiteral("Quoted \"name\" '; DROP TABLE playlists; --"));
    EXPECT_EQ(runTask(playlists.getPlaylistById(hostile))->name,
              u"Quoted \"name\" '; DROP TABLE playlists; --");
}

TEST_F(PlaylistDaoTest, ConnectionFormsJoinTheCallersTransaction) {
    addPlaylist(QStringLiteral("p1"), QStringLiteral("A"));
    const Timestamp now = at(30);
    auto append = [this, now](DbConnection& c) {
        const qint64 position = playlists.getMaxPosition(c, QStringLiteral("p1")) + 1;
        playlists.addItemToPlaylist(c, PlaylistItemsCompanion::insert(QStringLiteral("p1"),
                                                                      QStringLiteral("s:a"),
                                                                      position, now));
        playlists.updateItemCount(
            c, QStringLiteral("p1"),
            qint64(playlists.getPlaylistItems(c, QStringLiteral("p1")).size()), now);
    };

    auto failing = [append](DbConnection& c) {
        append(c);
        throw std::runtime_error("caller gave up");
    };
    EXPECT_THROW(runTask(db->transaction(std::move(failing))), std::runtime_error);
    EXPECT_TRUE(runTask(playlists.getPlaylistItems(QStringLiteral("p1"))).empty());
    EXPECT_EQ(runTask(playlists.getPlaylistById(QStringLiteral("p1")))->itemCount, 0);

    runTask(db->transaction(append));
    const auto items = runTask(playlists.getPlaylistItems(QStringLiteral("p1")));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].position, 1);
    const auto playlist = *runTask(playlists.getPlaylistById(QStringLiteral("p1")));
    EXPECT_EQ(playlist.itemCount, 1);
    EXPECT_EQ(playlist.updatedAt, now);
}

} // namespace

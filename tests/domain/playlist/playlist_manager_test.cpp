/*
 * Runs the playlist manager on a database file in a temporary directory and checks both the stored
 * rows and the state it publishes. Each test starts the manager, which waits for the first load,
 * then awaits its coroutines through runTask and reads the rows back through the DAOs. The second
 * half covers the migration that turns liked items into favourites on a media server. There a fake
 * source manager hands out a Jellyfin adapter connected to a fake server, whose journal shows what
 * was asked.
 */
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

#include "core/logging/debug_console.h"
#include "data/database/app_database.h"
#include "data/database/daos/media_ref_dao.h"
#include "data/database/daos/playlist_dao.h"
#include "data/database/daos/source_dao.h"
#include "domain/playlist/playlist_manager.h"
#include "domain/sources/jellyfin/jellyfin_adapter.h"
#include "domain/sources/source_manager.h"
#include "support/fake_media_server.h"
#include "support/media_server_sources.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"
#include "support/unscripted_sources.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

// A fresh database file and a manager over it, started and loaded.
class PlaylistManagerTest : public TempDirTest {
protected:
    // Time stands still until a test calls advance(), so stored timestamps can be compared with
    // clock.now() exactly.
    ScriptedClock clock;
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    // Declared after db so that it is destroyed first: the manager is built on *db and must not
    // outlive it. For the same reason db may be replaced only before start().
    std::unique_ptr<PlaylistManager> manager;

    // Loading is asynchronous, so this runs the event loop until isLoading drops; callers can then
    // read the state at once. A failed load has to end the wait too. If the wait fails, the test
    // is marked failed but still goes on.
    PlaylistManager& start() {
        manager = std::make_unique<PlaylistManager>(*db);
        EXPECT_TRUE(processEventsUntil([this] { return !manager->state().isLoading; }));
        return *manager;
    }

    // Reads the database directly, so the tests see what was written and not only what the manager
    // reports.
    std::vector<PlaylistItemRow> rows(const QString& playlistId) {
        return runTask(db->playlistDao().getPlaylistItems(playlistId));
    }
    QStringList refIds(const QString& playlistId) {
        QStringList ids;
        for (const PlaylistItemRow& item : rows(playlistId))
            ids << item.mediaRefId;
        return ids;
    }
    // Same row order as refIds(), so the two lists can be compared index by index.
    std::vector<qint64> positions(const QString& playlistId) {
        std::vector<qint64> out;
        for (const PlaylistItemRow& item : rows(playlistId))
            out.push_back(item.position);
        return out;
    }
    // The id must exist, because the optional is dereferenced unchecked. To test for a missing
    // playlist, ask the DAO, as the delete test does.
    PlaylistRow row(const QString& id) { return *runTask(db->playlistDao().getPlaylistById(id)); }

    // Needs start() first. The last path segment becomes the title, so "/movies/b.mkv" is stored
    // as "b.mkv"; the thumbnail and the duration stay empty.
    void add(const QString& path, const QString& playlistId, const QString& sourceId = "s1") {
        runTask(manager->addToPlaylist(path, playlistId, sourceId, std::nullopt,
                                       path.section('/', -1), std::nullopt));
    }
    // Changes rows without the manager's methods, to set up states they would not produce. writes
    // names the tables the statement touches and must match the SQL. The lambda holds copies of
    // both arguments.
    void exec(const QString& sql, const TableSet& writes) {
        auto body = [sql, writes](DbConnection& c) { c.execute(sql, {}, writes); };
        runTask(db->run(std::move(body)));
    }
};

TEST_F(PlaylistManagerTest, StartRecreatesAMissingLikedListAndLoadsEveryPlaylist) {
    // Must come before start(), because the row has to be missing while the manager loads.
    exec("DELETE FROM playlists WHERE id = 'liked'", {"playlists"});
    PlaylistManager& m = start();

    // ASSERT, because front() on an empty vector is undefined.
    ASSERT_EQ(m.state().playlists.size(), 1u);
    const PlaylistModel& liked = m.state().playlists.front();
    EXPECT_EQ(liked.id, "liked");
    EXPECT_EQ(liked.name, "Liked");
    EXPECT_TRUE(liked.isDefault);
    EXPECT_TRUE(liked.isLiked());
    EXPECT_EQ(liked.itemCount, 0);
    EXPECT_EQ(liked.sortOrder, 0);
    EXPECT_FALSE(m.state().error);
}

TEST_F(PlaylistManagerTest, AFailedStartKeepsTheListAndReportsTheError) {
    // A database below a regular file cannot be opened.
    temp.writeFile("file", "x");
    // openFile still returns an object here; the failure appears only when the manager loads, and
    // it lands in state().error instead of being thrown.
    db = AppDatabase::openFile(temp.filePath("file/kestro.db"));
    PlaylistManager& m = start();
    EXPECT_TRUE(m.state().playlists.empty());
    ASSERT_TRUE(m.state().error);
    EXPECT_FALSE(m.state().error->isEmpty());
}

TEST_F(PlaylistManagerTest, AppendsEachItemOnceAfterTheLastPositionFromZero) {
    PlaylistManager& m = start();
    const PlaylistModel list = runTask(m.createPlaylist("Watch later"));

    add("/movies/a.mkv", list.id);
    add("/movies/a.mkv", list.id); // a duplicate is no error
    add("/movies/b.mkv", list.id);
    add("/movies/a.mkv", list.id, "s2"); // the same path of another source is another item

    // The reference id is the source id, a colon and the path. That is why the second add is a
    // duplicate while the one for s2 is not. The duplicate also uses up no position: four adds
    // leave 0, 1, 2.
    EXPECT_EQ(refIds(list.id),
              (QStringList{"s1:/movies/a.mkv", "s1:/movies/b.mkv", "s2:/movies/a.mkv"}));
    EXPECT_EQ(positions(list.id), (std::vector<qint64>{0, 1, 2}));
    EXPECT_EQ(row(list.id).itemCount, 3);

    // Adding an item also stores a media reference that keeps the source, the path and the title
    // apart.
    const auto ref = runTask(db->mediaRefDao().getMediaRefById("s1:/movies/b.mkv"));
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->sourceId, "s1");
    EXPECT_EQ(ref->sourcePath, "/movies/b.mkv");
    EXPECT_EQ(ref->title, "b.mkv");
    // The state was reloaded with the new count.
    const auto& playlists = m.state().playlists;
    // Looked up by id because the state holds the liked list as well.
    auto found = std::find_if(playlists.begin(), playlists.end(),
                              [&](const PlaylistModel& p) { return p.id == list.id; });
    ASSERT_NE(found, playlists.end());
    EXPECT_EQ(found->itemCount, 3);
}

// QCoro tasks start running when called, so both appends are under way before the first is
// awaited. Awaiting each call directly would run them one after the other and test nothing new.
// playlistId is taken by value so that it lives in the coroutine frame.
QCoro::Task<> appendTwiceAtOnce(PlaylistManager& m, QString playlistId) {
    auto first = m.addToPlaylist("/a.mkv", playlistId, "s1", std::nullopt, "a", std::nullopt);
    auto second = m.addToPlaylist("/a.mkv", playlistId, "s1", std::nullopt, "a", std::nullopt);
    co_await std::move(first);
    co_await std::move(second);
}

TEST_F(PlaylistManagerTest, OverlappingAppendsOfOneItemLeaveOneRow) {
    PlaylistManager& m = start();
    runTask(appendTwiceAtOnce(m, "liked"));
    // If the lookup and the insert could be interleaved, both calls would find no row and each
    // would add one.
    EXPECT_EQ(refIds("liked"), QStringList{"s1:/a.mkv"});
    EXPECT_EQ(row("liked").itemCount, 1);
}

TEST_F(PlaylistManagerTest, RemovingRecountsTheRowsAndKeepsThePositions) {
    PlaylistManager& m = start();
    for (const char* path : {"/a", "/b", "/c"})
        add(path, "liked");
    // A stale count is corrected by the recount.
    exec("UPDATE playlists SET item_count = 9 WHERE id = 'liked'", {"playlists"});

    // The count comes from the rows that are left, 2. Taking one off the stored 9 would give 8.
    runTask(m.removeFromPlaylist("s1:/b", "liked"));
    EXPECT_EQ(refIds("liked"), (QStringList{"s1:/a", "s1:/c"}));
    // The gap is not closed: positions 0, 1, 2 become 0, 2. Code that reads positions must not
    // assume they are consecutive.
    EXPECT_EQ(positions("liked"), (std::vector<qint64>{0, 2}));
    EXPECT_EQ(row("liked").itemCount, 2);
    EXPECT_EQ(m.state().playlists.front().itemCount, 2);

    // Removing an item that is not in the list is no error and leaves the count alone.
    runTask(m.removeFromPlaylist("s1:/missing", "liked"));
    EXPECT_EQ(row("liked").itemCount, 2);
}

// newIndex is the place the item has after the move. Moving 0 to 2 in a, b, c takes a out, leaving
// b, c, and puts it at index 2: b, c, a. With three items both indexes must lie in 0 to 2, and one
// bad index is enough to leave the list as it was.
TEST_F(PlaylistManagerTest, ReorderMovesOneItemAndNumbersFromZero) {
    struct Case {
        int oldIndex;
        int newIndex;
        QStringList order;
        std::vector<qint64> positions;
    };
    const std::vector<Case> cases = {
        {0, 2, {"s1:/b", "s1:/c", "s1:/a"}, {0, 1, 2}},
        {2, 0, {"s1:/c", "s1:/a", "s1:/b"}, {0, 1, 2}},
        {1, 1, {"s1:/a", "s1:/b", "s1:/c"}, {0, 1, 2}},
        // Outside the list: nothing changes.
        {3, 0, {"s1:/a", "s1:/b", "s1:/c"}, {0, 1, 2}},
        {0, 3, {"s1:/a", "s1:/b", "s1:/c"}, {0, 1, 2}},
        {-1, 0, {"s1:/a", "s1:/b", "s1:/c"}, {0, 1, 2}},
        {0, -1, {"s1:/a", "s1:/b", "s1:/c"}, {0, 1, 2}},
    };
    PlaylistManager& m = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.oldIndex << " -> " << c.newIndex);
        // A new list for each case, so no order carries over. The name repeats, which is allowed:
        // lists are told apart by id.
        const PlaylistModel list = runTask(m.createPlaylist("list"));
        for (const char* path : {"/a", "/b", "/c"})
            add(path, list.id);
        runTask(m.reorderPlaylistItems(list.id, c.oldIndex, c.newIndex));
        EXPECT_EQ(refIds(list.id), c.order);
        EXPECT_EQ(positions(list.id), c.positions);
    }
}

TEST_F(PlaylistManagerTest, ANewPlaylistGoesAfterEverySourceAndPlaylist) {
    PlaylistManager& m = start();
    // Removes the liked list as well, so the first playlist meets an empty order and gets 0.
    exec("DELETE FROM playlists", {"playlists"});
    const PlaylistModel first = runTask(m.createPlaylist("first"));
    EXPECT_EQ(first.sortOrder, 0) << "neither sources nor playlists";

    for (auto [id, order] : std::vector<std::pair<QString, qint64>>{{"s1", 7}, {"s2", 3}}) {
        runTask(db->sourceDao().insertSource(SourcesCompanion::insert(
            id, id, "smb", "{}", clock.now(), clock.now(), {}, {}, order)));
    }
    // Sources and playlists share one sort order. The highest is now 7 from s1, against 3 and 4,
    // so the next playlist gets 7 + 1 = 8. Looking at playlists alone would give 5.
    exec("UPDATE playlists SET sort_order = 4", {"playlists"});
    const PlaylistModel next = runTask(m.createPlaylist("next"));
    EXPECT_EQ(next.sortOrder, 8);
    EXPECT_EQ(next.name, "next");
    EXPECT_FALSE(next.isDefault);
    EXPECT_EQ(next.itemCount, 0);
    EXPECT_EQ(next.updatedAt, clock.now());

    const PlaylistRow stored = row(next.id);
    EXPECT_EQ(stored.sortOrder, 8);
    EXPECT_FALSE(stored.cover);
    EXPECT_FALSE(stored.isDefault);
    // Only "first" and "next": creating a playlist does not bring the deleted liked list back.
    ASSERT_EQ(m.state().playlists.size(), 2u);
    EXPECT_EQ(m.state().playlists.back().id, next.id) << "the state is in sort order";
}

TEST_F(PlaylistManagerTest, TheLikedListCannotBeRenamedOrDeleted) {
    PlaylistManager& m = start();
    const PlaylistModel list = runTask(m.createPlaylist("old"));

    // Renaming the liked list or an unknown id does nothing and raises no error; deletePlaylist
    // tells the caller by returning false.
    runTask(m.updatePlaylist("liked", "Renamed"));
    runTask(m.updatePlaylist("missing", "Renamed"));
    EXPECT_EQ(row("liked").name, "Liked");
    EXPECT_FALSE(runTask(m.deletePlaylist("liked")));
    EXPECT_FALSE(runTask(m.deletePlaylist("missing")));

    // Moves time on, so that the updatedAt written by the rename differs from the one set at
    // creation.
    clock.advance(std::chrono::seconds(5));
    runTask(m.updatePlaylist(list.id, "new"));
    EXPECT_EQ(row(list.id).name, "new");
    EXPECT_EQ(row(list.id).updatedAt, clock.now());
    EXPECT_EQ(m.state().playlists.back().name, "new");

    EXPECT_TRUE(runTask(m.deletePlaylist(list.id)));
    // Asks the DAO directly, since row() would dereference an empty optional here.
    EXPECT_FALSE(runTask(db->playlistDao().getPlaylistById(list.id)));
    EXPECT_EQ(m.state().playlists.size(), 1u);
}

TEST_F(PlaylistManagerTest, TogglingLikedTwiceLeavesTheLikedListAsItWas) {
    PlaylistManager& m = start();
    add("/kept.mkv", "liked");

    EXPECT_FALSE(runTask(m.isLiked("/new.mkv", "s1")));
    // toggleLiked returns the state after the call: true when it has added the item, false when it
    // has removed it.
    EXPECT_TRUE(runTask(m.toggleLiked("/new.mkv", "s1", QString("http://h/t.jpg"), "New")));
    EXPECT_TRUE(runTask(m.isLiked("/new.mkv", "s1")));
    // The source is part of an item's identity, so the same path under s2 is not liked.
    EXPECT_FALSE(runTask(m.isLiked("/new.mkv", "s2")));
    EXPECT_EQ(m.state().playlists.front().itemCount, 2);

    EXPECT_FALSE(runTask(m.toggleLiked("/new.mkv", "s1", std::nullopt, "New")));
    EXPECT_FALSE(runTask(m.isLiked("/new.mkv", "s1")));
    // The second toggle takes out only its own row; the item liked beforehand stays.
    EXPECT_EQ(refIds("liked"), QStringList{"s1:/kept.mkv"});
    EXPECT_EQ(row("liked").itemCount, 1);
}

TEST_F(PlaylistManagerTest, ItemsCarryTheirMediaDataOrATitleFromTheReferenceId) {
    PlaylistManager& m = start();
    runTask(m.addToPlaylist("/shows/ep1.mkv", "liked", "s1", QString("thumbnails/t.jpg"),
                            "Episode 1", 1'500'000));
    // Items whose media reference is gone.
    qint64 position = 0;
    // Inserted through the DAO, so no media reference is written. The title then comes from the
    // id: the part after the colon, cut to what follows the last slash. "s1:x:y/z.mkv" gives
    // "z.mkv", "s1:abc" gives "abc", and an id without a colon is used whole. The positions run
    // from 1 to 4, behind the item at 0.
    for (const char* ref : {"noColon", "s1:/a/b.mkv", "s1:abc", "s1:x:y/z.mkv"}) {
        runTask(db->playlistDao().addItemToPlaylist(
            PlaylistItemsCompanion::insert("liked", ref, ++position, clock.now())));
    }

    const std::vector<PlaylistItemModel> items = runTask(m.getPlaylistItems("liked"));
    // ASSERT, because items[0] is read next. The loop further down starts at 1 to pass over the
    // item that has media data.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].mediaRefId, "s1:/shows/ep1.mkv");
    EXPECT_EQ(items[0].title, "Episode 1");
    EXPECT_EQ(items[0].thumbnailUrl, QString("thumbnails/t.jpg"));
    EXPECT_EQ(items[0].duration(), std::chrono::milliseconds(1'500'000));
    EXPECT_EQ(items[0].position, 0);

    QStringList titles;
    for (std::size_t i = 1; i < items.size(); ++i) {
        titles << items[i].title;
        EXPECT_FALSE(items[i].thumbnailUrl);
        EXPECT_FALSE(items[i].duration());
    }
    EXPECT_EQ(titles, (QStringList{"noColon", "b.mkv", "abc", "z.mkv"}));
}

// ---- The favourites migration

class FakeSourceManager : public test::UnscriptedSourceManager {
public:
    std::vector<MediaSource> sources;
    // Independent of sources: a source may be listed without an adapter, which is how e1 comes to
    // fail in the migration.
    std::map<QString, std::shared_ptr<SourceAdapter>> adapters;
    bool failListing = false;

    // The throw happens inside a coroutine, so it reaches the caller at the co_await. The message
    // matters, because the migration test expects it on the console.
    QCoro::Task<std::shared_ptr<SourceAdapter>> getAdapter(QString sourceId) override {
        auto found = adapters.find(sourceId);
        if (found == adapters.end())
            throw KestroError("Source not found: " + sourceId);
        // A copy: QCoro's co_return moves from an lvalue.
        std::shared_ptr<SourceAdapter> adapter = found->second;
        co_return adapter;
    }
    QCoro::Task<std::vector<MediaSource>> getAllSources() override {
        if (failListing)
            throw KestroError("store closed");
        // Copied for the same reason as the adapter above: moving out of the member would leave
        // the next call with an empty list.
        std::vector<MediaSource> copy = sources;
        co_return copy;
    }
    QCoro::Task<> reorderMediaLibrary(std::vector<MediaLibraryReorderEntry>, int, int) override {
        co_return;
    }
};

// The migration tests depend on the id and the type; the name just repeats the id.
MediaSource playlistSourceOf(const QString& id, SourceType type) {
    MediaSource source;
    source.id = id;
    source.name = id;
    source.type = type;
    return source;
}

class FavoritesMigrationTest : public PlaylistManagerTest {
protected:
    // Goes through the DAO because addToPlaylist builds the reference itself from a source and a
    // path, so it could not store one like "nocolon".
    void like(const QString& ref) {
        runTask(db->playlistDao().addItemToPlaylist(
            PlaylistItemsCompanion::insert("liked", ref, ++lastPosition, clock.now())));
    }

    // Grows with every like(), so the rows keep the order in which they were added.
    qint64 lastPosition = 0;
    // Must be declared before the sink, whose lambda writes to it: it is then built earlier and
    // destroyed later.
    QStringList console;
    // Captures the debug console while the fixture lives. The prefix filter keeps lines from other
    // code out of the exact comparisons.
    ScopedInstance<DebugConsoleSink> consoleSink_{DebugConsoleSink{[this](const QString& line) {
        if (line.startsWith("[FavoritesMigration]"))
            console << line;
    }}};
    // The items the migration asked the server to mark, in order, as "id=true".
    QStringList favouritesAsked() const {
        // Only the favourite routes of this user count, so other requests in the journal are
        // skipped. What follows the prefix is the item id, and POST means mark: POST on movie-3
        // reads "movie-3=true".
        const std::string prefix = server.userRoute("Ana", "/FavoriteItems/");
        QStringList asked;
        for (const MediaServerRequest& request : server.journal()) {
            if (request.route.starts_with(prefix))
                asked << QString::fromStdString(request.route.substr(prefix.size()) +
                                                (request.method == "POST" ? "=true" : "=false"));
        }
        return asked;
    }
    // Asks the server's own data, not the adapter; an item without the flag counts as not a
    // favourite.
    bool favourite(const std::string& itemId) const {
        return server.userData(server.userId("Ana"), itemId).value("IsFavorite", false);
    }

    FakeSourceManager sources;
    // Declared before the adapter, whose initializer reads it.
    FakeMediaServer server{MediaServerKind::Jellyfin};
    std::shared_ptr<JellyfinAdapter> jellyfin = [this] {
        MediaSource source = mediaServerSource(server);
        // Replaces the helper's id so that it matches the "s9:" references in the tests.
        source.id = QStringLiteral("s9");
        return std::make_shared<JellyfinAdapter>(source, std::nullopt);
    }();
};

// The server's own answers decide: an item it does not know (404) or a failed request (500)
// stays liked, and only a source the manager cannot give is written to the console.
TEST_F(FavoritesMigrationTest, MovesAcceptedItemsOfMediaServersAndKeepsTheRest) {
    PlaylistManager& m = start();
    // One source with a working adapter, one that is no media server, and an emby source for which
    // getAdapter throws.
    sources.sources = {playlistSourceOf("s9", SourceType::jellyfin),
                       playlistSourceOf("local1", SourceType::local),
                       playlistSourceOf("e1", SourceType::emby)};
    sources.adapters["s9"] = jellyfin;
    // The fault is used up by one request, so movie-2 fails in the first run and succeeds in the
    // second.
    server.fault("POST", QString::fromStdString(server.userRoute("Ana", "/FavoriteItems/movie-2")),
                 {.status = 500, .times = 1});
    // The item id is the last path segment: "s9:/shows/x/ep-1-4" asks for "ep-1-4". References
    // without a colon, without a source id or ending in a slash name no item and cause no request.
    for (const char* ref : {"s9:movie-3", "local1:/a/b.mkv", "s9:/shows/x/ep-1-4", "s9:refused",
                            "s9:movie-2", "e1:gone", "nocolon", ":s9", "s9:/folder/"}) {
        like(ref);
    }

    runTask(migrateLocalServerFavoritesToServer(m, sources));

    // Only movie-3 and ep-1-4 are gone. An item leaves the liked list only after the server has
    // accepted it, so a failure loses nothing.
    EXPECT_EQ(refIds("liked"), (QStringList{"local1:/a/b.mkv", "s9:refused", "s9:movie-2",
                                            "e1:gone", "nocolon", ":s9", "s9:/folder/"}));
    // Requests follow the order of the list, and the failure of "refused" does not stop movie-2
    // after it.
    EXPECT_EQ(favouritesAsked(),
              (QStringList{"movie-3=true", "ep-1-4=true", "refused=true", "movie-2=true"}));
    EXPECT_TRUE(favourite("movie-3"));
    EXPECT_TRUE(favourite("ep-1-4"));
    EXPECT_FALSE(favourite("movie-2"));
    EXPECT_EQ(console, QStringList{"[FavoritesMigration] e1:gone failed: Source not found: e1"});

    // A second run retries only what is left.
    server.clearJournal();
    console.clear();
    runTask(migrateLocalServerFavoritesToServer(m, sources));
    // The items moved in the first run are no longer liked, so they are not sent again. "refused"
    // fails as before; movie-2 now passes.
    EXPECT_EQ(favouritesAsked(), (QStringList{"refused=true", "movie-2=true"}));
    EXPECT_TRUE(favourite("movie-2"));
    EXPECT_EQ(refIds("liked"), (QStringList{"local1:/a/b.mkv", "s9:refused", "e1:gone", "nocolon",
                                            ":s9", "s9:/folder/"}));
}

TEST_F(FavoritesMigrationTest, StopsEarlyAndNeverThrows) {
    PlaylistManager& m = start();
    sources.adapters["s9"] = jellyfin;

    // No liked items: the sources are not even listed.
    sources.failListing = true;
    runTask(migrateLocalServerFavoritesToServer(m, sources));
    EXPECT_TRUE(console.isEmpty());

    // With one liked item the listing is reached. Its exception is caught and logged; otherwise it
    // would come out of runTask and fail the test.
    like("s9:movie-3");
    runTask(migrateLocalServerFavoritesToServer(m, sources));
    EXPECT_EQ(console, QStringList{"[FavoritesMigration] error: store closed"});

    // No media-server source: nothing is asked.
    sources.failListing = false;
    // An adapter for s9 is still registered, so it is the source's type, webdav, that rules the
    // item out.
    sources.sources = {playlistSourceOf("s9", SourceType::webdav)};
    runTask(migrateLocalServerFavoritesToServer(m, sources));
    EXPECT_TRUE(server.journal().empty());
    EXPECT_EQ(refIds("liked"), QStringList{"s9:movie-3"});
}

} // namespace
} // namespace kestro::test

/*
 * Runs history entries through HistoryPlaybackHelper and checks what the user would end up with.
 * The fixture builds a provider container around a database file, a folder on disk as source "l1"
 * and a fake Emby server as source "e1". Each resume test seeds its state first (history rows,
 * favourites, faults or server marks), then awaits resumePlayback. The outcome is read from the
 * play queue, from the player pages on the router and from the snack bars. Pages and collected
 * snack bars add up within a test, so later steps in the same test expect growing counts.
 */
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/formatting/iso_date_time.h"
#include "core/localization/locale_settings.h"
#include "core/logging/debug_console.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "data/database/daos/history_dao.h"
#include "data/database/daos/media_ref_dao.h"
#include "data/database/database_providers.h"
#include "data/models/local_config.h"
#include "domain/history/history_providers.h"
#include "domain/player/player_providers.h"
#include "domain/playlist/playlist_manager.h"
#include "domain/playlist/playlist_providers.h"
#include "domain/sources/emby/emby_api_client.h"
#include "domain/sources/local/local_adapter.h"
#include "domain/sources/media_server/media_server_adapter_base.h"
#include "domain/sources/registry/source_registry.h"
#include "domain/sources/source_providers.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "presentation/playback/history_playback_helper.h"
#include "presentation/providers/app_providers.h"
#include "router/app_router.h"
#include "router/snack_bar_queue.h"
#include "support/fake_media_server.h"
#include "support/media_server_sources.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"
#include "support/unscripted_sources.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using Json = nlohmann::ordered_json;
using std::chrono::milliseconds;

// Sources and adapters by id, which also answer the list of all sources.
class ResumeSourceManager : public SourceMapSourceManager {
public:
    // Iterating a Qt map yields its values rather than key and value pairs, so the range
    // constructor copies the sources directly.
    QCoro::Task<std::vector<MediaSource>> getAllSources() override {
        std::vector<MediaSource> all(sources.cbegin(), sources.cend());
        co_return all;
    }
};

// Members are destroyed in reverse order of declaration, and several of them rely on that, so keep
// the order when adding one. The source ids "l1" and "e1" set up here are the prefixes of the
// reference ids used throughout the tests.
class HistoryPlaybackTest : public TempDirTest {
protected:
    // A fatal assertion in SetUp makes GoogleTest skip the test body, so the tests can use the
    // adapter without checking it again.
    void SetUp() override {
        LocaleSettings::instance().setLocale(AppLocale::en);
        root = temp.makeDir(QStringLiteral("media"));
        // Show mixes three plain videos with a sound file, a text file and a hidden video, so a
        // folder queue of exactly three entries proves the filtering. The colon in E02's name puts
        // a second colon into its reference id. The two videos in Other serve as favourites from a
        // different folder.
        for (const char* file : {"Show/E01.mkv", "Show/E02: Pilot.mkv", "Show/E03.mkv",
                                 "Show/theme.mp3", "Show/notes.txt", "Show/.extra.mkv", "Other/x.mkv", "Other/y.mkv"})
            temp.writeFile(QStringLiteral("media/") + QString::fromUtf8(file), "x");

        container.provide(databaseProvider, db);
        auto prefs = runTask(PreferencesStore::open(temp.filePath(QStringLiteral("prefs.json"))));
        container.provide(sharedPreferencesProvider,
                          std::shared_ptr<PreferencesStore>(std::move(prefs)));
        MediaSource local = MediaSource::local(LocalConfig{root, std::nullopt}, "L");
        // The id is overwritten because the tests spell out references such as "l1:/Show/E01.mkv",
        // which need a fixed prefix. The server source gets "e1" for the same reason.
        local.id = QStringLiteral("l1");
        manager->sources.insert(local.id, local);
        MediaSource server = mediaServerSource(fake);
        server.id = QStringLiteral("e1");
        // Kept so that a failure note can be searched for the access token.
        token = QString::fromStdString(server.config.at("accessToken").get<std::string>());
        manager->sources.insert(server.id, server);
        SourceRegistry::instance().bootstrap();
        // The cast gives null if the registry builds another kind of adapter, and the assertion
        // below then stops the setup.
        adapter = std::dynamic_pointer_cast<MediaServerAdapterBase>(
            SourceRegistry::instance().createAdapter(server, AdapterContext{}));
        ASSERT_TRUE(adapter);
        manager->adapters["l1"] =
            std::make_shared<LocalAdapter>(local, [](QString) -> QCoro::Task<> { co_return; });
        // The manager holds the same adapter object as the fixture, so a series entry that a test
        // loads through the fixture's pointer is in the cache the helper meets later.
        manager->adapters["e1"] = adapter;
        container.provide(sourceManagerProvider, std::static_pointer_cast<SourceManager>(manager));
    }

    AppRouter& router() { return container.read(routerProvider); }
    // Returns a snapshot by value. Call it again after another resume, since an earlier result
    // does not follow the queue.
    PlayQueueState queue() { return container.read(playQueueProvider).state(); }

    // The items of the player pages pushed, bottom first.
    std::vector<PlayerMediaItem> players() {
        std::vector<PlayerMediaItem> items;
        for (AppRoute* route : router().routes()) {
            if (route->location() != QStringLiteral("/player"))
                continue;
            // The raw pointer from constData carries no type, so the stored type is compared
            // before the cast on the next line relies on it.
            EXPECT_EQ(route->extra().metaType(), QMetaType::fromType<PlayerMediaItem>());
            items.push_back(*static_cast<const PlayerMediaItem*>(route->extra().constData()));
        }
        return items;
    }
    // Every snack bar asked for so far, taken down one by one so the next one shows.
    void takeSnacks() {
        // Hiding the current bar brings up the next one, so the loop ends when the queue is empty.
        // The requests are appended to those collected earlier in the test: two failures in a row
        // leave two entries, not one.
        SnackBarQueue& bars = router().snackBars();
        while (bars.isShowing()) {
            snacks.push_back(bars.current());
            bars.hideCurrent();
        }
    }
    QStringList snackTexts() {
        // Drains the queue first, so tests that call the helper directly instead of through
        // resume() see their notes too.
        takeSnacks();
        QStringList texts;
        for (const SnackBarRequest& request : snacks)
            texts << request.text;
        return texts;
    }

    // Stores the origin in the history row. entryOf sets no origin on the item, so an origin seen
    // on the player later has to come from this row.
    void played(const QString& id, PlaybackOrigin origin, bool finished = false) {
        runTask(db->historyDao().upsertHistoryWithOrigin(id, 1000, 10000, finished, clock.now(),
                                                         origin));
    }
    // The thumbnail is derived from the title, so "Fav X" gets "thumb-Fav X" and a queue item can
    // be traced back to its favourite. The order of the calls is the order expected in the queue.
    void like(const QString& sourceId, const QString& path, const QString& title,
              std::optional<qint64> durationMs = std::nullopt) {
        runTask(container.read(playlistManagerProvider)
                    .addToPlaylist(path, kLikedPlaylistId, sourceId,
                                   QStringLiteral("thumb-") + title, title, durationMs));
    }
    static HistoryItem entryOf(const QString& id, const QString& title = QStringLiteral("T")) {
        HistoryItem item;
        item.mediaRefId = id;
        item.groupKey = id;
        item.title = title;
        item.subtitle = QStringLiteral("sub");
        item.thumbnail = QStringLiteral("thumbnails/h.jpg");
        // Deliberately not a whole second: the player is expected to report 1, which shows that
        // 1.5 s is cut down and not rounded up to 2.
        item.duration = milliseconds(1500);
        return item;
    }
    // Waits for the helper to finish and then collects the notes, so a test can look at snacks
    // directly afterwards.
    void resume(const HistoryItem& item) {
        runTask(HistoryPlaybackHelper::resumePlayback(&view, container, item));
        takeSnacks();
    }
    static std::vector<QString> pathsOf(const PlayQueueState& state) {
        std::vector<QString> paths;
        // An item without a path becomes an empty string instead of being skipped, which keeps the
        // positions in line with currentIndex.
        for (const PlayerMediaItem& item : state.items)
            paths.push_back(item.path().value_or(QString()));
        return paths;
    }

    ScriptedClock clock;
    ScopedInstance<AppStorageResolution> freshResolution_{AppStorageResolution{}};
    ScopedInstance<ThumbnailBaseDirectory> freshBase_{ThumbnailBaseDirectory{}};
    // Declared ahead of the sink whose lambda appends to it, so the list is still alive for as
    // long as the sink can be called.
    QStringList console;
    // The helper's own debug-console lines.
    ScopedInstance<DebugConsoleSink> sink_{DebugConsoleSink{[this](const QString& line) {
        if (line.startsWith(QStringLiteral("[HistoryPlaybackHelper]")))
            console << line;
    }}};
    QString root;
    std::shared_ptr<AppDatabase> db{AppDatabase::openFile(temp.filePath("kestro.db"))};
    // Held by its concrete type so that tests can reach its maps, for example to block a source in
    // the middle of a test.
    std::shared_ptr<ResumeSourceManager> manager = std::make_shared<ResumeSourceManager>();
    // Emby's stand-in, with Ana's library: series-1's season-1-1 holds ep-1-1 (played),
    // ep-1-2 (at 3 %, the last played), ep-1-3 (at 95 %) and ep-1-4.
    FakeMediaServer fake{MediaServerKind::Emby};
    QString token;
    std::shared_ptr<MediaServerAdapterBase> adapter;
    std::vector<SnackBarRequest> snacks;
    QObject view;
    // Declared last and therefore destroyed first, while the database, the source manager and the
    // fake server it was given still exist.
    ProviderContainer container;
};

TEST(HistoryPlaybackHelperTest, SplitsReferenceIdsAndPaths) {
    using Parts = HistoryPlaybackHelper::MediaRefParts;
    EXPECT_EQ(HistoryPlaybackHelper::parseMediaRefId("l1:/a/b.mkv"), (Parts{"l1", "/a/b.mkv"}));
    // The first colon ends the source id and later ones belong to the path, so "l1:/a:b/c:d.mkv"
    // splits into "l1" and "/a:b/c:d.mkv".
    EXPECT_EQ(HistoryPlaybackHelper::parseMediaRefId("l1:/a:b/c:d.mkv"),
              (Parts{"l1", "/a:b/c:d.mkv"}));
    EXPECT_EQ(HistoryPlaybackHelper::parseMediaRefId("e1:abc"), (Parts{"e1", "abc"}));
    // Without a colon the whole text is taken as the source id and the path is empty, the same
    // empty path that "l1:" gives.
    EXPECT_EQ(HistoryPlaybackHelper::parseMediaRefId("nocolon"), (Parts{"nocolon", ""}));
    EXPECT_EQ(HistoryPlaybackHelper::parseMediaRefId("l1:"), (Parts{"l1", ""}));

    // A slash in first place and no slash at all both lead to "/", as does an empty path, so the
    // parent is never an empty string here. A relative path keeps its relative parent: "a/c.mkv"
    // gives "a".
    const std::vector<std::pair<QString, QString>> parents = {
        {"/a/b/c.mkv", "/a/b"}, {"/c.mkv", "/"}, {"c.mkv", "/"}, {"a/c.mkv", "a"}, {"", "/"}};
    for (const auto& [path, parent] : parents)
        EXPECT_EQ(HistoryPlaybackHelper::getParentPath(path), parent) << path.toStdString();
}

TEST(HistoryPlaybackHelperTest, EpisodeTitlesOfBrowseEntries) {
    struct Case {
        QString title;
        Json metadata;
        QString expected;
    };
    // Season and episode are padded to two digits, so 1 and 2 become S01E02 while 12 stays as it
    // is. For "Show - S01E02 - The Start.mkv" the extension goes and the last part, "The Start",
    // becomes the name.
    const std::vector<Case> cases = {
        {"x.mkv",
         {{"seriesName", "Show"}, {"seasonNumber", 1}, {"episodeNumber", 2}, {"episodeName", "Pilot"}},
         "Show · S01E02 · Pilot"},
        // Without a stored name: the last " - " part of the file name, else the bare name.
        {"Show - S01E02 - The Start.mkv",
         {{"seriesName", "Show"}, {"seasonNumber", 1}, {"episodeNumber", 2}},
         "Show · S01E02 · The Start"},
        {"Opening.mkv", {{"seriesName", "Show"}, {"seasonNumber", 3}, {"episodeNumber", 12}},
         "Show · S03E12 · Opening"},
        // A name that only repeats the marker is left out.
        {"x.mkv",
         {{"seriesName", "Show"}, {"seasonNumber", 1}, {"episodeNumber", 2}, {"episodeName", "S01E02"}},
         "Show · S01E02"},
        // Anything missing: the entry's own title.
        {"Film.mkv", {{"seriesName", "Show"}, {"episodeNumber", 2}}, "Film.mkv"},
        {"Film.mkv", Json::object(), "Film.mkv"},
    };
    for (const Case& c : cases) {
        SourceItem entry = SourceItem::fromFile(c.title, "/" + c.title);
        // Replaces whatever metadata fromFile set, so the title depends on the case's own fields
        // and the file name.
        entry.metadata = c.metadata;
        EXPECT_EQ(HistoryPlaybackHelper::buildEpisodeTitle(entry, AppLocale::en), c.expected)
            << c.expected.toStdString();
    }
}

TEST_F(HistoryPlaybackTest, AFolderEntryPlaysWithTheVideosOfItsFolder) {
    const QString path = QStringLiteral("/Show/E02: Pilot.mkv");
    played("l1:" + path, PlaybackOrigin::browser);
    resume(entryOf("l1:" + path, "Show S01E02"));

    const std::vector<PlayerMediaItem> pushed = players();
    ASSERT_EQ(pushed.size(), 1u) << snackTexts().join(" | ").toStdString();
    const PlayerMediaItem& item = pushed.front();
    EXPECT_EQ(item.path(), path) << "everything after the first \":\" is the path";
    EXPECT_EQ(item.sourceId(), "l1");
    EXPECT_EQ(item.title(), "Show S01E02");
    EXPECT_EQ(item.subtitle(), "sub");
    EXPECT_EQ(item.thumbnailUrl(), "thumbnails/h.jpg");
    EXPECT_EQ(item.origin(), PlaybackOrigin::browser);
    // The url is a file URL, so it is turned back into a local path before comparing; the space
    // and the colon in the name must survive the round trip.
    EXPECT_EQ(QUrl(item.url()).toLocalFile(), root + path);
    ASSERT_TRUE(item.playbackHandle());
    EXPECT_EQ(item.playbackHandle()->url, item.url());
    ASSERT_TRUE(item.metadata());
    EXPECT_EQ(item.metadata()->value("durationSeconds", Json()), 1);

    const PlayQueueState state = queue();
    // Of the six files in Show, the sound file, the text file and the hidden video are left out.
    // The index below counts within this filtered list, where E02 is second.
    EXPECT_EQ(pathsOf(state),
              (std::vector<QString>{"/Show/E01.mkv", "/Show/E02: Pilot.mkv", "/Show/E03.mkv"}));
    EXPECT_EQ(state.currentIndex, 1);
    EXPECT_EQ(state.directoryPath, "/Show");
    // The neighbours take over the origin of the entry that was resumed, although they have no
    // history row of their own.
    EXPECT_EQ(state.items[0].origin(), PlaybackOrigin::browser);
    EXPECT_TRUE(snacks.empty());
}

TEST_F(HistoryPlaybackTest, AFavouriteEntryQueuesTheLocalFavouritesOnly) {
    runTask(container.read(playlistManagerProvider).refresh());
    // Liked first on purpose: if this server item were counted, the resumed entry would sit at
    // index 2 instead of 1.
    like("e1", "ep9", "Server episode");
    like("l1", "/Other/x.mkv", "Fav X", 61'500);
    like("l1", "/Show/E03.mkv", "Fav E03");
    like("l1", "/Other/y.mkv", "Fav Y");
    played("l1:/Show/E03.mkv", PlaybackOrigin::favorites);
    resume(entryOf("l1:/Show/E03.mkv", "History title"));

    const PlayQueueState state = queue();
    EXPECT_EQ(pathsOf(state),
              (std::vector<QString>{"/Other/x.mkv", "/Show/E03.mkv", "/Other/y.mkv"}));
    EXPECT_EQ(state.currentIndex, 1) << "counted among the local favourites";
    ASSERT_EQ(state.items.size(), 3u);
    EXPECT_EQ(state.items[0].title(), "Fav X");
    EXPECT_EQ(state.items[0].thumbnailUrl(), "thumb-Fav X");
    EXPECT_EQ(state.items[0].metadata()->value("durationSeconds", Json()), 61);
    // The resumed item keeps the title from the history entry, while its neighbours show the
    // titles stored with the favourites. "Fav E03" must not appear here.
    EXPECT_EQ(state.items[1].title(), "History title");
    EXPECT_EQ(state.items[0].origin(), PlaybackOrigin::favorites);
    // A favourites queue spans several folders, so it carries no directory path, unlike a folder
    // queue.
    EXPECT_FALSE(state.directoryPath);

    const std::vector<PlayerMediaItem> pushed = players();
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed.front().origin(), PlaybackOrigin::favorites);
    EXPECT_EQ(pushed.front().path(), "/Show/E03.mkv");
}

TEST_F(HistoryPlaybackTest, ARemovedFavouriteFallsBackToItsFolder) {
    runTask(container.read(playlistManagerProvider).refresh());
    // Keeps the liked list from being empty, so the fallback is caused by the missing entry and
    // not by a playlist with nothing in it.
    like("l1", "/Other/x.mkv", "Fav X");
    played("l1:/Show/E01.mkv", PlaybackOrigin::favorites);
    resume(entryOf("l1:/Show/E01.mkv"));

    const PlayQueueState state = queue();
    EXPECT_EQ(pathsOf(state),
              (std::vector<QString>{"/Show/E01.mkv", "/Show/E02: Pilot.mkv", "/Show/E03.mkv"}));
    EXPECT_EQ(state.currentIndex, 0);
    ASSERT_EQ(players().size(), 1u);
    // The stored origin says favourites, but the queue now comes from the folder, so the player is
    // told otherwise.
    EXPECT_EQ(players().front().origin(), PlaybackOrigin::other);
}

TEST_F(HistoryPlaybackTest, AnEntryMissingFromItsFolderListingPlaysAlone) {
    // Hidden entries are not listed with the default browser settings.
    resume(entryOf("l1:/Show/.extra.mkv"));
    const PlayQueueState state = queue();
    EXPECT_EQ(pathsOf(state), (std::vector<QString>{"/Show/.extra.mkv"}));
    // The title is the file name, not the "T" that entryOf puts on the history entry.
    EXPECT_EQ(state.items.front().title(), ".extra.mkv");
    EXPECT_EQ(players().size(), 1u);
}

TEST_F(HistoryPlaybackTest, FailuresEndInTheCredentialRoadOrARedactedNote) {
    // Not resumable at all: nothing happens.
    resume(entryOf("nocolon"));
    EXPECT_TRUE(players().empty());
    EXPECT_TRUE(snacks.empty());
    EXPECT_TRUE(console.isEmpty());

    resume(entryOf("gone:/a.mkv"));
    EXPECT_EQ(snackTexts(), QStringList{"Failed to play: Exception: Source not found"});
    ASSERT_FALSE(snacks.empty());
    EXPECT_TRUE(snacks.back().floating);
    EXPECT_EQ(console, QStringList{"[HistoryPlaybackHelper] resume failed: Exception: Source not "
                                   "found"});

    fake.fault("GET", QString::fromStdString(fake.userRoute("Ana", "/Items/ep-1-1")),
               {.status = 500});
    // The last part of the path is the item id, so the details request goes to ep-1-1, the route
    // that has just been made to fail.
    resume(entryOf("e1:/season-1-1/ep-1-1"));
    ASSERT_EQ(snacks.size(), 2u);
    EXPECT_TRUE(snacks.back().text.startsWith("Failed to play: ")) << snacks.back().text.toStdString();
    EXPECT_FALSE(snacks.back().text.contains(token)) << snacks.back().text.toStdString();
    EXPECT_TRUE(players().empty());

    // A saved login the server refuses: the player page opens on the bare path to say so.
    manager->blocked["l1"] = CredentialStatus::rejectedByServer;
    resume(entryOf("l1:/Show/E01.mkv", "Title"));
    ASSERT_EQ(players().size(), 1u);
    const PlayerMediaItem item = players().front();
    EXPECT_EQ(item.url(), "/Show/E01.mkv");
    EXPECT_EQ(item.path(), "/Show/E01.mkv");
    EXPECT_EQ(item.title(), "Title");
    EXPECT_EQ(item.thumbnailUrl(), "thumbnails/h.jpg");
    // No stream was resolved for this page, so there is no handle and the url above is the plain
    // path. The note count stays at 2 because this road shows no snack bar.
    EXPECT_FALSE(item.playbackHandle());
    EXPECT_EQ(snacks.size(), 2u);
}

TEST_F(HistoryPlaybackTest, ASecondResumeWhileOneIsInFlightIsIgnored) {
    const HistoryItem item = entryOf("l1:/Show/E01.mkv");
    // Both tasks are started before events are processed, so the second call arrives while the
    // first is still under way. It finishes without opening a page or replacing the first.
    SharedFuture<void> first = startTask(HistoryPlaybackHelper::resumePlayback(&view, container, item));
    SharedFuture<void> second =
        startTask(HistoryPlaybackHelper::resumePlayback(&view, container, entryOf("l1:/Show/E03.mkv")));
    ASSERT_TRUE(processEventsUntil([&] { return first.isFinished() && second.isFinished(); }));
    ASSERT_EQ(players().size(), 1u);
    EXPECT_EQ(players().front().path(), "/Show/E01.mkv");

    // Once the first has pushed its page, the next resume goes ahead.
    resume(entryOf("l1:/Show/E03.mkv"));
    EXPECT_EQ(players().size(), 2u);
}

TEST_F(HistoryPlaybackTest, AViewGoneBeforeTheAnswerOpensNothing) {
    // On the heap so that it can be deleted between starting the task and processing the events
    // that let it continue. The helper must then notice that the view is gone and show neither a
    // page nor a note.
    auto* doomed = new QObject;
    SharedFuture<void> resuming = startTask(
        HistoryPlaybackHelper::resumePlayback(doomed, container, entryOf("l1:/Show/E01.mkv")));
    delete doomed;
    ASSERT_TRUE(processEventsUntil([&] { return resuming.isFinished(); }));
    EXPECT_TRUE(players().empty());
    EXPECT_TRUE(snackTexts().isEmpty());
}

// ---- the media-server road

class ServerResumeTest : public HistoryPlaybackTest {
protected:
    // The group key names the source and the series. Films in the tests below are built with the
    // same key, yet they are expected to be queued alone.
    static HistoryItem serverEntry(const QString& id, bool watched) {
        HistoryItem item = entryOf(id, "Show S01E02");
        item.isMediaServer = true;
        item.watched = watched;
        item.groupKey = QStringLiteral("e1:series:series-1");
        return item;
    }
    // How often the series' episodes were listed: each series entry not read from the cache.
    std::size_t episodeListings() const { return fake.journalOf("/Shows/series-1/Episodes").size(); }
    // The server's own state changed behind the adapter's back, as another client would.
    void playedElsewhere(const std::string& itemId, const std::string& lastPlayed) {
        // A separate client sends the changes, so the adapter is not told and its cached entry
        // stays as it was. The date is written after the mark, so the given time is the last one
        // sent.
        EmbyConfig config = EmbyConfig::fromJson(mediaServerSource(fake).config);
        EmbyApiClient other(config);
        runTask(other.markPlayed(QString::fromStdString(itemId)));
        runTask(other.updateUserData(QString::fromStdString(itemId), 0,
                                     parseIsoDateTime(QString::fromStdString(lastPlayed))));
    }
    // The adapter caches the entry while ep-1-2 is the one to resume; then ep-1-2 is watched
    // to the end elsewhere, so ep-1-3 is next. Answers the listings so far.
    std::size_t cachedThenWatchedElsewhere() {
        // Fills the cache and confirms the starting target. The count returned at the end includes
        // this request, so a test's "before + 1" covers just what the resume itself asked for.
        EXPECT_EQ(runTask(adapter->getSeriesEntry(QStringLiteral("series-1"), false)).episode->id,
                  "ep-1-2");
        playedElsewhere("ep-1-2", "2026-12-13T20:00:00.0000000Z");
        return episodeListings();
    }
};

TEST_F(ServerResumeTest, AWatchedEntryPlaysTheFreshTargetWithItsSeason) {
    // From here the cache says ep-1-2 and the server says ep-1-3. Using the cached entry would
    // play the watched episode again.
    const std::size_t before = cachedThenWatchedElsewhere();
    resume(serverEntry("e1:/season-1-1/ep-1-2", true));

    EXPECT_EQ(episodeListings(), before + 1) << "one fresh entry";
    const std::vector<PlayerMediaItem> pushed = players();
    ASSERT_EQ(pushed.size(), 1u) << snackTexts().join(" | ").toStdString();
    const PlayerMediaItem& item = pushed.front();
    EXPECT_EQ(item.path(), "/season-1-1/ep-1-3");
    EXPECT_TRUE(item.url().startsWith(fake.baseUrl() + "/Videos/ep-1-3/stream?"))
        << item.url().toStdString();
    EXPECT_EQ(item.title(), "Harbour Lights · S01E03 · The Lighthouse");
    // Another episode: the server's image of it, its series' poster for want of its own.
    EXPECT_EQ(item.thumbnailUrl(), fake.baseUrl() + "/Items/series-1/Images/Primary");
    ASSERT_TRUE(item.metadata());
    EXPECT_EQ(item.metadata()->value("episodeNumber", Json()), 3);

    const PlayQueueState state = queue();
    // ep-1-4 is a virtual item: the server leaves it out.
    EXPECT_EQ(pathsOf(state), (std::vector<QString>{"/season-1-1/ep-1-1", "/season-1-1/ep-1-2",
                                                    "/season-1-1/ep-1-3"}));
    // The queue holds the whole season, earlier episodes included, and starts at the target:
    // ep-1-3 is third, so the index is 2.
    EXPECT_EQ(state.currentIndex, 2);
    EXPECT_EQ(state.sourceId, "e1");
    // The target is unplayed: each entry keeps its own mark.
    std::vector<bool> marks;
    for (const PlayerMediaItem& queued : state.items)
        marks.push_back(queued.isWatched());
    // ep-1-2 is marked because it was played elsewhere. ep-1-3 stands at 95 % but still counts as
    // unplayed.
    EXPECT_EQ(marks, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(state.items[0].metadata()->value("embyType", Json()), "episode");
    EXPECT_EQ(state.items[0].title(), "Harbour Lights · S01E01 · Arrival");
}

TEST_F(ServerResumeTest, AStaleCachedTargetIsResolvedAgain) {
    // An unwatched entry of ep-1-3 while the cache still names ep-1-2.
    const std::size_t before = cachedThenWatchedElsewhere();
    // An unwatched entry may be answered from the cache first. The cached target is ep-1-2 and not
    // the entry's ep-1-3, so a fresh entry is fetched. Reading the cache adds no listing, which
    // makes the difference 1 and not 2.
    resume(serverEntry("e1:/season-1-1/ep-1-3", false));

    EXPECT_EQ(episodeListings(), before + 1) << "the cached entry, then a fresh one";
    ASSERT_EQ(players().size(), 1u) << snackTexts().join(" | ").toStdString();
    EXPECT_EQ(players().front().path(), "/season-1-1/ep-1-3");
    // Target and entry are the same episode, so the stored thumbnail is kept. In the test above
    // the target was another episode and the server's image took its place.
    EXPECT_EQ(players().front().thumbnailUrl(), "thumbnails/h.jpg") << "the entry itself";
    const PlayQueueState state = queue();
    EXPECT_EQ(state.items.size(), 3u);
    EXPECT_EQ(state.currentIndex, 2);
}

TEST_F(ServerResumeTest, ACompleteSeriesLeavesContinueWatchingWithANote) {
    played("e1:/season-1-1/ep-1-4", PlaybackOrigin::other, true);
    // The metadata of this reference ties the entry to series-1.
    runTask(db->mediaRefDao().upsertMediaRef(MediaRefsCompanion::insert(
        "e1:/season-1-1/ep-1-4", "e1", "/season-1-1/ep-1-4", "Four", clock.now(), {}, {}, {}, {},
        QString(R"({"seriesId":"series-1"})"))));
    // An unrelated local row as a control: finishing the series must not remove it.
    played("l1:/Show/E01.mkv", PlaybackOrigin::other);
    // ep-1-1 is played from the start, so marking these three leaves the series without a next
    // episode.
    for (const char* id : {"ep-1-2", "ep-1-3", "ep-1-4"})
        playedElsewhere(id, "2026-12-14T20:00:00.0000000Z");
    resume(serverEntry("e1:/season-1-1/ep-1-4", true));

    EXPECT_EQ(snackTexts(), QStringList{"You're all caught up"});
    EXPECT_TRUE(snacks.front().floating);
    EXPECT_TRUE(players().empty());
    EXPECT_FALSE(runTask(db->historyDao().getHistoryByMediaRefId("e1:/season-1-1/ep-1-4")));
    EXPECT_TRUE(runTask(db->historyDao().getHistoryByMediaRefId("l1:/Show/E01.mkv")));
}

TEST_F(ServerResumeTest, WithoutASeriesEntryTheSeasonListingOrTheItemAloneIsQueued) {
    // The series' listing fails once: no entry, so the episode's season is listed instead.
    fake.fault("GET", QStringLiteral("/Shows/series-1/Episodes"), {.status = 500, .times = 1});
    const std::size_t before = episodeListings();
    resume(serverEntry("e1:/season-1-1/ep-1-2", false));
    // The fake server journals a refused request too, so the failed listing and the season listing
    // that follows make two.
    EXPECT_EQ(episodeListings(), before + 2) << "the refused entry, then the season";
    EXPECT_EQ(fake.journalOf("/Shows/series-1/Episodes").back().queryValue("SeasonId"),
              "season-1-1");
    EXPECT_EQ(pathsOf(queue()), (std::vector<QString>{"/season-1-1/ep-1-1", "/season-1-1/ep-1-2",
                                                      "/season-1-1/ep-1-3"}));
    EXPECT_EQ(queue().currentIndex, 1);
    ASSERT_EQ(players().size(), 1u) << snackTexts().join(" | ").toStdString();
    EXPECT_EQ(players().front().path(), "/season-1-1/ep-1-2");
    EXPECT_EQ(players().front().metadata()->value("embyType", Json()), "episode");

    // A film: itself alone.
    resume(serverEntry("e1:/movie-2", false));
    const PlayQueueState state = queue();
    EXPECT_EQ(pathsOf(state), (std::vector<QString>{"/movie-2"}));
    EXPECT_TRUE(state.items.front().url().startsWith(fake.baseUrl() + "/Videos/movie-2/stream?"))
        << state.items.front().url().toStdString();
    EXPECT_EQ(state.items.front().title(), "Árvore");
    ASSERT_EQ(players().size(), 2u);
    // Compares the whole object, so the film carries nothing beyond its type; in particular no
    // durationSeconds, which local items do get from the entry.
    EXPECT_EQ(*players().back().metadata(), (Json{{"embyType", "movie"}}));
}

TEST_F(ServerResumeTest, TheSeasonRoadQueuesTheEntrysSeasonFromItsPlace) {
    // Same steps as resume(), but with the road passed explicitly, since resume() leaves that
    // argument at its default.
    const auto resumeSeason = [&](const HistoryItem& item) {
        runTask(HistoryPlaybackHelper::resumePlayback(&view, container, item,
                                                      HistoryPlaybackHelper::ServerRoad::season));
        takeSnacks();
    };
    const std::size_t before = episodeListings();
    resumeSeason(serverEntry("e1:/season-1-1/ep-1-2", false));
    EXPECT_EQ(episodeListings(), before + 1) << "the season alone, no series entry";
    EXPECT_EQ(fake.journalOf("/Shows/series-1/Episodes").back().queryValue("SeasonId"),
              "season-1-1");
    PlayQueueState state = queue();
    EXPECT_EQ(pathsOf(state), (std::vector<QString>{"/season-1-1/ep-1-1", "/season-1-1/ep-1-2",
                                                    "/season-1-1/ep-1-3"}));
    EXPECT_EQ(state.currentIndex, 1);
    EXPECT_EQ(state.sourceId, "e1");
    EXPECT_EQ(state.items[0].title(), "Harbour Lights · S01E01 · Arrival");
    EXPECT_EQ(state.items[0].metadata()->value("embyType", Json()), "episode");
    ASSERT_EQ(players().size(), 1u) << snackTexts().join(" | ").toStdString();
    EXPECT_EQ(players().back().path(), "/season-1-1/ep-1-2");
    EXPECT_EQ(players().back().thumbnailUrl(), "thumbnails/h.jpg") << "the entry's own";
    ASSERT_TRUE(players().back().playbackHandle());
    EXPECT_TRUE(players().back().url().startsWith(fake.baseUrl() + "/Videos/ep-1-2/stream?"))
        << players().back().url().toStdString();

    // An episode its season's listing leaves out: the queue starts at the first episode, the
    // player opens the entry itself.
    resumeSeason(serverEntry("e1:/season-1-1/ep-1-4", false));
    // The snapshot is taken again because the second resume has replaced the queue.
    state = queue();
    EXPECT_EQ(state.items.size(), 3u);
    // Queue and page differ here: index 0 is ep-1-1 while the page shows ep-1-4, which is not in
    // the queue at all.
    EXPECT_EQ(state.currentIndex, 0);
    ASSERT_EQ(players().size(), 2u) << snackTexts().join(" | ").toStdString();
    EXPECT_EQ(players().back().path(), "/season-1-1/ep-1-4");

    // A film: itself alone, with the server's facts.
    resumeSeason(serverEntry("e1:/movie-2", false));
    state = queue();
    EXPECT_EQ(pathsOf(state), (std::vector<QString>{"/movie-2"}));
    EXPECT_EQ(state.items.front().title(), "Árvore");
    ASSERT_EQ(players().size(), 3u);
    EXPECT_EQ(*players().back().metadata(), (Json{{"embyType", "movie"}}));
    EXPECT_TRUE(snacks.empty());
}

TEST_F(ServerResumeTest, TheSeasonRoadNamesAFailedDetailsRequest) {
    // The details request for the item itself fails, and the status has to reach the user in the
    // note.
    fake.fault("GET", QString::fromStdString(fake.userRoute("Ana", "/Items/ep-1-2")),
               {.status = 503});
    runTask(HistoryPlaybackHelper::resumePlayback(&view, container,
                                                  serverEntry("e1:/season-1-1/ep-1-2", false),
                                                  HistoryPlaybackHelper::ServerRoad::season));
    const QStringList texts = snackTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith("Failed to play: ")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains("503")) << texts[0].toStdString();
    EXPECT_TRUE(players().empty());
}

} // namespace
} // namespace kestro::test

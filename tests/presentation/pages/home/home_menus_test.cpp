#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "data/database/daos/history_dao.h"
#include "data/database/daos/media_ref_dao.h"
#include "domain/epg/epg_providers.h"
#include "domain/live/live_providers.h"
#include "domain/sources/source_manager.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "domain/thumbnail/thumbnail_service.h"
#include "presentation/pages/home/home_page_fixture.h"
#include "support/encoded_image.h"
#include "support/loopback_http_server.h"
#include "toolkit/clock.h"

namespace kestro::test {
namespace {

// A playlist of `count` channels in one group.
std::string homeMenuPlaylist(int count) {
    // The count is what the refresh message reports, so 3 and then 5 channels give a list that
    // differs in nothing but its length. The channel addresses are just text here, as these tests
    // play none of them.
    std::string body = "#EXTM3U\n";
    for (int i = 1; i <= count; ++i) {
        body += "#EXTINF:-1 group-title=\"News\",Channel " + std::to_string(i) + "\n";
        body += "http://127.0.0.1:9/ch" + std::to_string(i) + ".m3u8\n";
    }
    return body;
}

class HomeMenuTest : public HomeFixture {
protected:
    // A local source with a hero still and a history row of one of its files; answers the
    // still's path.
    QString sourceWithLeftovers(const QString& name) {
        // The media ref, the still and the history row must all name the same file of the same
        // source, since the deletion tests look for leftovers by that source.
        const QString id = addLocal(name);
        runTask(db().mediaRefDao().ensureMediaRef(id + ":/a.mkv", id, "/a.mkv", "a.mkv"));
        const std::optional<QString> hero = runTask(
            app.container()
                .read(thumbnailServiceProvider)
                .saveHeroScreenshot(id, "/a.mkv", plainImageBytes(QSize(64, 36), Qt::darkCyan)));
        // This check gives the later ones their meaning: a still that was not saved answers an
        // empty path, and a test that the file is gone would then pass without any deletion.
        EXPECT_TRUE(hero && QFile::exists(*hero));
        runTask(db().historyDao().upsertHistoryWithOrigin(
            id + ":/a.mkv", 1000, 5000, false, Clock::instance().now(), PlaybackOrigin::browser));
        return hero.value_or(QString());
    }
    // Counts the rows of the whole table, not those of one source, so the tests using it keep a
    // single source with history.
    qint64 historyRows() { return qint64(runTask(db().historyDao().getAllHistories()).size()); }
};

// Covers three outcomes of one menu row: a local source with no cache, a playlist that came back
// the same, and one that grew.
TEST_F(HomeMenuTest, RefreshSaysWhatTheSourceHadToRefresh) {
    LoopbackHttpServer server;
    server.route("GET", "/list.m3u", HttpReply::text(homeMenuPlaylist(3)));
    addLocal("Films");
    const QString tv = addIptv("TV", server.baseUrl() + "/list.m3u");
    ASSERT_NE(showHome(), nullptr);
    ASSERT_TRUE(showsCards({"Films", "TV", "history", "add"}));

    longPress("Films");
    choose("homeEntryMenu_refresh");
    EXPECT_TRUE(showsSnack("Nothing cached to refresh"));
    // Clears the message so that the next expectation reads what the next refresh says, not what
    // is still on show.
    app.router().snackBars().hideCurrent();

    // The first fetch fills the cache; the same list again is unchanged.
    runTask(runTask(sources().getAdapter(tv))->refresh());
    longPress("TV");
    ASSERT_TRUE(processEventsUntil([&] { return findItem("homeEntryMenuFreshness"); }));
    choose("homeEntryMenu_refresh");
    EXPECT_TRUE(showsSnack("Playlist unchanged"));
    app.router().snackBars().hideCurrent();

    // Replaces the reply under the same path. The cache still holds 3 channels from the earlier
    // fetch, so the next refresh compares 3 with 5.
    server.route("GET", "/list.m3u", HttpReply::text(homeMenuPlaylist(5)));
    longPress("TV");
    choose("homeEntryMenu_refresh");
    EXPECT_TRUE(showsSnack("Playlist updated: 3 → 5 channels"));
    // One request for the direct refresh and one for each of the two menu refreshes on TV. A
    // fourth would mean that adding the source, showing the home or opening the menu also fetched
    // the list.
    EXPECT_EQ(server.requestsTo("/list.m3u").size(), 3u);
}

TEST_F(HomeMenuTest, DeleteRemovesTheHeroStillsTheHistoryAndTheCard) {
    // A second source shows that the deletion is limited to the chosen one: its card has to be
    // there afterwards.
    addLocal("Keep");
    const QString hero = sourceWithLeftovers("Old");
    ASSERT_EQ(historyRows(), 1);
    ASSERT_NE(showHome(), nullptr);
    ASSERT_TRUE(showsCards({"Keep", "Old", "history", "add"}));

    longPress("Old");
    choose("homeEntryMenu_delete");
    ASSERT_TRUE(processEventsUntil([&] { return findItem("exitConfirmCard"); }));
    choose("exitConfirmConfirm");
    EXPECT_TRUE(showsSnack("Old deleted"));
    EXPECT_TRUE(showsCards({"Keep", "history", "add"}));
    EXPECT_FALSE(QFile::exists(hero));
    EXPECT_EQ(historyRows(), 0);
    // The card could vanish from the page alone, so the table is read as well: a count of 0 means
    // the row itself is gone.
    EXPECT_EQ(storedOrders().count("Old"), 0u);
}

TEST_F(HomeMenuTest, ADeletionThatFailsSaysSoAndTheStillsAreGoneAnyway) {
    const QString hero = sourceWithLeftovers("Old");
    // The trigger makes SQLite abort each delete on the sources table, which undoes the statement
    // and leaves the row. Its text, "refused", has to come through to the snack bar, which is how
    // the test knows that this error and no other was reported.
    exec(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON sources "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    ASSERT_NE(showHome(), nullptr);
    ASSERT_TRUE(showsCards({"Old", "history", "add"}));

    longPress("Old");
    choose("homeEntryMenu_delete");
    choose("exitConfirmConfirm");
    ASSERT_TRUE(processEventsUntil([&] { return snack().startsWith("Failed to delete: "); }))
        << snack().toStdString();
    EXPECT_TRUE(snack().contains("refused")) << snack().toStdString();
    EXPECT_EQ(app.router().snackBars().current().tone, SnackBarTone::error);
    // The two results differ on purpose: the still is a file the trigger does not guard, so it is
    // gone, while the source row is kept by the aborted statement.
    EXPECT_FALSE(QFile::exists(hero));
    EXPECT_EQ(storedOrders().count("Old"), 1u);
}

TEST_F(HomeMenuTest, CancelKeepsTheSourceAndRenameStoresTheTrimmedNameOrSaysWhyNot) {
    addLocal("Old");
    const PlaylistModel p = runTask(playlists().createPlaylist("Mix"));
    // The playlist was created directly, not by a fixture helper, so its id is entered by hand.
    // Without it the card would be listed under its id and card("Mix") would look for the wrong
    // object name.
    ids["Mix"] = p.id;
    ASSERT_NE(showHome(), nullptr);
    ASSERT_TRUE(showsCards({"Old", "Mix", "history", "add"}));

    longPress("Old");
    choose("homeEntryMenu_delete");
    choose("exitConfirmCancel");
    // Nothing is expected to happen, so there is no condition to wait for. The pause gives a
    // deletion that was started by mistake time to reach the table.
    processEventsFor(50ms);
    EXPECT_EQ(storedOrders().count("Old"), 1u);

    longPress("Mix");
    choose("homeEntryMenu_edit");
    ASSERT_TRUE(processEventsUntil([&] { return findItem("playlistNameField"); }));
    findItem("playlistNameField")->setProperty("text", "  Road Trip  ");
    choose("createPlaylistCreate");
    // The store is checked first and the card after it, each by polling, because the new name
    // reaches them in separate steps. A playlist that is missing from the state counts as not
    // renamed yet.
    EXPECT_TRUE(processEventsUntil([&] {
        for (const PlaylistModel& each : playlists().state().playlists) {
            if (each.id == p.id)
                return each.name == "Road Trip";
        }
        return false;
    }));
    // The lookup still uses "Mix": that is the test's own label for the id and does not follow the
    // rename.
    EXPECT_TRUE(processEventsUntil(
        [&] { return card("Mix")->property("title").toString() == "Road Trip"; }));

    // A name the store refuses is said in red, and the old one stays.
    longPress("Mix");
    choose("homeEntryMenu_edit");
    ASSERT_TRUE(processEventsUntil([&] { return findItem("playlistNameField"); }));
    // One character above the limit of 100, the shortest name the store must refuse.
    findItem("playlistNameField")->setProperty("text", QString(101, u'x'));
    choose("createPlaylistCreate");
    ASSERT_TRUE(processEventsUntil([&] { return snack().startsWith("Error: "); }))
        << snack().toStdString();
    EXPECT_EQ(snack(), "Error: name: is 101 characters long, above the maximum of 100");
    EXPECT_EQ(app.router().snackBars().current().tone, SnackBarTone::error);
    EXPECT_EQ(card("Mix")->property("title").toString(), "Road Trip");
}

// ---- opening an IPTV source

class ScriptedLiveOpenLoader : public LiveOpenLoader {
public:
    // Runs up to the co_await as soon as it is called, then stays suspended until the test
    // completes the answer. The order matters: tests wait for `loaded` to grow and then complete
    // `answer`, so the new promise has to be in place before the id is pushed.
    QCoro::Task<LiveOpenResult>
    load(MediaSource source, std::shared_ptr<OpenCancelToken> token, LiveOpenLabels labels,
         std::function<void(const LiveOpenProgress&)> onProgress) override {
        // A fresh answer for each load, in place before the test sees the load.
        answer = SharedFuture<LiveOpenResult>::Promise{};
        // The future is held locally because a later load replaces the member promise, and this
        // load must go on waiting for its own.
        const SharedFuture<LiveOpenResult> answered = answer.future();
        lastLabels = labels;
        lastToken = token;
        loaded.push_back(source.id);
        onProgress(LiveOpenProgress{512, std::nullopt});
        co_return co_await answered;
    }
    // Belongs to the latest load; completing it before a load has begun would reach nobody, since
    // the next load starts with a new promise.
    SharedFuture<LiveOpenResult>::Promise answer;
    std::vector<QString> loaded;
    LiveOpenLabels lastLabels;
    // Null until the first load, so it is read after startOpeningTv has answered an id.
    std::shared_ptr<OpenCancelToken> lastToken;
};

// Keeps what was registered, in call order, and answers each now-and-next query with an empty
// result, so no guide is fetched.
class RecordingEpgService : public EpgService {
public:
    void dispose() override {}
    void registerChannels(const QString& epgUrl, std::vector<GuideChannel> channels) override {
        registered.emplace_back(epgUrl, std::move(channels));
    }
    QCoro::Task<EpgNowNext> nowNext(QString, std::optional<QString>,
                                    std::optional<QString>) override {
        co_return EpgNowNext::empty();
    }
    std::vector<std::pair<QString, std::vector<GuideChannel>>> registered;
};

class HomeLiveOpenTest : public HomeFixture {
protected:
    // Members with initializers are set before the constructor body runs, so `guide` already
    // exists here although it is declared further down.
    HomeLiveOpenTest() { app.container().provide<EpgService>(epgServiceProvider, guide); }
    // Kept out of the constructor because two tests need something else in its place: one opens
    // with no loader registered, the other with the app's own.
    void provideLoader() {
        loader = std::make_shared<ScriptedLiveOpenLoader>();
        app.container().provide<LiveOpenLoader>(liveOpenLoaderProvider, loader);
    }
    void tapTv() {
        card("TV")->forceActiveFocus();
        key(Qt::Key_Return);
    }
    bool dialogOpen() { return routeNames().contains("iptv-opening"); }
    // An IPTV source tapped with the scripted loader in place; answers its id once the loader
    // runs, or nothing.
    QString startOpeningTv() {
        // An empty answer covers both failures, cards that did not appear and a loader that did
        // not start in time. On success the load is still pending, so the dialog can be examined
        // before an answer is given.
        provideLoader();
        const QString tv = addIptv("TV", "http://127.0.0.1:9/list.m3u");
        if (!showHome() || !showsCards({"TV", "history", "add"}))
            return {};
        tapTv();
        return processEventsUntil([&] { return loader->loaded.size() == 1; }) ? tv : QString();
    }

    // Shared with the registry, which disposes it when the window's registry goes.
    std::shared_ptr<RecordingEpgService> guide = std::make_shared<RecordingEpgService>();
    std::shared_ptr<ScriptedLiveOpenLoader> loader;
};

TEST_F(HomeLiveOpenTest, WithoutLiveTvInTheBuildTheOpenFailsToLoad) {
    addIptv("TV", "http://127.0.0.1:9/list.m3u");
    ASSERT_NE(showHome(), nullptr);
    ASSERT_TRUE(showsCards({"TV", "history", "add"}));
    tapTv();
    EXPECT_TRUE(showsSnack("Loading failed: Live TV is not in this build"));
    EXPECT_FALSE(dialogOpen());
}

TEST_F(HomeLiveOpenTest, AReadyOpenRegistersTheChannelsAndOpensTheLivePlayer) {
    const QString tv = startOpeningTv();
    ASSERT_FALSE(tv.isEmpty());
    EXPECT_TRUE(dialogOpen());
    EXPECT_EQ(loader->lastLabels, (LiveOpenLabels{"IPTV", "Auto"}));

    // Three channels in two groups, with and without a line label, line headers and a guide id, so
    // that a value lost on the way to the route or the guide shows up.
    LiveOpenArgs args;
    args.sourceId = tv;
    args.epgUrl = "http://127.0.0.1:9/guide.xml";
    args.playlistRevision = 4;
    args.httpHeaders = TextMap{{"User-Agent", "Kestro"}};
    args.channelGroups = makeLiveChannelGroupList(
        {{"News",
          {{"One", "News", {{"http://127.0.0.1:9/1", "HD", {{"Referer", "http://r/"}}}}, "one.tv"},
           {"Two", "News", {{"http://127.0.0.1:9/2", std::nullopt, {}}}, std::nullopt}}},
         {"Film", {{"Three", "Film", {{"http://127.0.0.1:9/3", std::nullopt, {}}}, "three.tv"}}}});
    loader->answer.complete(LiveOpenReady{args});

    ASSERT_TRUE(processEventsUntil(
        [&] { return app.router().currentRoute()->location() == "/live-player"; }));
    EXPECT_FALSE(dialogOpen());
    const QVariantMap arguments = app.router().currentRoute()->arguments();
    EXPECT_EQ(arguments.value("sourceId").toString(), tv);
    // The route carries the open's own list, every line with its label and headers, uncopied.
    const LiveChannelGroupList groups =
        arguments.value("channelGroups").value<LiveChannelGroupList>();
    ASSERT_TRUE(groups);
    EXPECT_EQ(groups.get(), args.channelGroups.get());
    // One registration covers the whole list. The groups are flattened in order, One and Two from
    // News and then Three from Film, and Two is registered although it has no guide id.
    ASSERT_EQ(guide->registered.size(), 1u);
    EXPECT_EQ(guide->registered[0].first, "http://127.0.0.1:9/guide.xml");
    EXPECT_EQ(guide->registered[0].second,
              (std::vector<GuideChannel>{
                  {"One", "one.tv"}, {"Two", std::nullopt}, {"Three", "three.tv"}}));
    EXPECT_EQ(snack(), "");
}

TEST_F(HomeLiveOpenTest, ClosingTheDialogCancelsAndOpensNothing) {
    const QString tv = startOpeningTv();
    ASSERT_FALSE(tv.isEmpty());
    ASSERT_TRUE(dialogOpen());
    key(Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return loader->lastToken->isCancelled(); }));

    LiveOpenArgs args;
    args.sourceId = tv;
    args.channelGroups = makeLiveChannelGroupList(
        {{"IPTV", {{"One", "IPTV", {{"http://127.0.0.1:9/1", std::nullopt, {}}}, std::nullopt}}}});
    // The scripted loader does not look at the token, so a ready result arrives even after the
    // cancel. The page has to drop it: no player route, no guide registration and no message.
    loader->answer.complete(LiveOpenReady{args});
    processEventsFor(50ms);
    EXPECT_NE(app.router().currentRoute()->location(), "/live-player");
    EXPECT_TRUE(guide->registered.empty());
    EXPECT_EQ(snack(), "");
}

TEST_F(HomeLiveOpenTest, EachFailureShowsItsText) {
    addIptv("TV", "http://127.0.0.1:9/list.m3u");
    ASSERT_NE(showHome(), nullptr);
    ASSERT_TRUE(showsCards({"TV", "history", "add"}));
    struct Case {
        LiveOpenFailed failed;
        QString text;
    };
    const Case cases[] = {
        {{LiveOpenFailure::emptyPlaylist, {}}, "Failed to load playlist"},
        {{LiveOpenFailure::noChannels, {}}, "No available channels"},
        {{LiveOpenFailure::timeout, {}},
         "Loading the channel list timed out. Check your network or the playlist URL and try "
         "again."},
        {{LiveOpenFailure::loadError, std::make_exception_ptr(std::runtime_error("bad gzip"))},
         "Loading failed: bad gzip"},
        {{LiveOpenFailure::cancelled, {}}, ""},
    };
    // The home is shown once and one loader serves all the cases; each tap starts another load on
    // it.
    provideLoader();
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.failed.failure).toStdString());
        // Waiting for exactly one more load ties the answer to this round's tap. Completing
        // earlier would settle the promise of the round before.
        const size_t before = loader->loaded.size();
        tapTv();
        ASSERT_TRUE(processEventsUntil([&] { return loader->loaded.size() == before + 1; }));
        loader->answer.complete(c.failed);
        ASSERT_TRUE(processEventsUntil([&] { return !dialogOpen(); }));
        // A cancelled open is silent, and silence cannot be polled for, so the test lets 50 ms
        // pass and then looks.
        if (c.text.isEmpty()) {
            processEventsFor(50ms);
            EXPECT_EQ(snack(), "");
        } else {
            EXPECT_TRUE(showsSnack(c.text));
        }
        // Needed between rounds: the cancelled case follows "Loading failed: bad gzip" and would
        // otherwise find that text still on show.
        app.router().snackBars().hideCurrent();
    }
}

// The app's own loader over a loopback list: the player page gets each line's label and
// headers.
TEST_F(HomeLiveOpenTest, TheLoaderOverALoopbackListReachesTheLivePlayer) {
    LoopbackHttpServer server;
    // Two entries that should end up as one channel with three lines. The first address field
    // holds two lines, split at "#", each with its label after "$"; the user agent option stands
    // before them and applies to both. The second entry, CCTV1 HD, has neither a label nor an
    // option.
    server.route("GET", "/list.m3u",
                 HttpReply::text("#EXTM3U\n"
                                 "#EXTINF:-1 tvg-id=\"c1\" group-title=\"News\",CCTV-1 综合\n"
                                 "#EXTVLCOPT:http-user-agent=LineAgent\n"
                                 "http://127.0.0.1:9/a$线路一#http://127.0.0.1:9/c$备用\n"
                                 "#EXTINF:-1 group-title=\"News\",CCTV1 HD\n"
                                 "http://127.0.0.1:9/b\n"));
    provideLiveTv(app.container());
    const QString tv = addIptv("TV", server.baseUrl() + "/list.m3u");
    ASSERT_NE(showHome(), nullptr);
    ASSERT_TRUE(showsCards({"TV", "history", "add"}));
    tapTv();
    ASSERT_TRUE(processEventsUntil(
        [&] { return app.router().currentRoute()->location() == "/live-player"; }));
    const QVariantMap arguments = app.router().currentRoute()->arguments();
    EXPECT_EQ(arguments.value("sourceId").toString(), tv);
    const LiveChannelGroupList groups =
        liveChannelGroupsFromVariant(arguments.value("channelGroups"));
    // The merged channel keeps the name and guide id of the first entry. The third line comes from
    // the second entry, so it has no label and does not inherit LineAgent.
    const std::vector<LiveChannelGroup> expected{
        {"News",
         {{"CCTV-1 综合",
           "News",
           {{"http://127.0.0.1:9/a", "线路一", {{"User-Agent", "LineAgent"}}},
            {"http://127.0.0.1:9/c", "备用", {{"User-Agent", "LineAgent"}}},
            {"http://127.0.0.1:9/b", std::nullopt, {}}},
           "c1"}}}};
    EXPECT_EQ(*groups, expected)
        << QJsonDocument::fromVariant(arguments.value("channelGroups")).toJson().toStdString();
    EXPECT_EQ(snack(), "");
}

} // namespace
} // namespace kestro::test

/*
 * Runs the model of a library's item page against a fake media server and checks both what the
 * page ends up showing and which requests it sent. The fixture puts one adapter under "src-1" into
 * a provider container, and the models it builds read their source manager and router from there.
 * A test sets the source, library and item type, runs load(), changes scrolling, filters or items,
 * waits for the loading flags to drop, and then reads the model, the server's journal or the
 * router's current route. The last tests call the free functions for tap actions, player items and
 * grid sizes directly, without a server.
 */
#include <QObject>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

#include "core/localization/locale_settings.h"
#include "data/models/local_config.h"
#include "domain/playback/player_media_item.h"
#include "domain/sources/jellyfin/jellyfin_adapter.h"
#include "domain/sources/local/local_adapter.h"
#include "domain/sources/source_providers.h"
#include "presentation/pages/media_server/library_category_page_model.h"
#include "presentation/providers/app_providers.h"
#include "router/app_route.h"
#include "router/app_router.h"
#include "router/route_table.h"
#include "router/snack_bar_queue.h"
#include "support/fake_media_server.h"
#include "support/media_server_sources.h"
#include "support/run_task.h"
#include "support/unscripted_sources.h"

namespace kestro::test {
namespace {

using Json = nlohmann::ordered_json;

// `count` items of one server type below `parent`, newest first by their DateCreated.
std::vector<Json> serverItems(const std::string& prefix, const std::string& type,
                              const std::string& parent, int count, int newestDay = 28) {
    // Item n is dated n minutes before item 0, so no two items of one call share a date and a
    // newest-first order has no ties.
    std::vector<Json> items;
    for (int n = 0; n < count; ++n) {
        // The day printed is one above newestDay for item 0: with 28 it is 2025-01-29T00:00, and
        // item 1 falls back to 2025-01-28T23:59. The month is fixed in the format, so newestDay
        // has to stay at 30 or below for item 0 to remain a January date.
        const int minutes = 24 * 60 * newestDay - n;
        char created[40];
        std::snprintf(created, sizeof created, "2025-01-%02dT%02d:%02d:00.0000000Z",
                      minutes / (24 * 60) + 1, minutes / 60 % 24, minutes % 60);
        items.push_back({{"Name", prefix + " " + std::to_string(n)},
                         {"Id", prefix + "-" + std::to_string(n)},
                         {"DateCreated", created},
                         {"IsFolder", type == "Series"},
                         {"Type", type},
                         {"ParentId", parent},
                         {"LocationType", "FileSystem"}});
    }
    return items;
}

// Holds the server, the manager and the container one test works with. The container is declared
// last and so is destroyed first, while the server and the manager its providers may still use are
// alive.
class LibraryCategoryPageModelTest : public ::testing::Test {
protected:
    // Sets the English locale because the tests compare displayed texts, and puts the router at
    // "/" so that a pop after a pushed page has a known place to return to.
    void SetUp() override {
        LocaleSettings::instance().setLocale(AppLocale::en);
        // The fixture keeps its own pointer to the manager, so a test can add adapters or blocked
        // sources after the container has been given it.
        manager->adapters["src-1"] =
            std::make_shared<JellyfinAdapter>(mediaServerSource(server), std::nullopt);
        container.provide(sourceManagerProvider, std::static_pointer_cast<SourceManager>(manager));
        router().go(QStringLiteral("/"));
    }

    AppRouter& router() { return container.read(routerProvider); }

    // Builds a model without loading it, so a test can still change the source or the scroll state
    // before the first request. The model gets the address of the fixture's container and
    // therefore has to be gone before the fixture is; a local in the test body is.
    std::unique_ptr<LibraryCategoryPageModel> page(const QString& libraryId,
                                                   const QString& itemType = {}) {
        auto model = std::make_unique<LibraryCategoryPageModel>();
        model->setContainer(&container);
        model->setProperty("sourceId", QStringLiteral("src-1"));
        model->setProperty("libraryId", libraryId);
        model->setProperty("itemType", itemType);
        return model;
    }

    // The item pages asked of one library, in the order they were asked.
    std::vector<MediaServerRequest> pageRequests(const std::string& libraryId) const {
        // The journal is narrowed by Ana's items route and then by ParentId, so requests for other
        // libraries or other routes do not count.
        std::vector<MediaServerRequest> found;
        for (const MediaServerRequest& request :
             server.journalOf(server.userRoute("Ana", "/Items")))
            if (request.queryValue("ParentId") == libraryId)
                found.push_back(request);
        return found;
    }
    // Turns the page requests into their offsets; a request without StartIndex counts as 0, the
    // first page.
    std::vector<int> startIndexes(const std::string& libraryId) const {
        std::vector<int> starts;
        for (const MediaServerRequest& request : pageRequests(libraryId))
            starts.push_back(std::stoi(request.queryValue("StartIndex").value_or("0")));
        return starts;
    }
    // Waits for both flags, as the first page and the following pages report their loading
    // separately.
    static void settle(const LibraryCategoryPageModel& model) {
        waitUntil([&] { return !model.isLoading() && !model.isLoadingMore(); });
    }
    // Polls the condition and sleeps 2 ms between tries, which lets the event loop deliver the
    // server's answers. A condition that already holds returns without a sleep.
    static void waitUntil(const std::function<bool()>& done) {
        // The condition is handed over as a parameter, which is copied into the coroutine's frame;
        // a capture would live in the lambda object instead and would depend on that object's
        // lifetime.
        runTask([](std::function<bool()> done) -> QCoro::Task<> {
            while (!done()) {
                QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(2));
                co_await std::move(turn);
            }
        }(done));
    }

    FakeMediaServer server{MediaServerKind::Jellyfin};
    std::shared_ptr<AdapterMapSourceManager> manager = std::make_shared<AdapterMapSourceManager>();
    ProviderContainer container;
};

// Scrolls to the end of a library and checks that no page is asked twice and no item is missing or
// doubled.
TEST_F(LibraryCategoryPageModelTest, PagesThroughTheLibraryOnceEachWhileScrolling) {
    // With the three movies the fixture server already has, these 227 make 230: four pages of 50
    // and a last one of 30.
    server.addItems(serverItems("extra", "Movie", "lib-movies", 227));
    auto model = page(QStringLiteral("lib-movies"));
    // Has to be set before load(): a grid that cannot scroll goes on to the next pages unasked,
    // and the count of 50 below would not hold.
    model->setCanScroll(true);
    runTask(model->load());
    ASSERT_EQ(model->items().size(), 50u);
    EXPECT_TRUE(model->hasMore());

    while (model->hasMore()) {
        model->loadMore();
        model->loadMore(); // a second scroll to the end while the page loads asks nothing
        EXPECT_TRUE(model->isLoadingMore());
        settle(*model);
    }
    // A second request from the doubled loadMore() would show here as a repeated offset.
    EXPECT_EQ(startIndexes("lib-movies"), (std::vector<int>{0, 50, 100, 150, 200}));
    const std::vector<QString> ids = idsOf(model->items());
    EXPECT_EQ(ids.size(), 230u);
    // A set drops duplicates, so its size equals the list's only when every id is different.
    EXPECT_EQ(std::set<QString>(ids.begin(), ids.end()).size(), 230u);

    model->loadMore(); // the last page arrived: nothing more to ask
    EXPECT_FALSE(model->isLoadingMore());
    EXPECT_EQ(pageRequests("lib-movies").size(), 5u);
}

// Picks a filter in three menus and follows it into the query, the items and the chips, then
// resets it.
TEST_F(LibraryCategoryPageModelTest, FilterChipsReachTheServerAndRestartFromTheFirstPage) {
    auto model = page(QStringLiteral("lib-movies"));
    runTask(model->load());
    // The argument is a row of the menu, counted from 0, where row 0 is the unrestricted choice.
    // The three picks follow one another without a wait, so loads for the first two may still be
    // running when the third starts.
    model->chooseYear(6);   // 2010s
    model->chooseRating(3); // 7+
    model->chooseSort(3);   // Rating
    settle(*model);

    // The last request is the one that carries all three picks; earlier ones may hold part of
    // them.
    const MediaServerRequest last = pageRequests("lib-movies").back();
    // The bounds 2010 and 2019 go out as the first day of the one year and the last day of the
    // other, so both years are included.
    EXPECT_EQ(last.queryValue("MinPremiereDate"), "2010-01-01");
    EXPECT_EQ(last.queryValue("MaxPremiereDate"), "2019-12-31");
    // Compared as a number, so that "7" and "7.0" both pass.
    EXPECT_EQ(std::stod(last.queryValue("MinCommunityRating").value_or("0")), 7.0);
    EXPECT_EQ(last.queryValue("SortBy"), "CommunityRating");
    EXPECT_EQ(last.queryValue("SortOrder"), "Descending");
    EXPECT_EQ(last.queryValue("StartIndex").value_or("0"), "0");
    // "The Long Night", 2019 at 7.8, is the one movie of the 2010s rated 7 or more.
    EXPECT_EQ(idsOf(model->items()), (std::vector<QString>{QStringLiteral("movie-1")}));
    EXPECT_EQ(model->yearChip().value("text"), QStringLiteral("2010s"));
    EXPECT_TRUE(model->sortChip().value("active").toBool());

    model->resetFilters();
    settle(*model);
    EXPECT_EQ(model->filter(), LibraryFilterState{});
    EXPECT_EQ(model->items().size(), 3u);
    // Row 0 of the year menu is selected again, and the three movies above show that the list was
    // loaded anew without the filter.
    EXPECT_EQ(model->menuRows(QStringLiteral("year")).front().toMap().value("selected"), true);
}

// Covers a library that holds items of kinds it does not show: the offset has to count what the
// server sent, not what the page kept.
TEST_F(LibraryCategoryPageModelTest, KeepsTheLibrarysKindsAndPagesByTheServersOffset) {
    // The newest 60 items of the home videos are series, which the library does not show.
    server.addItems(serverItems("show", "Series", "lib-home", 60, 28));
    // The first clip is dated 2025-01-21 and the oldest show 2025-01-28T23:01, so the clips come
    // after all 60 shows: offsets 0 to 49 are shows, 50 to 59 the remaining ten, 60 to 69 the
    // clips.
    server.addItems(serverItems("clip", "Movie", "lib-home", 10, 20));
    auto model = page(QStringLiteral("lib-home"));
    model->setCanScroll(true);
    runTask(model->load());
    // Also waits for the follow-up page that the model asks for by itself.
    settle(*model);

    // The first page kept nothing, so the next came without a scroll, from offset 50.
    EXPECT_EQ(startIndexes("lib-home"), (std::vector<int>{0, 50}));
    const std::vector<QString> ids = idsOf(model->items());
    EXPECT_EQ(ids.size(), 10u);
    EXPECT_EQ(std::set<QString>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_FALSE(model->hasMore());

    // In a "tvshows" library only series show; an item type restricts the query.
    auto shows = page(QStringLiteral("lib-shows"));
    runTask(shows->load());
    EXPECT_EQ(idsOf(shows->items()),
              (std::vector<QString>{QStringLiteral("series-1"), QStringLiteral("series-2"),
                                    QStringLiteral("series-long")}));
    auto movies = page(QStringLiteral("lib-mixed"), QStringLiteral("Movie"));
    runTask(movies->load());
    // The item type given to page() reaches the server, which then filters by it.
    EXPECT_EQ(pageRequests("lib-mixed").back().queryValue("IncludeItemTypes"), "Movie");
}

// First lets a grid that cannot scroll fill itself, then changes the filter while a page is still
// held at the server.
TEST_F(LibraryCategoryPageModelTest, ShortGridLoadsOnUntilItScrollsAndLatePagesAreDropped) {
    // Together with the fixture's three movies this gives 150, exactly three pages. The offsets
    // below end at 100, so a full last page does not lead to an empty fourth request.
    server.addItems(serverItems("extra", "Movie", "lib-movies", 147));
    auto model = page(QStringLiteral("lib-movies"));
    runTask(model->load());
    settle(*model);
    // A grid that cannot scroll asks every page by itself.
    EXPECT_EQ(startIndexes("lib-movies"), (std::vector<int>{0, 50, 100}));
    EXPECT_EQ(model->items().size(), 150u);

    // Stops the automatic loading, so that the reload ends after one page and the second is asked
    // for by loadMore() below.
    model->setCanScroll(true);
    server.clearJournal();
    runTask(model->load());
    // Armed after the first page has arrived and for one request, so it holds the second page and
    // lets the filter's request through.
    server.fault("GET", QString::fromStdString(server.userRoute("Ana", "/Items")),
                 {.hold = true, .times = 1});
    model->loadMore();
    // Two requests, the reload's first page and the held one, mean the second page has reached the
    // server before the filter changes. Otherwise the hold could catch the filter's request
    // instead.
    waitUntil([&] { return pageRequests("lib-movies").size() == 2; });
    model->chooseYear(8); // "<2000": nothing in the fixture
    // The filtered load finishes while the old page is still held, which makes the old answer the
    // later of the two.
    settle(*model);
    server.releaseHeld();
    waitUntil([&] { return !server.journalOf(server.userRoute("Ana", "/Items")).empty(); });
    // A dropped answer leaves nothing to wait for, so the test gives it a fixed 200 ms to arrive
    // and do its harm if the model took it.
    runTask([]() -> QCoro::Task<> {
        QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(200));
        co_await std::move(turn);
    }());
    EXPECT_TRUE(model->items().empty()); // the held second page came too late
    EXPECT_FALSE(model->isLoadingMore());
}

// Leads one model through four outcomes in a row: unsupported, sign-in needed, server error and
// success. Each load has to clear what the one before it left behind.
TEST_F(LibraryCategoryPageModelTest, UnsupportedSourcesAndCredentialFailures) {
    LocalConfig folder;
    folder.rootPath = QStringLiteral("/tmp");
    MediaSource local = MediaSource::local(folder, "L");
    local.id = QStringLiteral("local-1");
    // A local folder's adapter makes the page report "unsupported"; its callback is a coroutine
    // that does nothing.
    manager->adapters["local-1"] =
        std::make_shared<LocalAdapter>(local, [](QString) -> QCoro::Task<> { co_return; });
    manager->blocked["locked-1"] = CredentialStatus::needsReentry;

    auto model = page(QStringLiteral("lib-movies"));
    model->setProperty("sourceId", QStringLiteral("local-1"));
    runTask(model->load());
    EXPECT_TRUE(model->isUnsupported());
    EXPECT_FALSE(model->isLoading());

    // The source id changes on the same model, so the unsupported state of the previous load must
    // be gone after this one.
    model->setProperty("sourceId", QStringLiteral("locked-1"));
    runTask(model->load());
    EXPECT_FALSE(model->isUnsupported());
    EXPECT_TRUE(model->hasCredentialFailure());
    EXPECT_EQ(model->credentialStatus(), QStringLiteral("needsReentry"));
    // A credential failure fills the error text here as well, so the status, not an empty text,
    // tells the two kinds of failure apart.
    EXPECT_FALSE(model->errorText().isEmpty());

    // A failed first page shows its failure in plain words, without the server's address; a
    // retry clears it.
    model->setProperty("sourceId", QStringLiteral("src-1"));
    // The fault counts for one request; the second load below is therefore answered normally.
    server.fault("GET", QString::fromStdString(server.userRoute("Ana", "/Items")),
                 {.status = 500, .times = 1});
    runTask(model->load());
    EXPECT_EQ(model->errorText(), QStringLiteral("The server answered with an error (HTTP 500)."));
    EXPECT_FALSE(model->hasCredentialFailure());
    EXPECT_TRUE(model->credentialStatus().isEmpty());
    runTask(model->load());
    EXPECT_TRUE(model->errorText().isEmpty());
    EXPECT_EQ(model->items().size(), 3u);
}

// Ids may hold characters that have a meaning in a URL. They have to be encoded once on the way
// into a location and decoded once on the way out, or the path would split at the slash or end at
// "?" or "#".
TEST_F(LibraryCategoryPageModelTest, IdsHoldingSlashesAndHashesReachTheirRoutesIntact) {
    const QString sourceId = QStringLiteral("emby/1?x#y");
    // The same adapter answers under the second id, so the items are the same and just the id in
    // the routes differs.
    manager->adapters[sourceId] = manager->adapters["src-1"];
    server.addItems({{{"Name", "Odd Set"}, {"Id", "set/1#a"}, {"IsFolder", true},
                      {"Type", "BoxSet"}, {"ParentId", "lib-boxsets"},
                      {"DateCreated", "2025-01-02T00:00:00.0000000Z"},
                      {"LocationType", "FileSystem"}},
                     {{"Name", "Odd Movie"}, {"Id", "movie/2?b#c%d+e"}, {"IsFolder", false},
                      {"Type", "Movie"}, {"ParentId", "lib-odd"},
                      {"DateCreated", "2025-01-01T00:00:00.0000000Z"},
                      {"LocationType", "FileSystem"}}});
    auto sets = page(QStringLiteral("lib-boxsets"));
    sets->setProperty("sourceId", sourceId);
    runTask(sets->load());
    const std::vector<QString> setIds = idsOf(sets->items());
    // The library also holds the fixture's own box set, so the index to tap is looked up, not
    // assumed.
    const auto oddSet = std::find(setIds.begin(), setIds.end(), QStringLiteral("set/1#a"));
    // Must stop the test, because the end iterator would turn into an index past the last item.
    ASSERT_NE(oddSet, setIds.end());
    sets->tapItem(int(oddSet - setIds.begin()));
    AppRoute* collection = router().currentRoute();
    EXPECT_EQ(collection->name(), QStringLiteral("source-collection"));
    EXPECT_EQ(collection->pathParameters().value("sourceId"), sourceId);
    // The parameters are the decoded values, equal to the raw ids again.
    EXPECT_EQ(collection->pathParameters().value("collectionId"), QStringLiteral("set/1#a"));
    router().pop();

    auto model = page(QStringLiteral("lib-odd"));
    model->setProperty("sourceId", sourceId);
    runTask(model->load());
    ASSERT_EQ(idsOf(model->items()), (std::vector<QString>{QStringLiteral("movie/2?b#c%d+e")}));
    // This opens the detail page through a quick action, a second way to a route next to the tap
    // above.
    model->runQuickAction(0, QStringLiteral("details"));
    AppRoute* detail = router().currentRoute();
    EXPECT_EQ(detail->name(), QStringLiteral("source-detail"));
    EXPECT_EQ(detail->location(), sourceDetailLocation(sourceId, QStringLiteral("movie/2?b#c%d+e")));
    EXPECT_EQ(detail->pathParameters().value("sourceId"), sourceId);
    // "%d" is no valid escape and "+" can be read as a space, so a second decoding or a form-style
    // one would change this id.
    EXPECT_EQ(detail->pathParameters().value("itemId"), QStringLiteral("movie/2?b#c%d+e"));
    router().pop();
}

// Follows the tap on a collection, the tap on a series and the Play action on a movie to the pages
// they open, and then checks the reload and a failed playback.
TEST_F(LibraryCategoryPageModelTest, TapsOpenTheirPagesOrPlayAndThePageReloadsAfterThePlayer) {
    auto collections = page(QStringLiteral("lib-boxsets"));
    runTask(collections->load());
    ASSERT_EQ(collections->items().size(), 1u);
    collections->tapItem(0);
    EXPECT_EQ(router().currentRoute()->location(), QStringLiteral("/source/src-1/collection/boxset-1"));
    // The title travels beside the path as an argument.
    EXPECT_EQ(router().currentRoute()->arguments().value("title"), collections->items()[0].title);
    router().pop();

    auto shows = page(QStringLiteral("lib-shows"));
    runTask(shows->load());
    EXPECT_EQ(shows->quickActions(0).size(), 1); // a series has no Play row
    shows->tapItem(0);
    AppRoute* detail = router().currentRoute();
    EXPECT_EQ(detail->location(), QStringLiteral("/source/src-1/detail/series-1"));
    // Copied out of the route, whose object should not be used after the pop below.
    const QVariantMap extra = detail->extra().toMap();
    EXPECT_EQ(extra.value("type"), QStringLiteral("series"));
    EXPECT_EQ(extra.value("mediaItem").value<MediaItem>().id, QStringLiteral("series-1"));
    router().pop();

    auto movies = page(QStringLiteral("lib-movies"));
    runTask(movies->load());
    const QVariantList rows = movies->quickActions(0);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap().value("value"), QStringLiteral("play"));
    EXPECT_EQ(rows[0].toMap().value("label"), QStringLiteral("Play"));
    // Cleared so that the journal can show two things: opening the player asks for no page, and
    // coming back from it does.
    server.clearJournal();
    movies->runQuickAction(0, QStringLiteral("play"));
    // The player opens after the server has answered for the playback handle, not at once, so the
    // test has to wait for the route.
    waitUntil([&] { return router().currentRoute()->location() == QStringLiteral("/player"); });
    // constData() gives an untyped pointer, so the cast is right as long as the route's extra
    // holds a PlayerMediaItem. The pointer leads into the route's data and is used up before the
    // pop.
    const auto* played = static_cast<const PlayerMediaItem*>(router().currentRoute()->extra().constData());
    EXPECT_EQ(played->path(), QStringLiteral("/") + movies->items()[0].id);
    EXPECT_EQ(played->sourceId(), QStringLiteral("src-1"));
    EXPECT_EQ(played->metadata()->at("embyType"), "movie");
    EXPECT_TRUE(pageRequests("lib-movies").empty());
    router().pop();
    // Leaving the player triggers the reload without any call from the test.
    waitUntil([&] { return !pageRequests("lib-movies").empty(); });
    settle(*movies);
    EXPECT_EQ(movies->items().size(), 3u);

    // A handle that cannot be had leaves the page as it was, with the failure's text.
    server.fault("*", QStringLiteral("/Items/.*/PlaybackInfo"), {.status = 500});
    movies->runQuickAction(0, QStringLiteral("play"));
    // The message is the sign that the failed attempt is over; checking the route earlier could
    // pass before anything had happened.
    waitUntil([&] { return router().snackBars().isShowing(); });
    EXPECT_EQ(router().snackBars().current().text,
              QStringLiteral("Playback failed: The server answered with an error (HTTP 500)."));
    EXPECT_EQ(router().currentRoute()->location(), QStringLiteral("/"));
}

// Lists the tap action for each kind in the table and then the one case where a flag changes it.
TEST(MediaServerItemActionsTest, TapActionsByKind) {
    const std::map<MediaKind, ItemTapAction> expected = {
        {MediaKind::collection, ItemTapAction::openCollection},
        {MediaKind::movie, ItemTapAction::openDetail},
        {MediaKind::series, ItemTapAction::openDetail},
        {MediaKind::season, ItemTapAction::openDetail},
        {MediaKind::folder, ItemTapAction::openDetail},
        {MediaKind::musicAlbum, ItemTapAction::openDetail},
        {MediaKind::episode, ItemTapAction::play},
        {MediaKind::liveChannel, ItemTapAction::play},
        {MediaKind::musicTrack, ItemTapAction::nothing},
        {MediaKind::photo, ItemTapAction::nothing},
        {MediaKind::unknown, ItemTapAction::nothing},
    };
    for (const auto& [kind, action] : expected) {
        MediaItem item;
        item.kind = kind;
        // The kind's name is printed on a failure, since the loop would otherwise not tell which
        // row was wrong.
        EXPECT_EQ(itemTapActionOf(item), action) << toWire(kind).toStdString();
    }
    MediaItem collection;
    collection.kind = MediaKind::collection;
    // With the second argument true, a collection opens as a detail page instead of a collection
    // page.
    EXPECT_EQ(itemTapActionOf(collection, true), ItemTapAction::openDetail);
}

// Builds the player's item from an episode twice, with season and path information changed in
// between.
TEST(MediaServerItemActionsTest, PlayerItemOfAnEpisode) {
    MediaItem episode;
    episode.id = QStringLiteral("ep-7");
    episode.kind = MediaKind::episode;
    episode.title = QStringLiteral("Pilot");
    episode.seriesName = QStringLiteral("Show");
    episode.seasonNumber = 1;
    episode.episodeNumber = 2;
    episode.images.posterUrl = QStringLiteral("http://127.0.0.1:9/poster");
    episode.images.thumbUrl = QStringLiteral("http://127.0.0.1:9/thumb");
    PlaybackHandle handle;
    handle.url = QStringLiteral("http://127.0.0.1:9/Videos/ep-7/stream");
    const PlayerMediaItem item = serverPlayerItemOf(QStringLiteral("s"), episode, handle);
    // Season and episode are padded to two digits, so 1 and 2 become S01E02.
    EXPECT_EQ(item.title(), QStringLiteral("Show · S01E02 · Pilot"));
    // Without a path of its own the item is addressed by "/" and its id; the second item below has
    // a path and keeps it.
    EXPECT_EQ(item.path(), QStringLiteral("/ep-7"));
    // Both images are set, and the thumbnail wins over the poster.
    EXPECT_EQ(item.thumbnailUrl(), QStringLiteral("http://127.0.0.1:9/thumb"));
    EXPECT_EQ(item.url(), handle.url);
    EXPECT_EQ(item.metadata()->at("embyType"), "episode");

    // The series name and episode number stay set, so the bare title below shows that a missing
    // season number alone drops the prefix.
    episode.seasonNumber.reset();
    episode.path = QStringLiteral("/shows/pilot.mkv");
    const PlayerMediaItem bare = serverPlayerItemOf(QStringLiteral("s"), episode, handle);
    EXPECT_EQ(bare.title(), QStringLiteral("Pilot"));
    EXPECT_EQ(bare.path(), QStringLiteral("/shows/pilot.mkv"));
}

// Checks the column count for three widths and the cell measures for one of them.
TEST(MediaGridLayoutTest, ColumnsFollowTheWidth) {
    EXPECT_EQ(mediaGridLayout(800).value("columns"), 5);
    EXPECT_EQ(mediaGridLayout(300).value("columns"), 3);
    EXPECT_EQ(mediaGridLayout(2000).value("columns"), 8);
    const QVariantMap layout = mediaGridLayout(800);
    const double cell = layout.value("cellWidth").toDouble();
    // At 800 the cells share 768 less 48, which is 720, and five columns get 144 each.
    EXPECT_DOUBLE_EQ(cell, (768.0 - 48.0) / 5.0);
    // The cell height is 1.5 times the width plus 60: 216 + 60 = 276 for a width of 144, a ratio
    // of about 0.52.
    EXPECT_DOUBLE_EQ(layout.value("ratio").toDouble(), cell / (1.5 * cell + 60.0));
}

} // namespace
} // namespace kestro::test

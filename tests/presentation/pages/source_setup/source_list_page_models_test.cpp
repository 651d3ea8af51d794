/*
 * Runs the favourites, search and collection page models without a window, against a fake media
 * server reached through the Jellyfin adapter. The fixture registers that adapter under one source
 * id, and page() builds a model bound to the container and that id; nothing is asked until the
 * test loads or searches. Results are checked on two sides: the model's state, and the server's
 * journal of requests, which is cleared between steps so that it holds only the step at hand.
 * Faults are set before the call they should hit.
 */
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "domain/sources/jellyfin/jellyfin_adapter.h"
#include "domain/sources/source_providers.h"
#include "presentation/pages/media_server/source_collection_page_model.h"
#include "presentation/pages/media_server/source_favorites_page_model.h"
#include "presentation/pages/media_server/source_search_page_model.h"
#include "presentation/providers/app_providers.h"
#include "router/app_route.h"
#include "router/app_router.h"
#include "router/snack_bar_queue.h"
#include "support/fake_media_server.h"
#include "support/media_server_sources.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/unscripted_sources.h"

namespace kestro::test {
namespace {

using Json = nlohmann::ordered_json;

// `count` favourite movies "fav-<n>" of Ana, named so that they sort in number order.
std::vector<Json> favoriteMovies(int count) {
    // The number is padded to three digits because names sort as text: "Fav 002" comes before "Fav
    // 010", while unpadded "Fav 10" would come before "Fav 2".
    std::vector<Json> items;
    for (int n = 0; n < count; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "Fav %03d", n);
        items.push_back({{"Name", name},
                         {"SortName", name},
                         {"Id", "fav-" + std::to_string(n)},
                         {"IsFolder", false},
                         {"Type", "Movie"},
                         {"ParentId", "lib-movies"},
                         {"DateCreated", "2024-01-01T00:00:00.0000000Z"},
                         {"LocationType", "FileSystem"},
                         {"UserData", {{"IsFavorite", true}, {"Played", false}, {"PlaybackPositionTicks", 0}}}});
    }
    return items;
}

class SourceListPageModelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocaleSettings::instance().setLocale(AppLocale::en);
        // The key has to match the sourceId that page() sets, as this is how a model's source
        // finds its adapter.
        manager->adapters["src-1"] =
            std::make_shared<JellyfinAdapter>(mediaServerSource(server), SavedLoginObserver{});
        container.provide(sourceManagerProvider, std::static_pointer_cast<SourceManager>(manager));
        router().go(QStringLiteral("/"));
    }

    AppRouter& router() { return container.read(routerProvider); }

    template <typename Model> std::unique_ptr<Model> page() {
        // The model gets a plain pointer to the fixture's container, so it must not outlive the
        // test; the tests keep it in a local variable.
        auto model = std::make_unique<Model>();
        model->setContainer(&container);
        model->setProperty("sourceId", QStringLiteral("src-1"));
        return model;
    }

    // The same route also serves lists such as favourites, so searches are told apart by their
    // SearchTerm. The requests are returned as copies and stay valid when the journal is cleared.
    std::vector<MediaServerRequest> searches() const {
        std::vector<MediaServerRequest> found;
        for (const MediaServerRequest& request :
             server.journalOf(server.userRoute("Ana", "/Items")))
            if (request.queryValue("SearchTerm"))
                found.push_back(request);
        return found;
    }

    // Declared first and therefore destroyed last, so the server is still there while the
    // container and the manager with its adapter are torn down.
    FakeMediaServer server{MediaServerKind::Jellyfin};
    std::shared_ptr<AdapterMapSourceManager> manager = std::make_shared<AdapterMapSourceManager>();
    ProviderContainer container;
};

TEST_F(SourceListPageModelsTest, ARefusedRemovalPutsTheFavoriteBackAndAnAcceptedOneLoadsOn) {
    // Together with the two favourites the fake server already has, this makes 64, more than the
    // 60 that the first page brings.
    server.addItems(favoriteMovies(62));
    auto model = page<SourceFavoritesPageModel>();
    model->setCanScroll(true);
    runTask(model->load());
    ASSERT_TRUE(processEventsUntil([&] { return !model->isLoading(); }));
    ASSERT_EQ(model->items().size(), 60u);
    ASSERT_TRUE(model->hasMore());
    EXPECT_EQ(model->quickActions(0).back().toMap().value("value"), QStringLiteral("removeFavorite"));

    // A copy, since the removals below change the model's list.
    const MediaItem third = model->items()[2];
    // The fault strikes once: the first removal is refused, and the same call made again goes
    // through.
    server.fault("*", QString::fromStdString(server.userRoute("Ana", "/FavoriteItems/.*")),
                 {.status = 500, .times = 1});
    runTask(model->removeFavorite(third));
    ASSERT_EQ(model->items().size(), 60u);
    // Put back means put back in its old place, at index 2, not at the end of the list.
    EXPECT_EQ(model->items()[2].id, third.id);
    EXPECT_EQ(router().snackBars().current().text, QStringLiteral("Couldn't update favorite"));

    server.clearJournal();
    runTask(model->removeFavorite(third));
    // The accepted removal itself starts loading the next page; the test does not ask for it.
    ASSERT_TRUE(processEventsUntil([&] { return !model->isLoadingMore(); }));
    // The server holds 63 now: the next page starts at the 59 held, so nothing is skipped.
    const std::vector<MediaServerRequest> pages =
        server.journalOf(server.userRoute("Ana", "/Items"));
    ASSERT_FALSE(pages.empty());
    // After the removal, what used to be item 60 on the server is item 59. Asking from 60 would
    // miss it. From 59 the remaining 4 arrive, and 59 + 4 = 63.
    EXPECT_EQ(pages.back().queryValue("StartIndex"), "59");
    EXPECT_EQ(model->items().size(), 63u);
    EXPECT_FALSE(model->hasMore());
}

TEST_F(SourceListPageModelsTest, SearchWaitsForTheLastKeyAndShowsOnlyTheCurrentQuery) {
    ScriptedClock clock;
    ScriptedTimers timers{clock};
    auto model = page<SourceSearchPageModel>();
    // The model's timers follow the scripted clock, so the debounce is stepped exactly and without
    // real waiting. They are handed over before the first key.
    model->setTimers(timers.starter());
    runTask(model->initAdapter());

    model->onSearchChanged(QStringLiteral("C"));
    model->onSearchChanged(QStringLiteral("C+"));
    model->onSearchChanged(QStringLiteral("C++ & Co"));
    // No scripted time passes between the three changes, so a single delay of 300 ms runs from the
    // last one: nothing is sent at 299, and one request at 300.
    timers.advance(std::chrono::milliseconds(299));
    EXPECT_TRUE(searches().empty());
    timers.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(processEventsUntil([&] { return !model->isLoading() && !searches().empty(); }));
    ASSERT_EQ(searches().size(), 1u);
    // Plus signs, blanks and the ampersand have a meaning of their own in a URL query, so this
    // text arrives whole only if it was encoded.
    EXPECT_EQ(searches().front().queryValue("SearchTerm"), "C++ & Co");
    EXPECT_EQ(model->currentQuery(), QStringLiteral("C++ & Co"));

    // A submit within the debounce asks at once, and the timer asks again.
    server.clearJournal();
    model->onSearchChanged(QStringLiteral("Night"));
    model->submit(QStringLiteral("Night"));
    timers.advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(processEventsUntil([&] { return searches().size() == 2 && !model->isLoading(); }));
    EXPECT_EQ(idsOf(model->results()), (std::vector<QString>{QStringLiteral("movie-1")}));

    // An older answer that lands after a newer query started is dropped.
    server.clearJournal();
    server.fault("GET", QString::fromStdString(server.userRoute("Ana", "/Items")),
                 {.hold = true, .times = 1});
    model->submit(QStringLiteral("Harbour"));
    // The first request must have reached the server before the second is submitted, because the
    // hold applies to one request only and has to catch "Harbour".
    ASSERT_TRUE(processEventsUntil([&] { return searches().size() == 1; }));
    model->submit(QStringLiteral("Quiet"));
    ASSERT_TRUE(processEventsUntil([&] { return searches().size() == 2 && !model->isLoading(); }));
    server.releaseHeld();
    // A dropped answer changes nothing that could be waited for, so the late reply is given 100 ms
    // to arrive before the state is checked.
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(model->currentQuery(), QStringLiteral("Quiet"));
    EXPECT_EQ(idsOf(model->results()), (std::vector<QString>{QStringLiteral("series-2")}));

    // Emptying the field shows the initial state at once and asks nothing.
    server.clearJournal();
    model->onSearchChanged(QString());
    // Runs past the debounce to show that no timer is left that would still send a search.
    timers.advance(std::chrono::milliseconds(300));
    EXPECT_TRUE(model->currentQuery().isEmpty());
    EXPECT_TRUE(model->results().empty());
    EXPECT_TRUE(searches().empty());
}

TEST_F(SourceListPageModelsTest, SearchFailuresAndTheSignInState) {
    auto model = page<SourceSearchPageModel>();
    runTask(model->initAdapter());
    server.fault("GET", QString::fromStdString(server.userRoute("Ana", "/Items")),
                 {.status = 500, .times = 1});
    runTask(model->performSearch(QStringLiteral("Night")));
    EXPECT_EQ(model->errorText(), QStringLiteral("The server answered with an error (HTTP 500)."));
    // A server error must not be mistaken for a login problem, which has a state of its own,
    // checked below.
    EXPECT_FALSE(model->hasCredentialFailure());

    server.revokeAll();
    runTask(model->performSearch(QStringLiteral("Night")));
    EXPECT_TRUE(model->hasCredentialFailure());
    EXPECT_EQ(model->credentialStatus(), QStringLiteral("rejectedByServer"));
}

TEST_F(SourceListPageModelsTest, ACollectionLooksItsNameUpOnlyWithoutATitle) {
    auto untitled = page<SourceCollectionPageModel>();
    untitled->setProperty("collectionId", QStringLiteral("boxset-1"));
    runTask(untitled->load());
    EXPECT_EQ(untitled->title(), QStringLiteral("Night Collection"));
    EXPECT_EQ(idsOf(untitled->items()), (std::vector<QString>{QStringLiteral("movie-1"), QStringLiteral("movie-3")}));
    const std::string details = server.userRoute("Ana", "/Items/boxset-1");
    // One request for the collection's details supplies the missing title; the model given a title
    // below makes none.
    EXPECT_EQ(server.journalOf(details).size(), 1u);

    server.clearJournal();
    auto titled = page<SourceCollectionPageModel>();
    titled->setProperty("collectionId", QStringLiteral("boxset-1"));
    titled->setTitle(QStringLiteral("From the route"));
    runTask(titled->load());
    EXPECT_EQ(titled->title(), QStringLiteral("From the route"));
    EXPECT_TRUE(server.journalOf(details).empty());

    // A reload that fails keeps the grid and shows no error.
    server.fault("GET", QString::fromStdString(server.userRoute("Ana", "/Items")), {.status = 500});
    // The fault has no count, so it stays in force until it is cleared. The two items checked next
    // come from the earlier load.
    runTask(titled->load());
    EXPECT_EQ(titled->items().size(), 2u);
    EXPECT_FALSE(titled->errorText().isEmpty()); // kept, but the grid hides it

    // Every member opens its detail page.
    titled->openItem(1);
    EXPECT_EQ(router().currentRoute()->location(), QStringLiteral("/source/src-1/detail/movie-3"));

    // A login the server no longer takes shows the sign-in view.
    server.clearFaults();
    // With the faults cleared first, the failure below comes from the revoked login and not from
    // the HTTP 500. A new model is used because the previous one already holds items.
    server.revokeAll();
    auto locked = page<SourceCollectionPageModel>();
    locked->setProperty("collectionId", QStringLiteral("boxset-1"));
    runTask(locked->load());
    EXPECT_TRUE(locked->hasCredentialFailure());
}

} // namespace
} // namespace kestro::test

/*
 * Checks the model of a media source's start page, which shows recently added titles, a
 * continue-watching row and one row per library. Most tests run load() against a fake server. It
 * reads the libraries, then recently added and continue watching together, then the library rows.
 * Afterwards the series in the continue row are resolved to entries that may replace, move on or
 * drop their cards. Those entries arrive after load() has returned, so tests poll for them. The
 * last group calls the ordering, hero and library rules directly on made-up values.
 */
#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>

#include "core/localization/locale_settings.h"
#include "data/models/local_config.h"
#include "domain/playback/player_media_item.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "domain/sources/emby/emby_adapter.h"
#include "domain/sources/jellyfin/jellyfin_adapter.h"
#include "domain/sources/local/local_adapter.h"
#include "domain/sources/source_providers.h"
#include "presentation/pages/media_server/source_browser_page_model.h"
#include "presentation/providers/app_providers.h"
#include "router/app_route.h"
#include "router/app_router.h"
#include "router/snack_bar_queue.h"
#include "support/fake_media_server.h"
#include "support/media_server_items.h"
#include "support/media_server_sources.h"
#include "support/run_task.h"
#include "support/unscripted_sources.h"
#include "toolkit/async/shared_future.h"

namespace kestro::test {
namespace {

using Json = nlohmann::ordered_json;

// Keeps the manager and the container, but no server: the tests need different server kinds and
// users, so each one makes its own and registers it with addSource().
class SourceBrowserPageModelTest : public ::testing::Test {
protected:
    // Texts are compared in English, and "/" is the route that pops return to.
    void SetUp() override {
        LocaleSettings::instance().setLocale(AppLocale::en);
        container.provide(sourceManagerProvider, std::static_pointer_cast<SourceManager>(manager));
        router().go(QStringLiteral("/"));
    }

    AppRouter& router() { return container.read(routerProvider); }

    // The source "src-1" on `server` as `user`, with the saved-login watch a real manager gives.
    void addSource(FakeMediaServer& server, const std::string& user = "Ana") {
        // Signs the user in and writes the new token and user id into the source. A second call
        // replaces the adapter with one that has a fresh login, which a test needs after the
        // server has revoked the old one.
        MediaSource source = mediaServerSource(server);
        source.name = QStringLiteral("Living Room");
        source.config["accessToken"] = server.signIn(user);
        source.config["userId"] = server.userId(user);
        std::shared_ptr<SourceAdapter> adapter;
        if (server.kind() == MediaServerKind::Emby)
            adapter = std::make_shared<EmbyAdapter>(source, SavedLoginObserver{});
        else
            adapter = std::make_shared<JellyfinAdapter>(source, SavedLoginObserver{});
        // Both maps are filled under the same id: the adapter answers the page's calls, while the
        // source supplies data such as the name in the title.
        manager->adapters["src-1"] = adapter;
        manager->sources.insert(QStringLiteral("src-1"), source);
    }

    // The model is returned without having loaded anything, so a test may still swap the adapter
    // or add faults.
    std::unique_ptr<SourceBrowserPageModel> page() {
        auto model = std::make_unique<SourceBrowserPageModel>();
        model->setContainer(&container);
        model->setProperty("sourceId", QStringLiteral("src-1"));
        return model;
    }

    // The series whose episodes were asked for, in order.
    static std::vector<std::string> entryRequests(const FakeMediaServer& server) {
        std::vector<std::string> series;
        // Requests with a SeasonId are left out, because here just the lookups for a whole series
        // count. The id is what remains between the prefix of 7 characters and the suffix of 9:
        // "/Shows/next/Episodes" has 20, so 4 are taken, "next".
        for (const MediaServerRequest& request : server.journal())
            if (request.route.starts_with("/Shows/") && request.route.ends_with("/Episodes") &&
                !request.queryValue("SeasonId"))
                series.push_back(request.route.substr(7, request.route.size() - 7 - 9));
        return series;
    }

    // Uses the item a card displays, which for a resolved series can be another episode than the
    // one in the server's list.
    static std::vector<QString> shownIds(const SourceBrowserPageModel& model) {
        std::vector<QString> ids;
        for (const ContinueRow& row : model.continueRowsForDisplay())
            ids.push_back(row.displayItem().id);
        return ids;
    }

    std::shared_ptr<SourceMapSourceManager> manager = std::make_shared<SourceMapSourceManager>();
    ProviderContainer container;
};

// Checks which libraries become rows, what a row keeps, and how the collections library is reached
// although it has no row.
TEST_F(SourceBrowserPageModelTest, RowsForTheShownLibrariesAndTheCollectionsLibrary) {
    FakeMediaServer server{MediaServerKind::Jellyfin};
    std::vector<Json> added;
    // The dates rise with n, so show-2 is the newest and has to come first in the row.
    for (int n = 0; n < 3; ++n)
        added.push_back(browserItem("show-" + std::to_string(n), "Series", "lib-shows",
                                    "2025-02-0" + std::to_string(n + 1) + "T00:00:00.0000000Z"));
    // These 14 episodes and the three shows make 17, the Limit that the row requests carry in the
    // two-wave test below. The episodes are not shown in the library's row.
    for (int n = 0; n < 14; ++n)
        added.push_back(browserItem("clip-" + std::to_string(n), "Episode", "season-1-1",
                                    "2025-01-01T00:00:00.0000000Z"));
    server.addItems(added);
    addSource(server);
    auto model = page();
    runTask(model->load());

    ASSERT_FALSE(model->isLoading());
    EXPECT_EQ(model->title(), QStringLiteral("Living Room"));
    std::vector<QString> titles;
    for (const LibrarySection& section : model->librarySections())
        titles.push_back(section.title);
    // Music is no row, box sets neither, and a library whose items the kind filter drops none.
    EXPECT_EQ(titles, (std::vector<QString>{QStringLiteral("Movies"), QStringLiteral("Shows"),
                                            QStringLiteral("Home Videos")}));
    const LibrarySection& shows = model->librarySections()[1];
    EXPECT_EQ(idsOf(shows.items), (std::vector<QString>{QStringLiteral("show-2"), QStringLiteral("show-1"),
                                                       QStringLiteral("show-0")}));
    // True although the row shows just three items, so it cannot be derived from the number shown.
    EXPECT_TRUE(shows.hasMore);
    EXPECT_FALSE(model->librarySections()[0].hasMore);
    EXPECT_EQ(model->recentlyAdded().size(), 6u);

    // The box-set library is kept apart from the rows and has its own way to open.
    ASSERT_TRUE(model->hasCollections());
    model->openCollections();
    EXPECT_EQ(router().currentRoute()->location(), QStringLiteral("/source/src-1/library/lib-boxsets"));
    EXPECT_EQ(router().currentRoute()->arguments().value("title"), QStringLiteral("Collections"));
    router().pop();
    // The index counts the sections shown, not the server's libraries; 1 is Shows.
    model->openLibrary(1);
    EXPECT_EQ(router().currentRoute()->location(), QStringLiteral("/source/src-1/library/lib-shows"));
    router().pop();
}

// The real adapter, whose hero, continue and row calls each wait at a gate the test opens,
// and which notes what was asked while closed.
class GatedBrowserAdapter : public EmbyAdapter {
public:
    using EmbyAdapter::EmbyAdapter;

    // One method serves two purposes: without a library id it fetches the hero's titles, with one
    // it fetches that library's row. The id therefore picks the gate.
    QCoro::Task<std::vector<MediaItem>> getRecentlyAdded(int limit,
                                                         std::optional<QString> libraryId) override {
        // Noted before the wait, so a test can see a call that is still stuck at its gate.
        asked.push_back(libraryId ? *libraryId : QStringLiteral("hero"));
        const SharedFuture<void> open = libraryId ? rows.future() : firstWave.future();
        co_await open;
        // The real fetch starts after the gate has opened. The arguments are taken by value and so
        // are still there when the coroutine goes on.
        QCoro::Task<std::vector<MediaItem>> fetching = EmbyAdapter::getRecentlyAdded(limit, libraryId);
        std::vector<MediaItem> items = co_await std::move(fetching);
        co_return items;
    }
    // Shares its gate with the hero call, as the two belong to the same wave.
    QCoro::Task<std::vector<MediaItem>> getContinueWatching(int limit) override {
        asked.push_back(QStringLiteral("continue"));
        const SharedFuture<void> open = firstWave.future();
        co_await open;
        QCoro::Task<std::vector<MediaItem>> fetching = EmbyAdapter::getContinueWatching(limit);
        std::vector<MediaItem> items = co_await std::move(fetching);
        co_return items;
    }

    // The calls in the order they came: "hero", "continue" or a library id.
    std::vector<QString> asked;
    // One promise per wave. Completing it releases all calls waiting for it together, and later
    // calls pass straight through.
    SharedFuture<void>::Promise firstWave;
    SharedFuture<void>::Promise rows;
};

// Proves the order of the calls by holding each wave back and looking at what has been asked by
// then.
TEST_F(SourceBrowserPageModelTest, AsksInTwoWavesAfterTheLibraryList) {
    FakeMediaServer server{MediaServerKind::Emby};
    addSource(server);
    auto adapter = std::make_shared<GatedBrowserAdapter>(manager->sources.value("src-1"),
                                                         SavedLoginObserver{});
    // Takes the place of the adapter addSource() registered, with the same signed-in source.
    manager->adapters["src-1"] = adapter;
    auto model = page();
    // Started without waiting for it; a load run to its end would never return while the gates are
    // closed.
    model->start();
    // Recently added and continue watching go out together; no row before both answered.
    ASSERT_TRUE(processEventsUntil([&] { return adapter->asked.size() == 2; }));
    // Leaves 50 ms for a row request that comes too early to show itself.
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(adapter->asked, (std::vector<QString>{QStringLiteral("hero"), QStringLiteral("continue")}));
    // Then every kept library's row at once: movies, shows, home videos and mixed.
    adapter->firstWave.complete();
    // Two calls of the first wave plus four libraries make six.
    ASSERT_TRUE(processEventsUntil([&] { return adapter->asked.size() == 6; }));
    EXPECT_EQ(std::vector<QString>(adapter->asked.begin() + 2, adapter->asked.end()),
              (std::vector<QString>{QStringLiteral("lib-movies"), QStringLiteral("lib-shows"),
                                    QStringLiteral("lib-home"), QStringLiteral("lib-mixed")}));
    // The page counts as loading until the rows have answered too.
    EXPECT_TRUE(model->isLoading());
    adapter->rows.complete();
    ASSERT_TRUE(processEventsUntil([&] { return !model->isLoading(); }));
    for (const MediaServerRequest& request :
         server.journalOf(server.userRoute("Ana", "/Items/Latest"))) {
        if (request.queryValue("ParentId")) {
            EXPECT_EQ(request.queryValue("Limit"), "17");
        }
    }
    // Four libraries were asked and two sections remain: a library that yields nothing to show
    // gets no section.
    EXPECT_EQ(model->librarySections().size(), 2u);
}

// With movies alone in the continue row there is no series to resolve, so the order must not
// change and no episode list may be requested.
TEST_F(SourceBrowserPageModelTest, MoviesOnlyKeepTheServersOrderWithoutAnyEntry) {
    FakeMediaServer server{MediaServerKind::Emby};
    // The older one is added first, so the expected order can come from the play dates but not
    // from the order of adding.
    server.addItems({browserItem("m-old", "Movie", "lib-movies", "2024-01-01T00:00:00.0000000Z",
                                 {{"UserData", browserUserData(600, false, "2026-12-01T10:00:00.0000000Z")},
                                  {"RunTimeTicks", 6000LL * 10'000'000LL}}),
                     browserItem("m-new", "Movie", "lib-movies", "2024-01-01T00:00:00.0000000Z",
                                 {{"UserData", browserUserData(900, false, "2026-12-09T10:00:00.0000000Z")},
                                  {"RunTimeTicks", 6000LL * 10'000'000LL}})});
    addSource(server, "Ben");
    auto model = page();
    runTask(model->load());
    ASSERT_TRUE(processEventsUntil([&] { return !model->isLoading(); }));
    EXPECT_EQ(shownIds(*model), (std::vector<QString>{QStringLiteral("m-new"), QStringLiteral("m-old")}));
    // Resolved once more by hand, to show that a finished resolution leaves the rows alone.
    runTask(model->resolveContinueRows());
    EXPECT_EQ(shownIds(*model), (std::vector<QString>{QStringLiteral("m-new"), QStringLiteral("m-old")}));
    EXPECT_TRUE(entryRequests(server).empty());
    // A movie's card shows its progress, and no badge.
    const QVariantMap card = model->continueCards().front().toMap();
    // m-new stands at 900 s of 6000 s, and 900 / 6000 = 0.15. The runtime is given in ticks of 100
    // ns, ten million to the second.
    EXPECT_DOUBLE_EQ(card.value("progress").toDouble(), 0.15);
    EXPECT_TRUE(card.value("badge").toString().isEmpty());
}

// "next": episode 2 watched, episode 1 left at 95 % in the resume list; the entry moves on to
// episode 3.
std::vector<Json> nextUpSeries() {
    // Episode 2 was played a day after episode 1, and the entry follows it on to episode 3. An
    // empty Json leaves an episode without any user data. The position 570 is 95 % of 600.
    return browserSeries("next", 3, [](int n) {
        return n == 1   ? browserUserData(570, false, "2026-12-10T10:00:00.0000000Z", 95)
               : n == 2 ? browserUserData(0, true, "2026-12-11T10:00:00.0000000Z")
                        : Json();
    });
}

// Three series with different endings go through the resolution: one card moves on to another
// episode and two disappear.
TEST_F(SourceBrowserPageModelTest, EntriesReplaceNextUpEpisodesAndDropStartedOrCompleteOnes) {
    FakeMediaServer server{MediaServerKind::Emby};
    server.addItems(nextUpSeries());
    // "fresh": nothing watched; its first episode sits at 95 %, so the series starts afresh
    // and the row drops its own episode.
    server.addItems(browserSeries("fresh", 2, [](int n) {
        return n == 1 ? browserUserData(570, false, "2026-12-09T10:00:00.0000000Z", 95) : Json();
    }));
    // "done": watched to its last episode, so it is complete; its first episode, left half
    // watched earlier, is one of its own and goes too, in progress or not.
    server.addItems(browserSeries("done", 3, [](int n) {
        return n == 1   ? browserUserData(300, false, "2026-12-05T10:00:00.0000000Z", 50)
               : n == 2 ? browserUserData(0, true, "2026-12-06T10:00:00.0000000Z")
                        : browserUserData(0, true, "2026-12-07T10:00:00.0000000Z");
    }));
    addSource(server, "Ben");
    auto model = page();
    runTask(model->load());
    // Right after load() the row still shows the server's list as it came, one episode of each
    // series.
    ASSERT_EQ(model->continueRowsForDisplay().size(), 3u);
    ASSERT_TRUE(processEventsUntil([&] { return model->continueRowsForDisplay().size() == 1; }));
    const ContinueRow row = model->continueRowsForDisplay().front();
    // The row keeps the server's item next to the entry; the card shows the entry's episode, so
    // the two ids differ.
    EXPECT_EQ(row.item.id, QStringLiteral("next-e1"));
    ASSERT_TRUE(row.entry);
    EXPECT_EQ(row.entry->mode, SeriesEntryMode::nextUp);
    EXPECT_EQ(row.displayItem().id, QStringLiteral("next-e3"));
    const QVariantMap card = model->continueCards().front().toMap();
    EXPECT_EQ(card.value("badge"), QStringLiteral("NEXT UP"));
    // Episode 1 stands at 95 %, but the card is for the unwatched episode 3 and must not take over
    // that progress.
    EXPECT_EQ(card.value("progress").toDouble(), 0.0);
    const std::vector<std::string> asked = entryRequests(server);
    // Compared as a set, since the order in which the series are asked does not matter here.
    EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()),
              (std::set<std::string>{"next", "fresh", "done"}));
}

// The real adapter, asked for a continue list longer than the row's twelve series.
class LongContinueListAdapter : public EmbyAdapter {
public:
    using EmbyAdapter::EmbyAdapter;
    // Ignores the limit the page asks for and fetches 14, two more than the row resolves.
    QCoro::Task<std::vector<MediaItem>> getContinueWatching(int) override {
        QCoro::Task<std::vector<MediaItem>> fetching = EmbyAdapter::getContinueWatching(14);
        std::vector<MediaItem> items = co_await std::move(fetching);
        co_return items;
    }
};

// Checks the limit of twelve resolved series, and that a refresh for a series beyond it adds that
// one series and no other.
TEST_F(SourceBrowserPageModelTest, TwelveSeriesResolveAndARefreshResolvesTheFourteenthBeside) {
    FakeMediaServer server{MediaServerKind::Emby};
    // Padded to two digits, so that sorting the ids as text also puts them in numeric order.
    const auto seriesId = [](int n) { return (n < 10 ? "s0" : "s") + std::to_string(n); };
    // s01 was watched last, s14 first: the server's list runs s01 to s14.
    for (int n = 1; n <= 14; ++n) {
        // s01 gets 22:00 and s14 09:00. Just the last needs the leading zero.
        const int hour = 23 - n;
        const std::string when = "2026-12-10T" + std::string(hour < 10 ? "0" : "") +
                                 std::to_string(hour) + ":00:00.0000000Z";
        server.addItems(browserSeries(seriesId(n), 2, [&](int e) {
            return e == 1 ? browserUserData(300, false, when, 50) : Json();
        }));
    }
    addSource(server, "Ben");
    manager->adapters["src-1"] = std::make_shared<LongContinueListAdapter>(
        manager->sources.value("src-1"), SavedLoginObserver{});
    auto model = page();
    runTask(model->load());
    // The limit applies to the resolution; all 14 cards are shown.
    ASSERT_EQ(model->continueRowsForDisplay().size(), 14u);
    // Finds a row by the server's item, the first episode, because the displayed one changes when
    // the series moves on. It returns a copy, which stays valid when the rows are rebuilt.
    const auto rowOf = [&](const std::string& series) -> std::optional<ContinueRow> {
        for (const ContinueRow& row : model->continueRowsForDisplay())
            if (row.item.id == QString::fromStdString(series + "-e1"))
                return row;
        return std::nullopt;
    };
    // Once s01 has its entry, s12 is checked without another wait: the entries of one resolution
    // appear together.
    ASSERT_TRUE(processEventsUntil([&] { return rowOf("s01") && rowOf("s01")->entry; }));
    std::vector<std::string> asked = entryRequests(server);
    std::vector<std::string> firstTwelve;
    for (int n = 1; n <= 12; ++n)
        firstTwelve.push_back(seriesId(n));
    // Sorted before comparing, as the test fixes which series are asked and not in what order.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, firstTwelve);
    ASSERT_TRUE(rowOf("s12") && rowOf("s14"));
    EXPECT_TRUE(rowOf("s12")->entry);
    // Beyond the limit a row has no entry and keeps showing the server's own episode.
    EXPECT_FALSE(rowOf("s13")->entry);
    EXPECT_FALSE(rowOf("s14")->entry);

    // Marking the 14th's episode watched refreshes its series, which resolves beside the
    // twelve (a mark clears the adapter's entries, so they are asked again) and moves its card
    // on to the next episode; the 13th is never asked.
    server.clearJournal();
    runTask(model->markContinueWatched(*rowOf("s14")));
    asked = entryRequests(server);
    std::sort(asked.begin(), asked.end());
    std::vector<std::string> twelveAndTheFourteenth = firstTwelve;
    twelveAndTheFourteenth.push_back("s14");
    EXPECT_EQ(asked, twelveAndTheFourteenth);
    ASSERT_EQ(model->continueRowsForDisplay().size(), 14u);
    const std::optional<ContinueRow> refreshed = rowOf("s14");
    ASSERT_TRUE(refreshed && refreshed->entry);
    EXPECT_EQ(refreshed->entry->mode, SeriesEntryMode::nextUp);
    EXPECT_EQ(refreshed->displayItem().id, QStringLiteral("s14-e2"));
    EXPECT_FALSE(rowOf("s13")->entry);
    EXPECT_TRUE(rowOf("s01")->entry);
}

// Cards must not change under the user's focus: results that arrive meanwhile are kept back and
// applied when the focus leaves the row.
TEST_F(SourceBrowserPageModelTest, AResolutionWaitsWhileTheRowHasFocus) {
    FakeMediaServer server{MediaServerKind::Emby};
    server.addItems(nextUpSeries());
    addSource(server, "Ben");
    // Holds the episode lists, so that load() can end and the focus can be set before any entry
    // arrives.
    server.fault("GET", QStringLiteral("/Shows/.*/Episodes"), {.hold = true});
    auto model = page();
    runTask(model->load());
    model->setContinueRowFocused(true);
    server.releaseHeld();
    // Pending means the answer has arrived but is not shown; the id below is still that of the old
    // card.
    ASSERT_TRUE(processEventsUntil([&] { return model->hasPendingContinueRows(); }));
    EXPECT_EQ(shownIds(*model), (std::vector<QString>{QStringLiteral("next-e1")}));
    // Losing the focus applies the kept rows at once, so the next check needs no wait.
    model->setContinueRowFocused(false);
    EXPECT_EQ(shownIds(*model), (std::vector<QString>{QStringLiteral("next-e3")}));
    EXPECT_FALSE(model->hasPendingContinueRows());
}

// When the focused card was the last one, its row vanishes and the focus needs a new home.
TEST_F(SourceBrowserPageModelTest, MarkingTheFocusedLastMovieWatchedHandsTheFocusToTheHero) {
    FakeMediaServer server{MediaServerKind::Emby};
    server.addItems({browserItem("m-only", "Movie", "lib-movies", "2024-01-01T00:00:00.0000000Z",
                                 {{"UserData", browserUserData(600, false, "2026-12-01T10:00:00.0000000Z")}})});
    addSource(server, "Ben");
    auto model = page();
    runTask(model->load());
    ASSERT_EQ(model->continueRowsForDisplay().size(), 1u);
    // A precondition: the hero can take the focus because it has titles to show.
    ASSERT_FALSE(model->recentlyAdded().empty());
    // Connected before the mark, or the signal would be missed.
    QSignalSpy handOff(model.get(), &SourceBrowserPageModel::continueFocusHandOff);
    model->setContinueRowFocused(true);
    runTask(model->markContinueWatched(model->continueRowsForDisplay().front()));
    EXPECT_TRUE(model->continueRowsForDisplay().empty());
    ASSERT_EQ(handOff.size(), 1);
    // The signal's argument is true here, where the hero has titles.
    EXPECT_TRUE(handOff.front().front().toBool());
    // The mark has also reached the server's data for this user and did not just remove the card.
    EXPECT_TRUE(server.userData(server.userId("Ben"), "m-only").value("Played", false));
}

// Episode 1 is the one in progress, so there is nothing before it to mark.
TEST_F(SourceBrowserPageModelTest, MarkPreviousWithNothingEarlierSaysSoWithoutAQuestion) {
    FakeMediaServer server{MediaServerKind::Emby};
    server.addItems(browserSeries("first", 2, [](int n) {
        return n == 1 ? browserUserData(120, false, "2026-12-10T10:00:00.0000000Z", 20) : Json();
    }));
    addSource(server, "Ben");
    auto model = page();
    runTask(model->load());
    // Waits for the entry, because the row passed on below is a copy and would otherwise lack it.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto rows = model->continueRowsForDisplay();
        return !rows.empty() && rows.front().entry.has_value();
    }));
    const ContinueRow row = model->continueRowsForDisplay().front();
    EXPECT_EQ(row.entry->mode, SeriesEntryMode::resume);
    AppRoute* before = router().currentRoute();
    runTask(model->markContinuePreviousWatched(row));
    // The same route object as before means that no question was opened on top of the page.
    EXPECT_EQ(router().currentRoute(), before);
    ASSERT_TRUE(router().snackBars().isShowing());
    EXPECT_EQ(router().snackBars().current().text, QStringLiteral("Nothing earlier to mark"));
}

// Starting an episode loads its whole season as the queue and places the queue at that episode.
// Coming back from the player reloads the page.
TEST_F(SourceBrowserPageModelTest, AnEpisodePlaysWithItsSeasonAsTheQueueAndTheReturnReloads) {
    FakeMediaServer server{MediaServerKind::Emby};
    server.addItems(browserSeries("next", 3, [](int n) {
        return n == 2 ? browserUserData(120, false, "2026-12-10T10:00:00.0000000Z", 20)
               : n == 1 ? browserUserData(0, true, "2026-12-09T10:00:00.0000000Z")
                        : Json();
    }));
    addSource(server, "Ben");
    auto model = page();
    runTask(model->load());
    model->playContinue(0);
    ASSERT_TRUE(processEventsUntil([&] { return router().currentRoute()->location() == QStringLiteral("/player"); }));
    const auto* played = static_cast<const PlayerMediaItem*>(router().currentRoute()->extra().constData());
    EXPECT_EQ(played->path(), QStringLiteral("/next-e2"));
    EXPECT_EQ(played->title(), QStringLiteral("next · S01E02 · next-e2"));
    // A reference into the provider's state, read here before the player is left.
    const PlayQueueState& queue = container.read(playQueueProvider).state();
    ASSERT_EQ(queue.items.size(), 3u);
    // Counted from 0, so 1 is the second episode, the one in progress.
    EXPECT_EQ(queue.currentIndex, 1);
    EXPECT_TRUE(queue.items[0].isWatched()); // skipped ahead: the watched first episode
    EXPECT_EQ(queue.items[2].url(), QStringLiteral("/next-e3"));

    // Cleared after the start of playback, so that the entry request found below can come only
    // from the return.
    server.clearJournal();
    router().pop();
    // Both conditions are needed: the model is not loading before the reload begins either, so the
    // flag alone could end the wait too early.
    ASSERT_TRUE(processEventsUntil([&] { return !entryRequests(server).empty() && !model->isLoading(); }));
    // The reload after the player bypasses the cached entry.
    EXPECT_EQ(entryRequests(server), (std::vector<std::string>{"next"}));
}

// Reloads one model while its source changes from a local folder to a refused login and then to a
// failing server. No state may carry over from one load to the next.
TEST_F(SourceBrowserPageModelTest, UnsupportedSourcesAndCredentialFailures) {
    LocalConfig folder;
    folder.rootPath = QStringLiteral("/tmp");
    MediaSource local = MediaSource::local(folder, "L");
    // Takes the id that page() uses, so the local adapter answers for this model.
    local.id = QStringLiteral("src-1");
    manager->sources.insert(local.id, local);
    manager->adapters["src-1"] =
        std::make_shared<LocalAdapter>(local, [](QString) -> QCoro::Task<> { co_return; });
    auto model = page();
    runTask(model->load());
    EXPECT_TRUE(model->isUnsupported());

    // A saved login the server no longer takes: the sign-in state, no error text.
    FakeMediaServer server{MediaServerKind::Jellyfin};
    addSource(server);
    // Revoked after addSource() has signed in, so the token in the source is the one refused.
    server.revokeAll();
    runTask(model->load());
    EXPECT_FALSE(model->isUnsupported());
    EXPECT_TRUE(model->hasCredentialFailure());
    EXPECT_EQ(model->credentialStatus(), QStringLiteral("rejectedByServer"));
    EXPECT_TRUE(model->errorText().isEmpty());

    // Any other failure shows its text in plain words.
    server.fault("GET", QString::fromStdString(server.userRoute("Ana", "/Views")), {.status = 500});
    // Signs in again with a new token. With the revoked one the load would end in the sign-in
    // state and the HTTP error would not be seen.
    addSource(server);
    runTask(model->load());
    EXPECT_FALSE(model->hasCredentialFailure());
    EXPECT_EQ(model->errorText(), QStringLiteral("The server answered with an error (HTTP 500)."));
}

// The keys are the distinct series of the list in its order, cut at twelve. A priority series
// beyond the cut is added as a thirteenth.
TEST(SourceBrowserRulesTest, SeriesKeysStopAtTwelveAndTakeThePriorityBeside) {
    std::vector<MediaItem> items;
    for (int n = 0; n < 14; ++n) {
        MediaItem episode;
        episode.id = QStringLiteral("e%1").arg(n);
        episode.kind = MediaKind::episode;
        episode.seriesId = QStringLiteral("s%1").arg(n);
        items.push_back(episode);
        if (n == 3)
            items.push_back(episode); // the same series again counts once
    }
    MediaItem movie;
    movie.id = QStringLiteral("m");
    movie.kind = MediaKind::movie;
    // Placed first to show that an item without a series takes up none of the twelve places.
    items.insert(items.begin(), movie);
    const std::vector<QString> keys = continueSeriesKeys(items, std::nullopt);
    ASSERT_EQ(keys.size(), 12u);
    EXPECT_EQ(keys.front(), QStringLiteral("s0"));
    // s0 to s11 are twelve keys; if the doubled s3 counted twice, the last would be s10.
    EXPECT_EQ(keys.back(), QStringLiteral("s11"));
    const std::vector<QString> withPriority = continueSeriesKeys(items, QStringLiteral("s13"));
    ASSERT_EQ(withPriority.size(), 13u);
    EXPECT_EQ(withPriority.back(), QStringLiteral("s13"));
    // s2 is already among the twelve, so the priority adds nothing.
    EXPECT_EQ(continueSeriesKeys(items, QStringLiteral("s2")).size(), 12u);
}

// A finished series removes the episodes its entry lists. Another item of the same series that is
// in progress stays.
TEST(SourceBrowserRulesTest, ACompleteSeriesDropsItsOwnEpisodeAndKeepsAnItemInProgress) {
    MediaItem own;
    own.id = QStringLiteral("own");
    own.kind = MediaKind::episode;
    own.seriesId = QStringLiteral("s");
    // Copied from the first, so it has the same series id. It is missing from the entry's episode
    // list below, and that is what keeps it.
    MediaItem special = own;
    special.id = QStringLiteral("special");
    special.resumePosition = std::chrono::minutes(10);
    special.duration = std::chrono::minutes(40);
    SeriesEntry complete;
    complete.mode = SeriesEntryMode::complete;
    complete.episode = own;
    complete.episodes = std::vector<MediaItem>{own};
    const std::vector<ContinueRow> rows =
        buildContinueRows({own, special}, {{QStringLiteral("s"), complete}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().item.id, QStringLiteral("special"));
    // The kept row does not take the complete entry; it stands for itself and shows its own
    // progress, 10 of 40 minutes.
    EXPECT_FALSE(rows.front().entry);
    EXPECT_TRUE(continueRowShowsProgress(rows.front()));
}

// Covers the rules for ordering two rows: fresh before stale, timed before untimed, newer before
// older, and the server's order for ties.
TEST(SourceBrowserRulesTest, RowOrder) {
    const auto rowOf = [](int order, std::optional<qint64> time, bool stale = false) {
        ContinueRow row;
        row.item.id = QString::number(order);
        row.order = order;
        // A stale row has its time on the entry, a fresh one on the item. The time is read without
        // a check here, so a stale row must be given one.
        if (stale) {
            row.entry = SeriesEntry{};
            row.entry->isStale = true;
            row.entry->lastActivity = Timestamp::fromMicros(*time);
        } else if (time) {
            row.item.lastPlayedAt = Timestamp::fromMicros(*time);
        }
        return row;
    };
    // The rows are numbered by their place in the server's list, and the expected ids are those
    // numbers as text.
    struct Case {
        const char* name;
        std::vector<ContinueRow> rows;
        std::vector<QString> expected;
    };
    const std::vector<Case> cases = {
        {"equal times keep the server's order", {rowOf(0, 5), rowOf(1, 5)}, {"0", "1"}},
        {"newest first", {rowOf(0, 1), rowOf(1, 9)}, {"1", "0"}},
        {"no time after every timed row", {rowOf(0, std::nullopt), rowOf(1, 1)}, {"1", "0"}},
        {"stale after every fresh row", {rowOf(0, 99, true), rowOf(1, std::nullopt)}, {"1", "0"}},
    };
    for (const Case& c : cases) {
        std::vector<ContinueRow> rows = c.rows;
        // The comparison has to be a strict ordering, as the standard sort demands: for two rows
        // that rank the same it must return false both ways.
        std::stable_sort(rows.begin(), rows.end(), continueRowBefore);
        std::vector<QString> ids;
        for (const ContinueRow& row : rows)
            ids.push_back(row.item.id);
        EXPECT_EQ(ids, c.expected) << c.name;
    }
}

// Goes through the small rules behind the hero banner and the choice of libraries, with values at
// their limits.
TEST(SourceBrowserRulesTest, HeroTextsKeysAndLibraries) {
    EXPECT_EQ(heroDurationText(5400), QStringLiteral("1h 30m"));
    EXPECT_EQ(heroDurationText(2700), QStringLiteral("45m"));
    // Minutes are cut off, not rounded: 3599 s is one second short of an hour and still reads 59m.
    EXPECT_EQ(heroDurationText(3599), QStringLiteral("59m"));
    EXPECT_EQ(heroDurationText(3600), QStringLiteral("1h 0m"));
    EXPECT_EQ(heroTypeLabel(MediaKind::series), QStringLiteral("SERIES"));
    EXPECT_EQ(heroTypeLabel(MediaKind::musicTrack), QStringLiteral("VIDEO"));

    // One title: left and right are not taken; select in the cooldown is taken and does nothing.
    EXPECT_EQ(heroKeyResult(Qt::Key_Left, true, 0, 1, false), HeroKeyResult{});
    EXPECT_EQ(heroKeyResult(Qt::Key_Right, true, 0, 1, false), HeroKeyResult{});
    EXPECT_EQ(heroKeyResult(Qt::Key_Return, true, 0, 1, true), (HeroKeyResult{true, HeroKeyEffect::none}));
    EXPECT_EQ(heroKeyResult(Qt::Key_Return, true, 0, 1, false), (HeroKeyResult{true, HeroKeyEffect::play}));
    // With three titles the same key is taken and moves on to the next one.
    EXPECT_EQ(heroKeyResult(Qt::Key_Right, true, 0, 3, false), (HeroKeyResult{true, HeroKeyEffect::next}));
    EXPECT_EQ(heroKeyResult(Qt::Key_Up, true, 1, 3, false), (HeroKeyResult{true, HeroKeyEffect::moveUp}));
    // The same key with the second argument false is not taken, so it stays free for others to
    // handle.
    EXPECT_EQ(heroKeyResult(Qt::Key_Up, false, 1, 3, false), HeroKeyResult{});
    EXPECT_EQ(heroKeyResult(Qt::Key_Down, true, 1, 3, false), HeroKeyResult{});

    // In these three cases the result is a share of the second number, the height: 885.6 of 1080,
    // 592 of 800 and 630 of 900.
    EXPECT_DOUBLE_EQ(heroBannerHeight(1920, 1080, true, false), 1080 * 0.82);
    EXPECT_DOUBLE_EQ(heroBannerHeight(1000, 800, false, true), 800 * 0.74);
    EXPECT_DOUBLE_EQ(heroBannerHeight(600, 900, false, false), 900 * 0.70);

    const auto library = [](const char* id, std::optional<QString> type) {
        MediaItem item;
        item.id = QLatin1String(id);
        item.collectionType = std::move(type);
        return item;
    };
    // Of two box-set libraries the first becomes the collections library and the second is not
    // kept as a row either. Music is dropped, and a library without a type, "d", is kept.
    const HomeLibraries home = homeLibrariesOf(
        {library("a", QStringLiteral("movies")), library("b", QStringLiteral("boxsets")),
         library("c", QStringLiteral("music")), library("d", std::nullopt),
         library("e", QStringLiteral("boxsets")), library("f", QStringLiteral("homevideos"))});
    EXPECT_EQ(idsOf(home.kept), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("d"),
                                                     QStringLiteral("f")}));
    ASSERT_TRUE(home.collections);
    EXPECT_EQ(home.collections->id, QStringLiteral("b"));
}

} // namespace
} // namespace kestro::test

/*
 * Puts a small library on a fake Jellyfin server and opens title pages on it for the tests.
 * DetailLibrary turns a few settings into the server's JSON items, and serve() has to hand them
 * over before a page loads. open() and make() create the pages from one shared container, with
 * timers that move only when a test advances them. The other helpers wait for routes or read back
 * what happened from the router, the play queue, the snack bars and the server's journal.
 */
#pragma once

#include <QMetaType>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/player/player_providers.h"
#include "domain/sources/jellyfin/jellyfin_adapter.h"
#include "domain/sources/source_providers.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "presentation/pages/media_server/detail/source_detail_controller.h"
#include "presentation/providers/app_providers.h"
#include "router/app_route.h"
#include "router/app_router.h"
#include "router/snack_bar_queue.h"
#include "support/app_log_tail.h"
#include "support/fake_media_server.h"
#include "support/media_server_sources.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"
#include "support/unscripted_sources.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {

// The series "show" on the fake: seasons answered as S2, Specials (0), S1a (1), Extras (no
// number), S1b (1); ten episodes "s1-1".."s1-10" in S1a and twenty "s2-1".."s2-20" in S2, 25
// minutes each. `played` lists the episodes the user has watched; `positions` holds resume
// positions in seconds. Also a series "bare" without seasons and a movie "film" of
// `filmSeconds`.
struct DetailLibrary {
    // Tests set these by name, as in {.played = {"s1-2"}}, and C++ requires such names in the
    // order of declaration.
    std::vector<std::string> played;
    std::vector<std::pair<std::string, int>> positions;
    int filmPositionSeconds = 0;
    int filmSeconds = 5400;
    int seasonTwoCount = 20;

    std::vector<nlohmann::ordered_json> items() const {
        using Json = nlohmann::ordered_json;
        std::vector<Json> items;
        // In this JSON notation double braces around a name and a value make an object, as for
        // ImageTags, while single braces around one text make an array, as for BackdropImageTags.
        items.push_back({{"Name", "Show"}, {"Id", "show"}, {"Type", "Series"}, {"IsFolder", true},
                         {"ParentId", "lib-shows"}, {"Overview", "A show."},
                         {"ImageTags", {{"Primary", "tag-show"}}},
                         {"BackdropImageTags", {"tag-show-backdrop"}},
                         {"LocationType", "FileSystem"}});
        items.push_back({{"Name", "Bare"}, {"Id", "bare"}, {"Type", "Series"}, {"IsFolder", true},
                         {"ParentId", "lib-shows"}, {"LocationType", "FileSystem"}});
        // Times are in ticks of 100 ns, ten million to the second. The LL suffix keeps the product
        // in 64 bits, since 5400 s are 54000000000 ticks.
        Json film{{"Name", "Film"},          {"Id", "film"},
                  {"Type", "Movie"},         {"IsFolder", false},
                  {"ParentId", "lib-movies"}, {"RunTimeTicks", filmSeconds * 10000000LL},
                  {"ImageTags", {{"Primary", "tag-film"}}}, {"LocationType", "FileSystem"}};
        // Without a position the film has no UserData at all, not one filled with zeros.
        if (filmPositionSeconds > 0)
            film["UserData"] = {{"PlaybackPositionTicks", filmPositionSeconds * 10000000LL},
                                {"Played", false}, {"IsFavorite", false}, {"PlayCount", 0}};
        items.push_back(film);
        const auto season = [&](const char* id, const char* name, std::optional<int> number) {
            Json s{{"Name", name},     {"Id", id},         {"Type", "Season"},
                   {"IsFolder", true}, {"ParentId", "show"}, {"SeriesId", "show"},
                   {"SeriesName", "Show"}, {"LocationType", "FileSystem"}};
            // Tests whether a number is present, not whether it is above zero, so Specials gets
            // IndexNumber 0 and Extras gets none.
            if (number)
                s["IndexNumber"] = *number;
            items.push_back(s);
        };
        // The order of these calls is the order in the server's list. It differs from the display
        // order, so a test can see that the page sorts.
        season("s2", "Season 2", 2);
        season("sp", "Specials", 0);
        season("s1a", "Season 1", 1);
        season("extras", "Extras", std::nullopt);
        season("s1b", "Season 1 (more)", 1);
        const auto episodes = [&](const std::string& prefix, const char* seasonId, int seasonNumber,
                                  int count) {
            for (int n = 1; n <= count; ++n) {
                // Ids are built from prefix and number, so played and positions must use the same
                // form, such as s2-5. An id that matches no episode has no effect.
                const std::string id = prefix + std::to_string(n);
                Json e{{"Name", "Episode " + id},
                       {"Id", id},
                       {"Type", "Episode"},
                       {"IsFolder", false},
                       {"ParentId", seasonId},
                       {"SeriesId", "show"},
                       {"SeriesName", "Show"},
                       {"SeasonId", seasonId},
                       {"IndexNumber", n},
                       {"ParentIndexNumber", seasonNumber},
                       {"RunTimeTicks", 15000000000LL},
                       {"MediaType", "Video"},
                       {"LocationType", "FileSystem"}};
                const bool watched = std::find(played.begin(), played.end(), id) != played.end();
                long long ticks = 0;
                // The loop runs to the end, so if an id is listed twice the last position counts.
                for (const auto& [at, seconds] : positions)
                    if (at == id)
                        ticks = seconds * 10000000LL;
                // An episode neither watched nor started gets no UserData. One that is both gets
                // the mark and the position together.
                if (watched || ticks > 0)
                    e["UserData"] = {{"Played", watched},
                                     {"PlaybackPositionTicks", ticks},
                                     {"PlayCount", watched ? 1 : 0},
                                     {"IsFavorite", false},
                                     {"LastPlayedDate", "2025-01-0" + std::to_string(1 + n % 9) +
                                                            "T10:00:00.0000000Z"}};
                items.push_back(e);
            }
        };
        episodes("s1-", "s1a", 1, 10);
        episodes("s2-", "s2", 2, seasonTwoCount);
        return items;
    }
};

// A title page over the fake Jellyfin server, a real library file and scripted timers.
class SourceDetailTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare English texts, so the language must not depend on the machine.
        LocaleSettings::instance().setLocale(AppLocale::en);
        container.provide(databaseProvider, db);
        auto prefs = runTask(PreferencesStore::open(temp.filePath(QStringLiteral("prefs.json"))));
        container.provide(sharedPreferencesProvider,
                          std::shared_ptr<PreferencesStore>(std::move(prefs)));
        // The manager needs both entries under the same id: the adapter that talks to the server
        // and the source that describes it.
        manager->adapters["src-1"] =
            std::make_shared<JellyfinAdapter>(mediaServerSource(server), std::nullopt);
        manager->sources.insert(QStringLiteral("src-1"), mediaServerSource(server));
        container.provide(sourceManagerProvider, std::static_pointer_cast<SourceManager>(manager));
        // Puts a first route in place, so a player or a sheet opened later has one beneath it to
        // return to when popped. The container has its database, preferences and sources by now.
        router().go(QStringLiteral("/"));
    }
    void TearDown() override {
        // Pages go first, so that answers released next find disposed controllers and change
        // nothing. The events then run while the container and the server still exist.
        for (auto& page : pages)
            page->dispose();
        server.releaseHeld();
        processEventsFor(std::chrono::milliseconds(20));
    }

    void serve(const DetailLibrary& library = {}) { server.addItems(library.items()); }

    // A page whose details are in; a series' first season is loaded too.
    SourceDetailController& open(const QString& itemId,
                                 DetailLayout layout = DetailLayout::portrait) {
        SourceDetailController& page = make(itemId, layout);
        runTask(page.loadDetails());
        if (page.state().isSeries() && page.state().seasons && !page.state().seasons->empty()) {
            // The details can be in before the episodes, so this waits for either the episodes or
            // their error. A movie or a series without seasons would have nothing to wait for.
            // EXPECT and not ASSERT, because ASSERT may not be used in a function that returns a
            // value.
            EXPECT_TRUE(processEventsUntil([&] {
                return page.state().episodes.has_value() || page.state().episodesError;
            }));
        }
        return page;
    }
    SourceDetailController& make(const QString& itemId, DetailLayout layout) {
        // The vector holds pointers, so the returned reference stays valid when more pages are
        // added. Nothing is loaded yet, which leaves time to connect signals or start the load by
        // hand.
        pages.push_back(std::make_unique<SourceDetailController>(
            container, QStringLiteral("src-1"), itemId, layout, timers.starter()));
        return *pages.back();
    }

    // Wraps the future in a task that runTask() can carry to its end. The future is passed as a
    // parameter because the coroutine keeps its parameters itself, while a capture would live in
    // the temporary lambda.
    static void settle(SharedFuture<void> done) {
        runTask([](SharedFuture<void> running) -> QCoro::Task<> { co_await running; }(std::move(done)));
    }

    AppRouter& router() { return container.read(routerProvider); }
    // Returns a copy, so a test can go on comparing it after the player has closed.
    PlayQueueState queue() { return container.read(playQueueProvider).state(); }

    std::vector<PlayerMediaItem> players() {
        std::vector<PlayerMediaItem> items;
        // Only players still on the router's stack are found, not ones already popped. The cast is
        // unchecked, so a /player route must carry a PlayerMediaItem as its extra.
        for (AppRoute* route : router().routes()) {
            if (route->location() == QStringLiteral("/player"))
                items.push_back(*static_cast<const PlayerMediaItem*>(route->extra().constData()));
        }
        return items;
    }
    bool waitForPlayer() {
        // Looks at the top route only, so a player beneath another route does not count.
        return processEventsUntil(
            [&] { return router().currentRoute()->location() == QStringLiteral("/player"); });
    }
    bool waitForModal() {
        return processEventsUntil([&] { return router().currentRoute()->isModal(); });
    }
    QStringList snackTexts() {
        SnackBarQueue& bars = router().snackBars();
        // Reading uses the bars up: each is hidden so that the loop can reach the next. The texts
        // gather in snacks, so a later call returns the earlier ones too, and tests compare the
        // whole list or its last entry.
        while (bars.isShowing()) {
            snacks << bars.current().text;
            bars.hideCurrent();
        }
        return snacks;
    }
    std::size_t requestsTo(const std::string& route) const { return server.journalOf(route).size(); }
    std::string userRoute(const std::string& rest) const { return server.userRoute("Ana", rest); }
    // The series-entry requests: the whole series' episodes, without a season.
    std::size_t entryRequests() const {
        std::size_t count = 0;
        // Requests for one season use the same path and differ by their SeasonId, so counting the
        // path alone would mix the two.
        for (const MediaServerRequest& request : server.journalOf("/Shows/show/Episodes"))
            if (!request.queryValue("SeasonId"))
                ++count;
        return count;
    }
    static std::vector<QString> ids(const std::optional<std::vector<MediaItem>>& items) {
        // An absent list and an empty one both give an empty result.
        return items ? idsOf(*items) : std::vector<QString>{};
    }
    static std::vector<QString> paths(const PlayQueueState& state) {
        std::vector<QString> found;
        for (const PlayerMediaItem& item : state.items)
            found.push_back(item.path().value_or(QString()));
        return found;
    }
    static std::vector<bool> watchedFlags(const PlayQueueState& state) {
        std::vector<bool> flags;
        for (const PlayerMediaItem& item : state.items)
            flags.push_back(item.isWatched());
        return flags;
    }
    static MediaItem episodeIn(const SourceDetailController& page, const QString& id) {
        // Searches the page's episode pool, so an episode need not be in the season on show.
        // Without a match the test is marked as failed but runs on with an empty item.
        for (const MediaItem& episode : page.state().episodePool())
            if (episode.id == id)
                return episode;
        ADD_FAILURE() << "no episode " << id.toStdString();
        return {};
    }

    AppLogTail log;
    // Members are destroyed in reverse order, so the pages go before the container, and the
    // database before the folder that holds its file. Initialization relies on the order too:
    // timers needs clock, and db needs temp.
    TempDir temp;
    ScriptedClock clock;
    ScriptedTimers timers{clock};
    ScopedInstance<AppStorageResolution> freshResolution_{AppStorageResolution{}};
    ScopedInstance<ThumbnailBaseDirectory> freshBase_{ThumbnailBaseDirectory{}};
    std::shared_ptr<AppDatabase> db{AppDatabase::openFile(temp.filePath("kestro.db"))};
    FakeMediaServer server{MediaServerKind::Jellyfin};
    std::shared_ptr<SourceMapSourceManager> manager = std::make_shared<SourceMapSourceManager>();
    QStringList snacks;
    ProviderContainer container;
    std::vector<std::unique_ptr<SourceDetailController>> pages;
};

} // namespace kestro::test

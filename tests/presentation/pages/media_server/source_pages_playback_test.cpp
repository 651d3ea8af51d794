// The media-server pages handing their items to the real player page: libmpv plays a clip made
// by ffmpeg that the fake server streams with Range, and the page takes up again on return.
#include <QJSValue>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/playback/player_media_item.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "domain/sources/emby/emby_adapter.h"
#include "domain/sources/source_providers.h"
#include "presentation/pages/media_server/source_browser_page_model.h"
#include "presentation/providers/app_providers.h"
#include "router/app_router.h"
#include "router/route_table.h"
#include "support/app_player_session.h"
#include "support/app_view_fixture.h"
#include "support/clip_maker.h"
#include "support/fake_media_server.h"
#include "support/media_server_sources.h"
#include "support/unowned.h"
#include "support/unscripted_sources.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Each test gets its own fake server, window, player session and source manager. SetUp wires them
// under one source id, src-1, which the routes pushed by the tests carry.
class SourcePagesPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocaleSettings::instance().setLocale(AppLocale::en);
        app.container().provide(databaseProvider,
                                std::shared_ptr<AppDatabase>(AppDatabase::openFile(
                                    app.temp().filePath(QStringLiteral("kestro.db")))));

        // One clip file answers for both the movie and the episode. At sixty seconds it is still
        // running while a test makes its checks.
        const QString clip =
            ClipMaker(app.temp().path()).make(ClipPlan{.duration = 60s}, QStringLiteral("clip.mkv"));
        server.serveClip("movie-1", clip);
        server.serveClip("ep-1-2", clip);
        MediaSource source = mediaServerSource(server);
        source.name = QStringLiteral("Den");
        // The adapter and the source entry must share the key src-1. The name is set before both
        // are stored, so both hold "Den".
        manager->adapters["src-1"] = std::make_shared<EmbyAdapter>(source, SavedLoginObserver{});
        manager->sources.insert(QStringLiteral("src-1"), source);
        // Registered as the base type. The fixture keeps the derived pointer, because only that
        // one exposes the adapters and sources maps.
        app.container().provide(sourceManagerProvider, std::static_pointer_cast<SourceManager>(manager));
        // The pages open the player through the registry's router: the window's.
        app.container().provide(routerProvider, unowned(app.router()));
    }

    // Looks once and does not wait, so it can serve as the condition of processEventsUntil. Null
    // means missing or hidden.
    QQuickItem* shown(const QString& name) {
        QQuickItem* item = findVisualItem(app.window().contentItem(), name);
        return item && item->isVisible() ? item : nullptr;
    }
    // The first card below the item named `holder`.
    QQuickItem* firstCardIn(const QString& holder) {
        // Only the holder has to be visible; the card itself is not checked.
        QQuickItem* from = shown(holder);
        return from ? findVisualItem(from, QStringLiteral("mediaCard")) : nullptr;
    }

    // sendEvent delivers before it returns, so the event can live on the stack. Press and release
    // are sent apart so that a test can hold a key.
    void key(QEvent::Type type, int key) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&app.window(), &event);
    }
    // Focuses `item` and waits past its guard and the focus manager's cooldown; the page's own
    // first focus may land after the first try, so it tries again until the item keeps it.
    void focusAndSettle(QQuickItem* item) {
        bool kept = false;
        for (int attempt = 0; attempt < 5 && !kept; ++attempt) {
            item->forceActiveFocus();
            // The wait runs the event loop, so a competing focus change lands here and is seen by
            // the check after it. Five tries of 600 ms give up after about three seconds.
            QTest::qWait(600);
            kept = item->hasActiveFocus();
        }
        // A failed ASSERT leaves only this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(kept);
    }

    // The order of these members matters: the player session takes the app, so it comes after it,
    // and the server, declared first, is destroyed last and outlives the window that streams from
    // it.
    FakeMediaServer server{MediaServerKind::Emby};
    AppViewFixture app;
    AppPlayerSession player{app};
    std::shared_ptr<SourceMapSourceManager> manager = std::make_shared<SourceMapSourceManager>();
};

TEST_F(SourcePagesPlaybackTest, AMovieFromTheSearchPagePlaysLeavingTheQueueAndTheSearchRunsAgain) {
    PlayQueueManager& queue = app.container().read(playQueueProvider);
    queue.setQueue({PlayerMediaItem(QStringLiteral("/a.mkv"), QStringLiteral("A"), std::nullopt,
                                    QStringLiteral("/a.mkv"), PlayerMediaItem::Extras{}),
                    PlayerMediaItem(QStringLiteral("/b.mkv"), QStringLiteral("B"), std::nullopt,
                                    QStringLiteral("/b.mkv"), PlayerMediaItem::Extras{})},
                   1);
    // A copy, so later changes to the queue cannot reach the values compared after playback.
    const PlayQueueState before = queue.state();

    app.router().push(QStringLiteral("/source/src-1/search"));
    ASSERT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("searchField")) != nullptr; }, 20s));
    QObject* search = findVisualItem(app.window().contentItem(), QStringLiteral("sourceSearchPage"))
                          ->property("model").value<QObject*>();
    // The page learns its adapter first; a query before that finds nothing to ask.
    QTest::qWait(300);
    // Counts only requests whose SearchTerm is "Night". A request without that parameter adds 0,
    // so images or listings do not disturb the count.
    const auto searches = [&] {
        std::size_t count = 0;
        for (const MediaServerRequest& request : server.journal())
            count += request.queryValue("SearchTerm") == std::optional<std::string>("Night");
        return count;
    };
    QMetaObject::invokeMethod(search, "submit", Q_ARG(QString, QStringLiteral("Night")));
    QQuickItem* card = nullptr;
    // The condition assigns the card as it polls, so the pointer is ready for use once the wait
    // succeeds.
    ASSERT_TRUE(processEventsUntil([&] { return (card = firstCardIn(QStringLiteral("searchGrid"))); }, 20s));
    EXPECT_EQ(searches(), 1u);

    // A held select opens the quick actions, whose first row plays.
    ASSERT_NO_FATAL_FAILURE(focusAndSettle(card));
    key(QEvent::KeyPress, Qt::Key_Return);
    // The event loop keeps running between press and release, so the window sees a hold of 700 ms
    // and not a tap.
    QTest::qWait(700);
    key(QEvent::KeyRelease, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("tvMenuRow0")) != nullptr; }, 20s));
    EXPECT_EQ(shown(QStringLiteral("tvMenuRow0"))->property("title").toString(), QStringLiteral("Play"));
    // The same 600 ms pause as in focusAndSettle, but without moving the focus: the select goes to
    // the row the menu itself focused.
    QTest::qWait(600);
    key(QEvent::KeyPress, Qt::Key_Return);
    key(QEvent::KeyRelease, Qt::Key_Return);

    PlayerPageController* page = player.waitUntilPlaying();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(server.streamedWithRange("movie-1"));
    // Size, index and the current item's address together show that the movie neither replaced the
    // queue nor joined it.
    EXPECT_EQ(queue.state().items.size(), before.items.size());
    EXPECT_EQ(queue.state().currentIndex, before.currentIndex);
    EXPECT_EQ(queue.state().items[1].url(), QStringLiteral("/b.mkv"));

    ASSERT_TRUE(player.close(page));
    // The count is cumulative: one search from submit, and a second that can only come from the
    // return, since nothing submits again.
    ASSERT_TRUE(processEventsUntil([&] { return searches() == 2u; }, 20s));
    ASSERT_TRUE(processEventsUntil([&] { return firstCardIn(QStringLiteral("searchGrid")) != nullptr; }, 20s));
}

TEST_F(SourcePagesPlaybackTest, AnEpisodeFromTheHomeRowPlaysWithItsSeasonQueuedAndTheHomeReloadsPastTheEntryCache) {
    PlayQueueManager& queue = app.container().read(playQueueProvider);
    app.router().push(QStringLiteral("/source/src-1"));
    QQuickItem* card = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (card = firstCardIn(QStringLiteral("continueCards"))); }, 20s));
    // The typed pointer gives access to the changed signal and isLoading below. value() yields
    // null for another type, hence the check.
    auto* home = findVisualItem(app.window().contentItem(), QStringLiteral("sourceBrowserPage"))
                     ->property("model").value<SourceBrowserPageModel*>();
    ASSERT_NE(home, nullptr);
    // A series entry is resolved from the whole listing; the season queue asks one season.
    const auto entryRequests = [&] {
        // A request without SeasonId adds 1, one with it adds 0, so queuing the season does not
        // count as resolving the entry.
        std::size_t count = 0;
        for (const MediaServerRequest& request : server.journalOf("/Shows/series-1/Episodes"))
            count += !request.queryValue("SeasonId");
        return count;
    };
    const auto titleOf = [](QQuickItem* shownCard) {
        // A JavaScript object held by a QML property can arrive wrapped in a QJSValue. It is
        // unwrapped first, as toMap() on the wrapper would not give the card's fields.
        QVariant data = shownCard->property("card");
        if (data.canConvert<QJSValue>())
            data = data.value<QJSValue>().toVariant();
        return data.toMap().value(QStringLiteral("title")).toString();
    };
    // The row's first card is the series' resumed episode once its entry resolved.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            // Looked up anew on each poll, since the row may replace its cards when the entry
            // resolves. The card found last is the one focused below.
            card = firstCardIn(QStringLiteral("continueCards"));
            return card && titleOf(card) == QStringLiteral("Low Tide");
        },
        20s))
        << (card ? titleOf(card).toStdString() : std::string("no card"));

    ASSERT_NO_FATAL_FAILURE(focusAndSettle(card));
    key(QEvent::KeyPress, Qt::Key_Return);
    key(QEvent::KeyRelease, Qt::Key_Return);
    PlayerPageController* page = player.waitUntilPlaying();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(server.streamedWithRange("ep-1-2"));
    const PlayQueueState state = queue.state();
    // Season 1 as the server lists it: its fourth episode is missing (virtual).
    ASSERT_EQ(state.items.size(), 3u);
    // Playback starts at the chosen episode, not at the season's start: index 0 is "Arrival",
    // index 1 is "Low Tide".
    EXPECT_EQ(state.currentIndex, 1);
    EXPECT_TRUE(state.items[0].title().contains(QStringLiteral("Arrival"))) << state.items[0].title().toStdString();
    EXPECT_TRUE(state.items[1].title().contains(QStringLiteral("Low Tide"))) << state.items[1].title().toStdString();
    EXPECT_EQ(state.sourceId, std::optional<QString>(QStringLiteral("src-1")));

    // Back home: the page shows its loading view again and asks the series' entry afresh.
    const std::size_t entriesBefore = entryRequests();
    // Shows that the entry was already asked for once, so a higher count later means a repeat and
    // not the first request.
    ASSERT_GT(entriesBefore, 0u);
    bool loadingShown = false;
    // The connection's context object. Declared after loadingShown, it is destroyed first and ends
    // the connection before the captured flag goes, even when an ASSERT returns early.
    QObject watch;
    QObject::connect(home, &SourceBrowserPageModel::changed, &watch, [&] {
        // Latched on the signal because the loading view may come and go between two polls.
        // Connected before the player closes, so the start of the reload is not missed.
        loadingShown = loadingShown || (home->isLoading() && findVisualItem(app.window().contentItem(),
                                                             QStringLiteral("sourceBrowserLoading")));
    });
    ASSERT_TRUE(player.close(page));
    ASSERT_TRUE(processEventsUntil([&] { return firstCardIn(QStringLiteral("continueCards")) != nullptr; }, 20s));
    ASSERT_TRUE(processEventsUntil([&] { return entryRequests() > entriesBefore; }, 20s));
    EXPECT_TRUE(loadingShown);
}

// A title opened from the source home plays there and closes; back home, the continue row
// holds it: the home reloads when a player's route closes, whichever page opened it.
TEST_F(SourcePagesPlaybackTest, TheHomeShowsTheContinueRowOfAPlaybackStartedOnATitlesPage) {
    // Uses SetUp's plan and file name again. This title needs a clip of its own because the other
    // tests never play it.
    server.serveClip("movie-3", ClipMaker(app.temp().path())
                                    .make(ClipPlan{.duration = 60s}, QStringLiteral("clip.mkv")));
    // The characters +, &, # and % have special meaning in URLs; the title is compared whole, so
    // none of them may be lost.
    const QString title = QStringLiteral("C++ & Tom #1 100%");
    const auto continueTitles = [&] {
        QStringList titles;
        // A std::function, because the lambda has to call itself by name while it walks the item
        // tree.
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == QStringLiteral("mediaCard")) {
                QVariant data = item->property("card");
                if (data.canConvert<QJSValue>())
                    data = data.value<QJSValue>().toVariant();
                titles << data.toMap().value(QStringLiteral("title")).toString();
            }
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        // A missing or hidden row gives an empty list, which the tests below read as not loaded
        // yet.
        if (QQuickItem* row = shown(QStringLiteral("continueCards")))
            walk(row);
        return titles;
    };
    app.window().resize(1024, 768);
    app.router().push(QStringLiteral("/source/src-1"));
    // Waits for a filled row first; on an empty one the absence of the title would prove nothing.
    ASSERT_TRUE(processEventsUntil([&] { return !continueTitles().isEmpty(); }, 20s));
    ASSERT_FALSE(continueTitles().contains(title));

    // Pushed on top of the home, which stays below it on the stack for the pop at the end.
    app.router().push(sourceDetailLocation(QStringLiteral("src-1"), QStringLiteral("movie-3")));
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "play"; }, 20s)) << app.focused();
    QTest::qWait(600);
    key(QEvent::KeyPress, Qt::Key_Return);
    key(QEvent::KeyRelease, Qt::Key_Return);
    PlayerPageController* page = player.waitUntilPlaying();
    ASSERT_NE(page, nullptr);
    // Far enough in to be worth resuming.
    ASSERT_TRUE(processEventsUntil(
        [&] { return player.notifier().state().position >= std::chrono::seconds(6); }, 20s));
    ASSERT_TRUE(player.close(page));
    // Closing the player leads back to the title's page, so one more pop is needed to reach the
    // home.
    ASSERT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("sourceDetailPage")) != nullptr; }, 20s));

    app.router().pop();
    EXPECT_TRUE(processEventsUntil([&] { return continueTitles().contains(title); }, 20s))
        << continueTitles().join(QStringLiteral(", ")).toStdString();
}

} // namespace
} // namespace kestro::test

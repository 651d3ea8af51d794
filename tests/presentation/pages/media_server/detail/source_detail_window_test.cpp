#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include "core/localization/texts.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/playback/player_media_item.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "domain/sources/jellyfin/jellyfin_adapter.h"
#include "domain/sources/source_providers.h"
#include "presentation/pages/media_server/detail/source_detail_fixture.h"
#include "presentation/pages/media_server/detail/source_detail_view_model.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "router/route_pages.h"
#include "router/route_table.h"
#include "support/app_player_session.h"
#include "support/app_view_fixture.h"
#include "support/clip_maker.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/unowned.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// The title page in the app's root view, over the fake server, driven with real key events.
class SourceDetailWindowTest : public ::testing::Test {
protected:
    void serve(const DetailLibrary& library) {
        attachBuiltPages(app.router());
        app.container().provide(routerProvider, unowned(app.router()));
        server.addItems(library.items());
        manager->adapters["src-1"] =
            std::make_shared<JellyfinAdapter>(mediaServerSource(server), std::nullopt);
        manager->sources.insert(QStringLiteral("src-1"), mediaServerSource(server));
        app.container().provide(sourceManagerProvider,
                                std::static_pointer_cast<SourceManager>(manager));
    }
    QQuickItem* find(const QString& name) {
        return findVisualItem(app.window().contentItem(), name);
    }
    QQuickItem* showTitle(const QString& itemId, int width, int height) {
        app.window().resize(width, height);
        app.router().push(sourceDetailLocation(QStringLiteral("src-1"), itemId));
        EXPECT_TRUE(processEventsUntil([&] { return find("sourceDetailPage") != nullptr; }, 10s));
        return find("sourceDetailPage");
    }
    QQuickItem* layoutOf(QQuickItem* page) const {
        return page->property("layoutItem").value<QQuickItem*>();
    }
    bool waitForEpisodes(int count) {
        return processEventsUntil([&] {
            return (find("detailList") && find("detailList")->property("count").toInt() == count) ||
                   (find("detailGrid") && find("detailGrid")->property("count").toInt() == count);
        }, 10s);
    }
    void key(int code) {
        QTest::keyClick(&app.window(), Qt::Key(code));
        processEventsFor(30ms);
    }

    FakeMediaServer server{MediaServerKind::Jellyfin};
    std::shared_ptr<SourceMapSourceManager> manager = std::make_shared<SourceMapSourceManager>();
    AppViewFixture app;
};

TEST_F(SourceDetailWindowTest, TheLayoutFollowsTheWindowAndACrossingStartsAfresh) {
    serve({});
    QQuickItem* page = showTitle(QStringLiteral("show"), 600, 400);
    ASSERT_NE(page, nullptr);
    struct Case {
        int width;
        int height;
        const char* layout;
    };
    for (const Case& c : {Case{600, 400, "sourceDetailLandscape"}, Case{599, 400, "sourceDetailPortrait"},
                          Case{600, 600, "sourceDetailPortrait"}, Case{800, 480, "sourceDetailLandscape"}}) {
        app.window().resize(c.width, c.height);
        ASSERT_TRUE(processEventsUntil([&] {
            return layoutOf(page) && layoutOf(page)->objectName() == QLatin1String(c.layout);
        })) << c.width << "x" << c.height;
        ASSERT_TRUE(processEventsUntil([&] {
            return layoutOf(page)->property("vm").value<QObject*>()->property("loaded").toBool();
        }, 10s)) << "loaded again";
    }
}

// A title opened in either layout asks the server for its item once: the page picks its layout
// from its own size, and builds none before it has one. The manager answers at once, as the
// app's does for an adapter it holds, so a layout made at the zero size sends its request.
TEST_F(SourceDetailWindowTest, AnOpenAsksForTheItemOnce) {
    serve({});
    manager->answersAtOnce = true;
    struct Case {
        const char* item;
        int width;
        int height;
    };
    for (const Case& c : {Case{"film", 1280, 720}, Case{"film", 480, 800}, Case{"show", 1280, 720},
                          Case{"show", 480, 800}}) {
        SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.width));
        // The window takes its size first: a resize arriving after the open is a crossing.
        app.window().resize(c.width, c.height);
        ASSERT_TRUE(processEventsUntil([&] {
            return app.window().contentItem()->width() == c.width &&
                   app.window().contentItem()->height() == c.height;
        }, 10s));
        server.clearJournal();
        QQuickItem* page = showTitle(QString::fromLatin1(c.item), c.width, c.height);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(processEventsUntil(
            [&] {
                return layoutOf(page) && layoutOf(page)
                                             ->property("vm")
                                             .value<QObject*>()
                                             ->property("loaded")
                                             .toBool();
            },
            10s));
        processEventsFor(200ms);
        EXPECT_EQ(server.journalOf(server.userRoute("Ana", std::string("/Items/") + c.item)).size(),
                  1u);
        app.router().pop();
        ASSERT_TRUE(processEventsUntil([&] { return find("sourceDetailPage") == nullptr; }, 10s));
    }
}

TEST_F(SourceDetailWindowTest, ThePortraitHeaderSitsOnTheWindowHeightAndPlayTakesTheFocus) {
    serve({.played = {"s1-1"}});
    showTitle(QStringLiteral("show"), 480, 800);
    ASSERT_TRUE(waitForEpisodes(10));
    QQuickItem* header = find("detailHeroHeader");
    ASSERT_NE(header, nullptr);
    EXPECT_DOUBLE_EQ(header->height(), 556);
    EXPECT_NEAR(find("detailTitleRow")->y(), 323.6, 1e-6);
    EXPECT_DOUBLE_EQ(find("detailActions")->y(), 504);
    ASSERT_TRUE(processEventsUntil([&] { return find("detail-action-play")->hasActiveFocus(); }))
        << app.focused() << " "
        << (app.window().activeFocusItem() ? app.window().activeFocusItem()->metaObject()->className() : "-");
}

TEST_F(SourceDetailWindowTest, TheTargetAtIndexThirtyIsRevealedThirtyPercentDownAndPlayKeepsTheFocus) {
    DetailLibrary library;
    library.seasonTwoCount = 40;
    for (int n = 1; n <= 10; ++n)
        library.played.push_back("s1-" + std::to_string(n));
    for (int n = 1; n <= 30; ++n)
        library.played.push_back("s2-" + std::to_string(n));
    serve(library);
    showTitle(QStringLiteral("show"), 480, 800);
    ASSERT_TRUE(waitForEpisodes(40));
    QQuickItem* list = find("detailList");
    QQuickItem* target = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        target = find("episodeCard30");
        if (!target)
            return false;
        const qreal top = target->mapToItem(list, QPointF(0, 0)).y();
        return std::abs(top - 0.3 * list->height()) < 16;
    })) << "the target card is placed 30 % down";
    const QPointF top = target->mapToItem(list, QPointF(0, 0));
    EXPECT_GE(top.y(), 0);
    EXPECT_LE(top.y() + target->height(), list->height()) << "fully visible";
    EXPECT_EQ(app.focused(), "detail-action-play");

    // A refresh of the watch state keeps the view where it is.
    auto* vm = qobject_cast<SourceDetailViewModel*>(
        layoutOf(find("sourceDetailPage"))->property("vm").value<QObject*>());
    ASSERT_NE(vm, nullptr);
    const std::size_t reads = server.journalOf("/Shows/show/Episodes").size();
    runTask(vm->controller()->refreshWatchState());
    ASSERT_GT(server.journalOf("/Shows/show/Episodes").size(), reads);
    ASSERT_TRUE(app.view().waitForFrame());
    target = find("episodeCard30");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->mapToItem(list, QPointF(0, 0)).y(), top.y());
    EXPECT_EQ(app.focused(), "detail-action-play");
}

// The card holds at most 560, so "Play from the beginning" puts Favorite on a second line:
// Down from Play stays in the pane for it, and Down from that last line reaches the target.
TEST_F(SourceDetailWindowTest, DownFromTheLastLineOfButtonsFocusesTheLandscapeTargetCard) {
    serve({.played = {"s1-1", "s1-2", "s1-3", "s1-4"}});
    showTitle(QStringLiteral("show"), 1600, 900);
    ASSERT_TRUE(waitForEpisodes(10));
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "play"; })) << app.focused();
    ASSERT_GT(find("favorite")->y(), find("play")->y()) << "Favorite wraps below Play";
    key(Qt::Key_Down);
    EXPECT_EQ(app.focused(), "favorite");
    key(Qt::Key_Down);
    EXPECT_TRUE(processEventsUntil([&] { return app.focused() == "episodeCard4"; }))
        << app.focused();
}

// The right pane is a group of its own: arrows stay among its chips and cards while one is
// there, and Left from the first column goes on to the left pane.
TEST_F(SourceDetailWindowTest, LeftFromTheFirstColumnOfTheRightPaneReachesTheLeftPane) {
    serve({.played = {"s1-1", "s1-2", "s1-3", "s1-4"}});
    showTitle(QStringLiteral("show"), 1600, 900);
    ASSERT_TRUE(waitForEpisodes(10));
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "play"; })) << app.focused();
    find("episodeCard2")->forceActiveFocus();
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "episodeCard2"; }));
    key(Qt::Key_Right);
    EXPECT_EQ(app.focused(), "episodeCard3");
    key(Qt::Key_Left);
    EXPECT_EQ(app.focused(), "episodeCard2");
    key(Qt::Key_Left);
    QQuickItem* focused = app.window().activeFocusItem();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(find("detailLeftPane")->isAncestorOf(focused)) << app.focused();
}

// A select pressed on one chip and released on another selects nothing; one pressed and
// released on the same chip selects its season.
TEST_F(SourceDetailWindowTest, ASeasonChipSelectsOnlyOnTheReleaseOfItsOwnPress) {
    serve({.played = {"s1-1"}});
    showTitle(QStringLiteral("show"), 1600, 900);
    ASSERT_TRUE(waitForEpisodes(10));
    const auto selected = [&] {
        std::vector<bool> flags;
        for (int i = 0; i < 5; ++i)
            flags.push_back(find("seasonChip" + QString::number(i))->property("selected").toBool());
        return flags;
    };
    ASSERT_EQ(selected(), (std::vector<bool>{true, false, false, false, false}));
    const std::size_t seasonLoads = server.journalOf("/Shows/show/Episodes").size();

    find("seasonChip1")->forceActiveFocus();
    // A select just after the focus came is taken for the key that brought it.
    processEventsFor(450ms);
    QTest::keyPress(&app.window(), Qt::Key_Return);
    key(Qt::Key_Right);
    ASSERT_EQ(app.focused(), "seasonChip2");
    QTest::keyRelease(&app.window(), Qt::Key_Return);
    processEventsFor(100ms);
    EXPECT_EQ(selected(), (std::vector<bool>{true, false, false, false, false}));
    EXPECT_EQ(server.journalOf("/Shows/show/Episodes").size(), seasonLoads) << "no season load";

    processEventsFor(450ms);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForEpisodes(20));
    EXPECT_EQ(selected(), (std::vector<bool>{false, false, true, false, false}));
}

TEST_F(SourceDetailWindowTest, ASelectHeldUnder600MsPlaysAndFrom600OpensTheEpisodesActions) {
    ScriptedClock clock;
    serve({.played = {"s1-1"}});
    showTitle(QStringLiteral("show"), 480, 800);
    ASSERT_TRUE(waitForEpisodes(10));
    // The list builds its cards after it has counted them.
    QQuickItem* card = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (card = find("episodeCard3")) != nullptr; }));
    card->forceActiveFocus();
    ASSERT_TRUE(processEventsUntil([&] { return card->hasActiveFocus(); }));
    clock.advance(1s);
    processEventsFor(450ms);
    for (const int held : {599, 600}) {
        QTest::keyPress(&app.window(), Qt::Key_Return);
        clock.advance(std::chrono::milliseconds(held));
        QTest::keyRelease(&app.window(), Qt::Key_Return);
        if (held < 600) {
            ASSERT_TRUE(processEventsUntil(
                [&] { return app.router().currentRoute()->name() == QStringLiteral("player"); }))
                << held;
            EXPECT_EQ(app.router().currentRoute()->location(), "/player");
        } else {
            ASSERT_TRUE(processEventsUntil([&] { return app.router().currentRoute()->isModal(); }))
                << held;
        }
        app.router().pop();
        ASSERT_TRUE(processEventsUntil([&] { return card->hasActiveFocus(); })) << app.focused();
        clock.advance(1s);
        processEventsFor(450ms);
    }
}

TEST_F(SourceDetailWindowTest, PageDownJumpsTenEpisodesOnlyWhenMoreThanTenShow) {
    DetailLibrary library;
    library.seasonTwoCount = 12;
    for (int n = 1; n <= 10; ++n)
        library.played.push_back("s1-" + std::to_string(n));
    serve(library);
    showTitle(QStringLiteral("show"), 1024, 600);
    ASSERT_TRUE(waitForEpisodes(12));
    find("episodeCard5")->forceActiveFocus();
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "episodeCard5"; }));
    key(Qt::Key_PageDown);
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "episodeCard11"; }))
        << app.focused();
    QQuickItem* pill = find("detailJumpPill");
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(pill->property("text").toString(), "12 / 12");

    // Season 1 shows ten: the key passes on and the focus stays.
    find("seasonChip0")->forceActiveFocus();
    // A select just after the focus came is taken for the key that brought it.
    processEventsFor(450ms);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForEpisodes(10));
    find("episodeCard5")->forceActiveFocus();
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "episodeCard5"; }));
    key(Qt::Key_PageDown);
    EXPECT_EQ(app.focused(), "episodeCard5");
}

// A title that fails to load offers Retry and Go back, which the arrows reach and which leaves
// the page.
TEST_F(SourceDetailWindowTest, TheErrorViewGoesBackByKeys) {
    serve({});
    server.fault("GET", ".*/Items/film", {.status = 500});
    const qsizetype depth = app.router().routes().size();
    QQuickItem* page = showTitle(QStringLiteral("film"), 1024, 768);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "detailRetry"; }, 10s))
        << app.focused();
    QQuickItem* goBack = find("detailGoBack");
    ASSERT_NE(goBack, nullptr);
    EXPECT_TRUE(goBack->isVisible());
    processEventsFor(600ms);
    key(Qt::Key_Right);
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "detailGoBack"; })) << app.focused();
    processEventsFor(600ms);
    key(Qt::Key_Return);
    EXPECT_TRUE(processEventsUntil([&] { return app.router().routes().size() == depth; }, 10s));
}

// The title page handing its items to the real player page: libmpv plays a clip made by ffmpeg
// that the fake serves with Range.
class SourceDetailPlaybackTest : public SourceDetailWindowTest {
protected:
    void SetUp() override {
        app.container().provide(databaseProvider,
                                std::shared_ptr<AppDatabase>(AppDatabase::openFile(
                                    app.temp().filePath(QStringLiteral("kestro.db")))));
        const QString clip =
            ClipMaker(app.temp().path()).make(ClipPlan{.duration = 60s}, QStringLiteral("clip.mkv"));
        server.serveClip("film", clip);
        server.serveClip("s1-3", clip);
    }
    // Selects the focused button once its guards have passed, and waits until the player plays
    // the item's clip from the fake.
    PlayerPageController* playFocused(const std::string& itemId) {
        processEventsFor(600ms);
        key(Qt::Key_Return);
        PlayerPageController* playing = player.waitUntilPlaying();
        EXPECT_TRUE(server.streamedWithRange(itemId));
        return playing;
    }
    PlayQueueManager& queue() { return app.container().read(playQueueProvider); }

    AppPlayerSession player{app};
};

TEST_F(SourceDetailPlaybackTest, AMoviePlaysLeavingTheQueueAndTheTitleLoadsAgainOnReturn) {
    queue().setQueue({PlayerMediaItem(QStringLiteral("/a.mkv"), QStringLiteral("A"), std::nullopt,
                                      QStringLiteral("/a.mkv"), PlayerMediaItem::Extras{}),
                      PlayerMediaItem(QStringLiteral("/b.mkv"), QStringLiteral("B"), std::nullopt,
                                      QStringLiteral("/b.mkv"), PlayerMediaItem::Extras{})},
                     1);
    serve({});
    QQuickItem* page = showTitle(QStringLiteral("film"), 1024, 768);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "play"; }, 10s)) << app.focused();
    const auto titleReads = [&] {
        return server.journalOf(server.userRoute("Ana", "/Items/film")).size();
    };
    PlayerPageController* playing = playFocused("film");
    ASSERT_NE(playing, nullptr);
    const PlayQueueState kept = queue().state();
    ASSERT_EQ(kept.items.size(), 2u);
    EXPECT_EQ(kept.currentIndex, 1);
    EXPECT_EQ(kept.items[1].url(), QStringLiteral("/b.mkv"));

    // The player reads the title too: count from its close.
    const std::size_t reads = titleReads();
    ASSERT_TRUE(player.close(playing));
    ASSERT_TRUE(processEventsUntil([&] { return titleReads() == reads + 1; }, 10s));
    EXPECT_TRUE(processEventsUntil([&] {
        return layoutOf(page)->property("vm").value<QObject*>()->property("loaded").toBool();
    }, 10s));
}

// The server marks a movie stopped at its end played; the page reads the title again only
// once that stop report was answered, so it never shows the position the stop replaced.
TEST_F(SourceDetailPlaybackTest, AMoviePlayedToItsEndReadsAsPlayedOnceTheStopReportLanded) {
    serve({.filmSeconds = 3});
    server.serveClip("film", ClipMaker(app.temp().path())
                                 .make(ClipPlan{.duration = 3s}, QStringLiteral("short.mkv")));
    QQuickItem* page = showTitle(QStringLiteral("film"), 1024, 768);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "play"; }, 10s)) << app.focused();
    const auto titleReads = [&] {
        std::size_t count = 0;
        for (const MediaServerRequest& request : server.journal())
            count += request.method == "GET" && request.route.ends_with("/Items/film");
        return count;
    };
    PlayerPageController* playing = playFocused("film");
    ASSERT_NE(playing, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return player.notifier().state().isCompleted; }, 20s));

    // The stop report's answer is held: the page waits for it before it reads the title.
    server.fault("POST", "/Sessions/Playing/Stopped", {.hold = true});
    const std::size_t reads = titleReads();
    ASSERT_TRUE(player.close(playing));
    ASSERT_TRUE(processEventsUntil(
        [&] { return !server.journalOf("/Sessions/Playing/Stopped").empty(); }, 10s));
    processEventsFor(1s);
    EXPECT_EQ(titleReads(), reads);
    server.releaseHeld();
    ASSERT_TRUE(processEventsUntil([&] { return titleReads() == reads + 1; }, 10s));

    QObject* vm = layoutOf(page)->property("vm").value<QObject*>();
    ASSERT_TRUE(processEventsUntil([&] { return vm->property("loaded").toBool(); }, 10s));
    EXPECT_EQ(server.userData(server.userId("Ana"), "film").value("Played", false), true);
    EXPECT_EQ(vm->property("primaryLabel").toString(), trId("mediaServer.hero.play"));
    EXPECT_FALSE(vm->property("showsPlayFromStart").toBool());
}

TEST_F(SourceDetailPlaybackTest, AnEpisodePlaysWithItsSeasonQueuedAndTheWatchStateIsReadAgain500MsAfterTheReturn) {
    serve({.played = {"s1-1", "s1-2"}});
    showTitle(QStringLiteral("show"), 480, 800);
    ASSERT_TRUE(waitForEpisodes(10));
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "detail-action-play"; }))
        << app.focused();

    PlayerPageController* playing = playFocused("s1-3");
    ASSERT_NE(playing, nullptr);
    const PlayQueueState queued = queue().state();
    ASSERT_EQ(queued.items.size(), 10u);
    EXPECT_EQ(queued.currentIndex, 2);
    for (std::size_t i = 0; i < queued.items.size(); ++i)
        EXPECT_EQ(queued.items[i].path(), QStringLiteral("/s1-%1").arg(i + 1)) << i;

    // The page's wait after the return runs on scripted timers; the player's own timers and
    // clock stay real while it plays.
    ScriptedClock clock;
    ScriptedTimers timers{clock};
    ScopedInstance<ViewTimers> scripted{ViewTimers{timers.starter()}};
    const auto episodeReads = [&] { return server.journalOf("/Shows/show/Episodes").size(); };
    const std::size_t reads = episodeReads();
    ASSERT_TRUE(player.close(playing));
    // The wait starts once the player's route has closed.
    ASSERT_TRUE(processEventsUntil([&] {
        return std::find(timers.started.begin(), timers.started.end(),
                         SourceDetailController::refreshAfterPlayer) != timers.started.end();
    }));
    timers.advance(499ms);
    processEventsFor(50ms);
    EXPECT_EQ(episodeReads(), reads);
    timers.advance(1ms);
    EXPECT_TRUE(processEventsUntil([&] { return episodeReads() > reads; }, 10s));
}

} // namespace
} // namespace kestro::test

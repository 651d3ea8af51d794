/*
 * Opens the add-to-playlist menu in a real window, works it with key presses and checks the stored
 * items and the messages shown afterwards. A test usually seeds playlists, starts the menu as a
 * task, picks a row, waits for the task to end and then reads the library and the snack bars. Time
 * is scripted: focus guards and timers follow a clock that the tests move by hand. The app's
 * playlist manager is made on first use, so the moment a test first touches it decides when its
 * loading starts.
 */
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <future>
#include <gtest/gtest.h>
#include <memory>

#include "core/localization/locale_settings.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/playlist/playlist_manager.h"
#include "domain/playlist/playlist_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "presentation/widgets/playlist/add_to_playlist_menu.h"
#include "router/snack_bar_queue.h"
#include "support/app_log_tail.h"
#include "support/app_view_fixture.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/unowned.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// The menu in the app's root view over a temporary library, through the real playlist manager.
class AddToPlaylistMenuTest : public TempDirTest {
protected:
    // The locale is fixed because the tests compare English texts. The database and the router are
    // handed over without ownership, since the fixture keeps both.
    AddToPlaylistMenuTest() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        app.container().provide(databaseProvider, unowned(*db));
        app.container().provide(routerProvider, unowned(app.router()));
    }

    // Playlists made by a manager of their own, so that the app's manager starts loading when
    // the menu first asks for it.
    std::vector<PlaylistModel> seed(const QStringList& names) {
        PlaylistManager seeder(*db);
        EXPECT_TRUE(processEventsUntil([&] { return !seeder.state().isLoading; }));
        std::vector<PlaylistModel> made;
        for (const QString& name : names) {
            // Moves the scripted clock on, so that no two playlists are made at the same moment.
            clock.advance(1s);
            made.push_back(runTask(seeder.createPlaylist(name)));
        }
        return made;
    }
    // The first call makes the manager and starts its load. A test that wants the menu to do this
    // must not call it, or itemsOf, beforehand.
    PlaylistManager& manager() { return app.container().read(playlistManagerProvider); }
    std::vector<PlaylistItemModel> itemsOf(const QString& playlistId) {
        return runTask(manager().getPlaylistItems(playlistId));
    }
    // The context stands for the caller; the task has to notice when it is destroyed.
    SharedFuture<void> openMenu(QObject* context) {
        return startTask(showAddToPlaylistMenu(context, app.container(), QStringLiteral("/m/a.mkv"),
                                               QStringLiteral("s1"),
                                               QStringLiteral("http://127.0.0.1/a.jpg"),
                                               QStringLiteral("a.mkv"), 90'000));
    }
    QQuickItem* menuRow(int index) {
        return findVisualItem(app.window().contentItem(), QStringLiteral("tvMenuRow%1").arg(index));
    }
    bool menuShown() { return findVisualItem(app.window().contentItem(), "tvMenu") != nullptr; }
    void key(Qt::Key k) {
        // Past the focus guard of the row that has the focus.
        clock.advance(500ms);
        QTest::keyPress(&app.window(), k);
        QTest::keyRelease(&app.window(), k);
        processEventsFor(30ms);
    }
    // Reading empties the queue, so a later call returns just the messages shown since.
    QStringList snackTexts() {
        QStringList texts;
        SnackBarQueue& bars = app.router().snackBars();
        while (bars.isShowing()) {
            texts << bars.current().text;
            bars.hideCurrent();
        }
        return texts;
    }
    // Opens the menu, waits for it, chooses row `index` with the keys and waits for the end.
    void addThroughRow(int index) {
        QObject context;
        const SharedFuture<void> done = openMenu(&context);
        ASSERT_TRUE(processEventsUntil([&] { return menuRow(0) != nullptr; }));
        // Keys go to the item with the focus, so pressing them before the first row has it would
        // miss the menu.
        ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "tvMenuRow0"; }))
            << app.focused();
        for (int i = 0; i < index; ++i)
            key(Qt::Key_Down);
        key(Qt::Key_Return);
        // Waits for the addition itself, not just for the menu to close, so the library can be
        // checked right after.
        outcomeOf(done);
    }

    // The order of the members matters: the timers refer to the clock, and the app uses the timers
    // and the database, so it comes last and is destroyed first.
    ScriptedClock clock;
    ScriptedTimers timers{clock};
    ScopedInstance<ViewTimers> viewTimers{ViewTimers{timers.starter()}};
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    AppViewFixture app;
};

TEST_F(AddToPlaylistMenuTest, WaitsForTheLoadOffersTheUsersPlaylistsAndConfirmsEvenARepeat) {
    const std::vector<PlaylistModel> made = seed({"Road", "Chill"});

    // The manager is made, and starts loading, by the menu's own read.
    QObject context;
    const SharedFuture<void> dismissed = openMenu(&context);
    ASSERT_TRUE(processEventsUntil([&] { return menuRow(0) != nullptr; }));
    EXPECT_EQ(findVisualItem(app.window().contentItem(), "tvMenuTitle")->property("text").toString(),
              "Add to Playlist");
    EXPECT_EQ(menuRow(0)->property("title").toString(), "Road");
    EXPECT_EQ(menuRow(1)->property("title").toString(), "Chill");
    EXPECT_EQ(menuRow(2), nullptr) << "the liked list is never offered";
    ASSERT_TRUE(processEventsUntil([&] { return app.window().activeFocusItem() == menuRow(0); }));
    // Leaving with Escape must end the task too, without an item or a message.
    key(Qt::Key_Escape);
    outcomeOf(dismissed);
    EXPECT_TRUE(snackTexts().isEmpty());
    EXPECT_TRUE(itemsOf(made[1].id).empty());

    addThroughRow(1);
    const std::vector<PlaylistItemModel> added = itemsOf(made[1].id);
    ASSERT_EQ(added.size(), 1u);
    // The reference is the source id, a colon and the path: "s1" and "/m/a.mkv" give
    // "s1:/m/a.mkv".
    EXPECT_EQ(added[0].mediaRefId, "s1:/m/a.mkv");
    EXPECT_EQ(added[0].title, "a.mkv");
    EXPECT_EQ(added[0].thumbnailUrl, "http://127.0.0.1/a.jpg");
    EXPECT_EQ(added[0].durationMs, 90'000);
    EXPECT_EQ(snackTexts(), QStringList{"Added to \"Chill\""});

    // Already there: nothing changes, and the user is still told it is there.
    addThroughRow(1);
    EXPECT_EQ(itemsOf(made[1].id).size(), 1u);
    EXPECT_EQ(snackTexts(), QStringList{"Added to \"Chill\""});
    EXPECT_TRUE(itemsOf(made[0].id).empty());
}

TEST_F(AddToPlaylistMenuTest, WithOnlyTheLikedListItSaysToCreateOneFirst) {
    // Here the manager is loaded before the menu opens, and the liked list is the one playlist it
    // holds although nothing was seeded.
    ASSERT_TRUE(processEventsUntil([&] { return !manager().state().isLoading; }));
    ASSERT_EQ(manager().state().playlists.size(), 1u);
    QObject context;
    // The task ends without a key press because no menu opens.
    outcomeOf(openMenu(&context));
    EXPECT_FALSE(menuShown());
    EXPECT_EQ(snackTexts(), QStringList{"No playlists available. Create a playlist first."});
}

TEST_F(AddToPlaylistMenuTest, ACallerClosedDuringTheReloadSeesNothing) {
    seed({"Road"});
    // The connection thread waits until the caller is gone, so the reload cannot end first
    // (a quick answer would otherwise let the menu open before the caller closes).
    std::promise<void> gate;
    // Shared because the job captures it by copy, which a plain std::future does not allow.
    std::shared_future<void> opened = gate.get_future().share();
    const SharedFuture<int> held = startTask(db->run([opened](DbConnection&) {
        opened.wait();
        return 0;
    }));
    // The order is the point of the test: the menu is asked for while the caller lives, the caller
    // goes, and only then may the database answer.
    auto context = std::make_unique<QObject>();
    const SharedFuture<void> done = openMenu(context.get());
    context.reset();
    gate.set_value();
    outcomeOf(held);
    processEventsFor(1000ms);
    // Asserted before waiting for the task: a menu that did open would wait for a choice nobody
    // makes.
    ASSERT_FALSE(menuShown());
    outcomeOf(done);
    EXPECT_FALSE(menuShown());
    EXPECT_TRUE(snackTexts().isEmpty());
}

TEST_F(AddToPlaylistMenuTest, AFailedAdditionIsLoggedAndReportedAsAFailedAction) {
    // Created before the failure, so that its line is among those read later.
    const AppLogTail log;
    seed({"Road"});
    // Dropped after seeding: the playlists still load and the menu opens, but storing the item
    // fails.
    runTask(db->run([](DbConnection& c) { return c.execute(QStringLiteral("DROP TABLE media_refs")); }));
    addThroughRow(0);
    EXPECT_EQ(snackTexts(), QStringList{"Action failed"});
    const QStringList lines = log.lines(QStringLiteral("Adding /m/a.mkv failed: "));
    ASSERT_EQ(lines.size(), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("AddToPlaylist")));
}

} // namespace
} // namespace kestro::test

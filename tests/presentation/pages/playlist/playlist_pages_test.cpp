/*
 * Tests the playlist list page and the detail page, first their plain rules and then the pages
 * themselves in a window. The window tests write through the playlist manager to a temporary
 * database, then compare three views of the same data: the stored items, the page's model and the
 * visible items. Two kinds of time are in play: scripted clocks and timers for guards, long
 * presses and change times, and processed events for transitions and loads. Helpers wait for a
 * state before acting, since pages load and take the focus asynchronously.
 */
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "core/localization/locale_settings.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "domain/playlist/playlist_manager.h"
#include "domain/playlist/playlist_providers.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "presentation/pages/playlist/playlist_detail_page_model.h"
#include "presentation/pages/playlist/playlist_page_model.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/library/library_fakes.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "router/route_pages.h"
#include "router/snack_bar_queue.h"
#include "support/app_view_fixture.h"
#include "support/library_scene.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/unowned.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

TEST(PlaylistPageRules, TheListLeavesOutTheLikedListAndPutsTheNewestChangeFirst) {
    // Whole seconds turned into microseconds, so the change times are easy to compare by eye.
    const auto at = [](qint64 seconds) { return Timestamp::fromMicros(seconds * 1'000'000); };
    const std::vector<PlaylistModel> all = {
        {"liked", "Liked", true, 3, 0, at(50)},
        {"a", "Old", false, 0, 1, at(10)},
        {"b", "Renamed", false, 2, 2, at(30)},
        {"c", "Middle", false, 1, 3, at(20)},
    };
    QStringList names;
    for (const PlaylistModel& playlist : listedPlaylists(all))
        names << playlist.name;
    // The liked list has the newest time, 50, and would come first if it were not left out. The
    // others sort by 30, 20 and 10, whatever their order in the input.
    EXPECT_EQ(names, (QStringList{"Renamed", "Middle", "Old"}));
}

TEST(PlaylistPageRules, ColumnsNamesAndTileColours) {
    struct Case {
        QSizeF window;
        int columns;
    };
    // The widths sit on both sides of each limit: 600 already gives three columns and 1200 gives
    // five. The 700 by 500 window shows that a height below the width changes nothing here.
    for (const Case& c : {Case{{599, 800}, 2}, Case{{600, 800}, 3}, Case{{700, 500}, 3},
                          Case{{1199, 800}, 3}, Case{{1200, 800}, 5}}) {
        SCOPED_TRACE(c.window.width());
        EXPECT_EQ(playlistGridColumns(c.window), c.columns);
    }

    EXPECT_EQ(playlistNameOf("  Road trip \t"), "Road trip");
    // A blank name gives no value instead of an empty string, so a caller can tell that there is
    // nothing to save.
    EXPECT_EQ(playlistNameOf(" \t "), std::nullopt);
    EXPECT_EQ(playlistNameOf(""), std::nullopt);

    // The colour follows the name alone, the same in every run of the app.
    const PlaylistModel road{"x", "Road trip", false, 0, 0, {}};
    // Same name, but a different id and different counts, to show that none of these affects the
    // colour.
    const PlaylistModel sameName{"y", "Road trip", false, 5, 9, {}};
    EXPECT_EQ(playlistTileColor(road), playlistTileColor(sameName));
    // A fixed expected colour would catch a hash that is seeded anew in each process, which the
    // comparison above can't.
    EXPECT_EQ(playlistTileColor(road), QColor(0x21, 0x96, 0xF3));
    EXPECT_EQ(playlistTileColor({"liked", "Liked", true, 0, 0, {}}), QColor(0xF4, 0x43, 0x36));
    // The set drops duplicates, so its size after sixty names shows both that there are no more
    // than six colours and that every one of them is reached.
    QSet<QRgb> seen;
    for (int i = 0; i < 60; ++i)
        seen.insert(playlistTileColor({"id", QStringLiteral("List %1").arg(i), false, 0, 0, {}}).rgba());
    EXPECT_EQ(seen.size(), 6) << "names spread over the six colours";
}

TEST(PlaylistPageRules, DropGapsAndTargetsOfADraggedRow) {
    // Rows 100 apart: a centre below row 2's middle is the gap before row 3.
    EXPECT_EQ(playlistDropGap(260, 100, 5), 3);
    // Row 2's middle is at 250, so a centre at 240 is the gap before row 2. Centres beyond either
    // end are held to 0 and to the row count, 5.
    EXPECT_EQ(playlistDropGap(240, 100, 5), 2);
    EXPECT_EQ(playlistDropGap(-80, 100, 5), 0);
    EXPECT_EQ(playlistDropGap(900, 100, 5), 5);
    // The list names the gap; a row moved down lands one before it.
    EXPECT_EQ(playlistReorderTarget(0, 3), 2);
    // Taking row 0 out moves the later rows up by one, so gap 3 becomes index 2. A row moved up
    // leaves the rows before its gap alone, so gap 1 stays index 1.
    EXPECT_EQ(playlistReorderTarget(3, 1), 1);
    EXPECT_EQ(playlistReorderTarget(2, 2), 2);

    EXPECT_EQ(playlistItemFolderOf("s1:/Movies/2020/a.mkv"), "/Movies/2020");
    // The first colon ends the source and a later one belongs to the file name. A file directly in
    // the root has no folder to show, nor has a reference without a path or without a colon.
    EXPECT_EQ(playlistItemFolderOf("s1:/a:b.mkv"), "");
    EXPECT_EQ(playlistItemFolderOf("emby:4711"), "");
    EXPECT_EQ(playlistItemFolderOf("no-colon"), "");
}

// Both playlist pages in the app's root view over a temporary library, through the real
// playlist manager; the player route shows an empty page.
class PlaylistPagesTest : public TempDirTest {
protected:
    // The providers are set before any page is pushed, so that pages reading them get the
    // temporary database, this router and the fake thumbnails.
    PlaylistPagesTest() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        ProviderContainer& c = app.container();
        // The container does not own the database. `db` is declared before `app`, so it is still
        // there while the app is torn down.
        c.provide(databaseProvider, unowned(*db));
        c.provide(routerProvider, unowned(app.router()));
        c.provide(smbThumbnailServiceProvider,
                  std::static_pointer_cast<SmbThumbnailService>(thumbnails));
        attachBuiltPages(app.router());
        // Attached after the built pages so that the player route shows this stub, and a test can
        // check that the player opened without any playback.
        app.router().attachPageUrl(
            QStringLiteral("player"),
            app.writeQml(QStringLiteral("StubPlayer.qml"),
                         "import QtQuick\nItem { objectName: \"stubPlayer\" }\n"));
    }

    // The first read creates the manager and starts its first load. A test that needs the page to
    // do this must not call it beforehand, nor use the helpers built on it.
    PlaylistManager& manager() { return app.container().read(playlistManagerProvider); }
    // An ASSERT in a helper returns from the helper alone, so on a timeout the test goes on with
    // the failure recorded.
    void loaded() {
        ASSERT_TRUE(processEventsUntil([&] { return !manager().state().isLoading; }));
    }
    // A playlist of `paths` on source "s1", made a second after the one before.
    PlaylistModel makePlaylist(const QString& name, const QStringList& paths = {}) {
        // The list is sorted by change time, so two playlists made at the same scripted moment
        // would have no sure order.
        clock.advance(1s);
        const PlaylistModel made = runTask(manager().createPlaylist(name));
        for (const QString& path : paths)
            add(made.id, path);
        return made;
    }
    void add(const QString& playlistId, const QString& path) {
        clock.advance(1s);
        // The last part of the path, so "/Shows/b:c.mkv" is titled "b:c.mkv".
        const QString title = path.section(u'/', -1);
        runTask(manager().addToPlaylist(path, playlistId, QStringLiteral("s1"), std::nullopt,
                                        title, 61'000));
    }
    // Reads from the store through the manager, while shownRefs() reads the page's model.
    // Comparing the two shows whether the screen and the store agree.
    std::vector<PlaylistItemModel> stored(const QString& playlistId) {
        return runTask(manager().getPlaylistItems(playlistId));
    }
    QStringList storedRefs(const QString& playlistId) {
        QStringList refs;
        for (const PlaylistItemModel& item : stored(playlistId))
            refs << item.mediaRefId;
        return refs;
    }
    QStringList shownRefs(PlaylistDetailPageModel* page) {
        QStringList refs;
        for (const PlaylistItemModel& item : page->itemsModel()->items())
            refs << item.mediaRefId;
        return refs;
    }
    // Searches the whole window, dialogs and menus included. With several detail pages stacked the
    // name alone may match a lower one, so use onDetail() for their items.
    QQuickItem* visual(const QString& name) {
        return findVisualItem(app.window().contentItem(), name);
    }
    // The page item of the current route named `objectName`, or nullptr.
    QQuickItem* topItem(const QString& objectName) {
        // Pages under the top one can stay in the item tree with the same object name, so the
        // route has to match as well. The search goes depth first and needs a std::function
        // because a lambda can't name itself.
        AppRoute* route = app.router().currentRoute();
        std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* item) -> QQuickItem* {
            if (item->objectName() == objectName &&
                item->property("route").value<AppRoute*>() == route)
                return item;
            for (QQuickItem* child : item->childItems()) {
                if (QQuickItem* found = find(child))
                    return found;
            }
            return nullptr;
        };
        return find(app.window().contentItem());
    }
    // The model of the page on top.
    template <typename Model> Model* topPage(const QString& objectName) {
        // Looks the page up again on each turn until it has a model of the asked type. On a
        // timeout it records a failure and returns nullptr, which callers should check before they
        // go on.
        Model* model = nullptr;
        processEventsUntil([&] {
            QQuickItem* page = topItem(objectName);
            model = page ? page->property("model").value<Model*>() : nullptr;
            return model != nullptr;
        });
        if (!model)
            ADD_FAILURE() << "no " << objectName.toStdString();
        return model;
    }
    // An item of the detail page on top.
    QQuickItem* onDetail(const QString& name) {
        QQuickItem* page = topItem(QStringLiteral("playlistDetailPage"));
        return page ? findVisualItem(page, name) : nullptr;
    }
    PlaylistDetailPageModel* openDetail(const QString& location) {
        app.router().push(location);
        PlaylistDetailPageModel* page =
            topPage<PlaylistDetailPageModel>(QStringLiteral("playlistDetailPage"));
        // A function that returns a value can't use the ASSERT macros, so the failure is added by
        // hand and the page is still returned.
        if (page && !processEventsUntil([&] { return !page->loading(); }))
            ADD_FAILURE() << "the page did not settle";
        // Loading has ended in the model, but the view may still have rows to build from it.
        settle();
        return page;
    }
    // The condition is never true, so this processes events for the whole time given. It is real
    // time and does not move the scripted clock.
    void settle(std::chrono::milliseconds time = 60ms) {
        processEventsUntil([] { return false; }, time);
    }
    void key(Qt::Key k) {
        // Past a route's opening transition, which keys do not reach, and the focus guard of
        // the control that has the focus.
        settle(200ms);
        timers.advance(500ms);
        QTest::keyPress(&app.window(), k);
        QTest::keyRelease(&app.window(), k);
        settle(30ms);
    }
    // The first advance gets past the focus guard. The second comes between press and release, so
    // the hold timer runs out while the key is still down; sent after the release it would be an
    // ordinary select.
    void longSelect() {
        settle(200ms);
        clock.advance(500ms);
        QTest::keyPress(&app.window(), Qt::Key_Return);
        timers.advance(700ms);
        QTest::keyRelease(&app.window(), Qt::Key_Return);
        settle(30ms);
    }
    // Compares the object name alone. Where several rows share a name, as the video cards do, this
    // does not say which of them has the focus.
    bool focusOn(const QString& name) {
        return processEventsUntil([&] {
            QQuickItem* focus = app.window().activeFocusItem();
            return focus && focus->objectName() == name;
        });
    }
    // Sets the text property directly, so no key events reach the field.
    void typeInto(const QString& fieldName, const QString& text) {
        QQuickItem* field = visual(fieldName);
        ASSERT_NE(field, nullptr);
        field->setProperty("text", text);
    }
    // The position badge of the detail page's row of `mediaRefId`.
    QString badgeOf(const QString& mediaRefId) {
        QQuickItem* row = onDetail("playlistRow_" + mediaRefId);
        QQuickItem* badge = row ? findVisualItem(row, "playlistRowPositionText") : nullptr;
        return badge ? badge->property("text").toString() : QStringLiteral("<none>");
    }
    // Empties the queue while reading it, so a later call returns newer messages only. Check the
    // tone of the current one before calling this.
    QStringList snackTexts() {
        QStringList texts;
        SnackBarQueue& bars = app.router().snackBars();
        while (bars.isShowing()) {
            texts << bars.current().text;
            bars.hideCurrent();
        }
        return texts;
    }
    bool modalOpen() { return app.router().currentRoute()->isModal(); }

    // The order of these members matters: the timers use the clock, the view timers use the
    // timers, and `app` comes last so that it is destroyed first, while everything it borrows
    // still exists.
    ScriptedClock clock;
    ScriptedTimers timers{clock};
    ScopedInstance<ViewTimers> viewTimers{ViewTimers{timers.starter()}};
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    // Shared with the container, so a test can read what the pages have queued.
    std::shared_ptr<FakeSmbThumbnailService> thumbnails =
        std::make_shared<FakeSmbThumbnailService>();
    AppViewFixture app;
};

TEST_F(PlaylistPagesTest, ARowDroppedBelowTheThirdEndsThirdOnScreenAndInTheStore) {
    loaded();
    const PlaylistModel trip = makePlaylist("Trip", {"/a.mkv", "/b.mkv", "/c.mkv", "/d.mkv"});
    PlaylistDetailPageModel* page = openDetail("/playlists/" + trip.id);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->content(), "list");
    EXPECT_EQ(page->title(), "Trip");
    // One batch with all the references in row order, not one request per row.
    ASSERT_EQ(thumbnails->enqueuedRefs.size(), 1u);
    EXPECT_EQ(thumbnails->enqueuedRefs[0],
              (QStringList{"s1:/a.mkv", "s1:/b.mkv", "s1:/c.mkv", "s1:/d.mkv"}));

    // The list reports the gap below row 2; the row lands at index 2, on screen before the
    // store has it.
    const QStringList moved{"s1:/b.mkv", "s1:/c.mkv", "s1:/a.mkv", "s1:/d.mkv"};
    // Gap 3 with row 0 taken out is index 2. The task is started but not waited for, so the next
    // check sees the order before the write is known to have ended.
    const SharedFuture<void> storing = startTask(page->reorderItems(0, 3));
    EXPECT_EQ(shownRefs(page), moved);
    // Waits for the write to finish; from here on the store can be read.
    outcomeOf(storing);
    EXPECT_EQ(storedRefs(trip.id), moved);
    std::vector<qint64> positions;
    for (const PlaylistItemModel& item : stored(trip.id))
        positions.push_back(item.position);
    // The whole list is numbered anew without gaps, not just the moved row.
    EXPECT_EQ(positions, (std::vector<qint64>{0, 1, 2, 3}));
    // Gives a reload or an update from the store time to arrive, which must not put the old order
    // back.
    settle();
    EXPECT_EQ(shownRefs(page), moved);
    EXPECT_EQ(badgeOf("s1:/a.mkv"), "3");
    EXPECT_EQ(badgeOf("s1:/b.mkv"), "1");
    EXPECT_EQ(page->content(), "list");
    EXPECT_EQ(thumbnails->enqueuedRefs.size(), 1u) << "a reorder does not reload";
    EXPECT_NE(onDetail("playlistRow_s1:/a.mkv"), nullptr);
}

TEST_F(PlaylistPagesTest, TheRouteWaitsForTheFirstLoadAndNamesAnUnknownPlaylist) {
    QString tripId;
    {
        // A second manager on the same database fills it, and the block ends its life before the
        // page opens. The container's own manager stays unmade, so the page has to wait for a
        // first load.
        PlaylistManager seeder(*db);
        ASSERT_TRUE(processEventsUntil([&] { return !seeder.state().isLoading; }));
        tripId = runTask(seeder.createPlaylist("Trip")).id;
        runTask(seeder.addToPlaylist("/a.mkv", tripId, "s1", std::nullopt, "a.mkv"));
        // The liked list takes items without having been created here.
        runTask(seeder.addToPlaylist("/x.mkv", kLikedPlaylistId, "s1", std::nullopt, "x.mkv"));
        runTask(seeder.addToPlaylist("/y.mkv", kLikedPlaylistId, "s1", std::nullopt, "y.mkv"));
    }
    // The page's own read starts the manager: its first load has not ended when it looks.
    ASSERT_FALSE(app.container().exists(playlistManagerProvider));
    PlaylistDetailPageModel* trip = openDetail("/playlists/" + tripId);
    ASSERT_NE(trip, nullptr);
    EXPECT_EQ(trip->content(), "list");
    EXPECT_EQ(trip->title(), "Trip");
    EXPECT_EQ(shownRefs(trip), QStringList{"s1:/a.mkv"});

    // Pushed on top of the first detail page, which is why the lookup goes by route.
    PlaylistDetailPageModel* liked = openDetail("/playlists/liked");
    ASSERT_NE(liked, nullptr);
    EXPECT_EQ(shownRefs(liked), (QStringList{"s1:/x.mkv", "s1:/y.mkv"}));
    EXPECT_EQ(liked->title(), "Liked");

    PlaylistDetailPageModel* unknown = openDetail("/playlists/nope");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->content(), "error");
    // With no playlist to name, the title falls back to the general one.
    EXPECT_EQ(unknown->title(), "Playlists");
    QQuickItem* text = onDetail("playlistDetailErrorText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("text").toString(), "Playlist not found");
    // "Go back" has the focus and pops the page.
    ASSERT_TRUE(focusOn("playlistDetailGoBack")) << app.focused();
    // Read before the key, so that the check is for exactly one page popped.
    const qsizetype depth = app.router().routes().size();
    key(Qt::Key_Return);
    EXPECT_TRUE(processEventsUntil([&] { return app.router().routes().size() == depth - 1; }));
}

TEST_F(PlaylistPagesTest, AFailedItemQueryShowsItsTextInTheErrorState) {
    loaded();
    const PlaylistModel trip = makePlaylist("Trip", {"/a.mkv"});
    // The table is dropped after the playlist exists, so the page finds the playlist and fails on
    // its items. This is a different path to the error state from the unknown id, and it shows the
    // database's own message.
    runTask(db->run([](DbConnection& c) {
        return c.execute(QStringLiteral("DROP TABLE playlist_items"));
    }));
    PlaylistDetailPageModel* page = openDetail("/playlists/" + trip.id);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->content(), "error");
    EXPECT_TRUE(page->errorText().contains("no such table: playlist_items"))
        << page->errorText().toStdString();
    QQuickItem* text = onDetail("playlistDetailErrorText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("text").toString(), page->errorText());
}

TEST_F(PlaylistPagesTest, SelectQueuesEveryRowFromTheChosenOneAndOpensThePlayerOnce) {
    loaded();
    // Two folders and a file name with a colon: cutting the reference "s1:/Shows/b:c.mkv" at the
    // last colon would lose part of the path.
    const PlaylistModel trip = makePlaylist("Trip", {"/Shows/a.mkv", "/Shows/b:c.mkv", "/d.mkv"});
    PlaylistDetailPageModel* page = openDetail("/playlists/" + trip.id);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(focusOn("videoItemCardFocus")) << app.focused();
    // The focus starts on the first row, so one Down makes index 1 the chosen one. The whole list
    // is still queued, with the rows before it included.
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return visual("stubPlayer") != nullptr; }));
    // A copy, so the checks below work on one unchanging state.
    const PlayQueueState queue = app.container().read(playQueueProvider).state();
    ASSERT_EQ(queue.items.size(), 3u);
    EXPECT_EQ(queue.currentIndex, 1);
    EXPECT_EQ(queue.items[1].url(), "/Shows/b:c.mkv");
    EXPECT_EQ(queue.items[1].path(), "/Shows/b:c.mkv");
    EXPECT_EQ(queue.items[1].sourceId(), "s1");
    EXPECT_EQ(queue.items[1].title(), "b:c.mkv");
    EXPECT_EQ(queue.items[1].origin(), PlaybackOrigin::other);
    EXPECT_TRUE(queue.items[1].metadata().has_value());
    const auto* shown =
        static_cast<const PlayerMediaItem*>(app.router().currentRoute()->extra().constData());
    EXPECT_EQ(shown->path(), "/Shows/b:c.mkv");

    // Two selects within one frame open one player.
    app.router().pop();
    settle();
    const qsizetype depth = app.router().routes().size();
    // No events are processed between the two calls. The first one wins: a single route is added
    // and the queue stays at index 2.
    page->playAt(2);
    page->playAt(0);
    EXPECT_EQ(app.router().routes().size(), depth + 1);
    EXPECT_EQ(app.container().read(playQueueProvider).state().currentIndex, 2);
}

TEST_F(PlaylistPagesTest, TheRowMenuRemovesAndTheLastRemovalShowsTheEmptyState) {
    loaded();
    const PlaylistModel trip = makePlaylist("Trip", {"/a.mkv", "/b.mkv"});
    PlaylistDetailPageModel* page = openDetail("/playlists/" + trip.id);
    ASSERT_NE(page, nullptr);
    // The store numbers a new list's items from 0; the badges count the rows from one.
    EXPECT_EQ(stored(trip.id)[0].position, 0);
    EXPECT_EQ(badgeOf("s1:/a.mkv"), "1");
    EXPECT_EQ(badgeOf("s1:/b.mkv"), "2");
    ASSERT_TRUE(focusOn("videoItemCardFocus")) << app.focused();

    // Dismissed without a choice: nothing changes.
    longSelect();
    // The menu belongs to the focused row, so its title has to be that row's file name.
    ASSERT_TRUE(processEventsUntil([&] { return visual("tvMenuRow0") != nullptr; }));
    EXPECT_EQ(visual("tvMenuRow0")->property("title").toString(), "Remove from playlist");
    EXPECT_EQ(visual("tvMenuTitle")->property("text").toString(), "a.mkv");
    key(Qt::Key_Escape);
    // The menu's items have to be gone before the focus is looked for on the list again.
    ASSERT_TRUE(processEventsUntil([&] { return visual("tvMenu") == nullptr; }));
    EXPECT_EQ(storedRefs(trip.id).size(), 2);

    ASSERT_TRUE(focusOn("videoItemCardFocus")) << app.focused();
    longSelect();
    ASSERT_TRUE(focusOn("tvMenuRow0")) << app.focused();
    key(Qt::Key_Return);
    // The menu's action ends later than the key press, so the model is waited for; the store is
    // read once the row has left the screen.
    ASSERT_TRUE(processEventsUntil([&] { return shownRefs(page) == QStringList{"s1:/b.mkv"}; }));
    EXPECT_EQ(storedRefs(trip.id), QStringList{"s1:/b.mkv"});
    EXPECT_EQ(badgeOf("s1:/b.mkv"), "1") << "no gap where the removed row was";

    // Called on the model directly, since the menu's way to it was covered above. It removes the
    // last item, and the page must change to its empty state without being opened again.
    page->removeAt(0);
    ASSERT_TRUE(processEventsUntil([&] { return page->content() == u"empty"; }));
    EXPECT_TRUE(storedRefs(trip.id).isEmpty());
    QQuickItem* empty = onDetail("playlistDetailEmptyTitle");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->property("text").toString(), "Playlist is empty");
}

TEST_F(PlaylistPagesTest, WithOnlyTheLikedListTheEmptyStateCreatesATrimmedName) {
    loaded();
    // The liked list exists in the store but is not listed, so a fresh library shows the empty
    // state with its create button focused.
    app.router().push("/playlists");
    PlaylistPageModel* page = topPage<PlaylistPageModel>(QStringLiteral("playlistPage"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(focusOn("playlistsEmptyCreate")) << app.focused();
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return visual("playlistNameCard") != nullptr; }));
    EXPECT_EQ(visual("playlistNameTitle")->property("text").toString(), "Create Playlist");

    // Blank: the button does nothing and the dialog stays.
    typeInto("playlistNameInput", "   ");
    QMetaObject::invokeMethod(visual("playlistNameConfirm"), "pressed");
    // Nothing should happen, so there is no state to wait for; this gives the dialog time to close
    // if it were going to.
    settle();
    ASSERT_TRUE(modalOpen());
    // The enter key does not confirm either.
    typeInto("playlistNameInput", "  Road trip  ");
    key(Qt::Key_Return);
    ASSERT_TRUE(modalOpen());
    QMetaObject::invokeMethod(visual("playlistNameConfirm"), "pressed");
    // The page's list leaves out the liked one, so the new playlist is the single entry.
    ASSERT_TRUE(processEventsUntil([&] { return page->playlists().size() == 1; }));
    EXPECT_EQ(page->playlists()[0].toMap().value("name").toString(), "Road trip");
    // The message has the trimmed name, and reading it empties the queue for the error checked
    // later.
    EXPECT_EQ(snackTexts(), QStringList{"Playlist \"Road trip\" created"});
    ASSERT_TRUE(processEventsUntil([&] { return visual("playlistTile_Road trip") != nullptr; }));
    EXPECT_EQ(findVisualItem(visual("playlistTile_Road trip"), "playlistTileCount")
                  ->property("text")
                  .toString(),
              "0 items");

    // The library keeps 100 characters of a name: a longer one stays whole in the field, and
    // the store's refusal is said in red.
    page->createPlaylist();
    ASSERT_TRUE(processEventsUntil([&] { return visual("playlistNameCard") != nullptr; }));
    // 60 and 60 make 120 characters, above the limit of 100.
    const QString longName = QString(60, u'a') + QString(60, u'b');
    // Pasted into the text input itself.
    findVisualItem(visual("playlistNameInput"), "adaptiveTextFieldInput")
        ->setProperty("text", longName);
    // The field must not cut the text, or the refusal below would never be reached.
    EXPECT_EQ(visual("playlistNameInput")->property("text").toString(), longName);
    QMetaObject::invokeMethod(visual("playlistNameConfirm"), "pressed");
    ASSERT_TRUE(processEventsUntil([&] { return app.router().snackBars().isShowing(); }));
    // Checked first, because snackTexts() takes the message off the queue.
    EXPECT_EQ(app.router().snackBars().current().tone, SnackBarTone::error);
    EXPECT_EQ(snackTexts(),
              QStringList{"Error: name: is 120 characters long, above the maximum of 100"});
    // The refused name has left no entry behind.
    EXPECT_EQ(page->playlists().size(), 1);
}

TEST_F(PlaylistPagesTest, RenameAndDeleteFromATilesOptions) {
    loaded();
    makePlaylist("Old", {"/a.mkv"});
    makePlaylist("Newer");
    app.router().push("/playlists");
    PlaylistPageModel* page = topPage<PlaylistPageModel>(QStringLiteral("playlistPage"));
    ASSERT_NE(page, nullptr);
    // "Newer" was made later and so has index 0, with "Old" at index 1. The index arguments
    // further down follow this order.
    ASSERT_EQ(page->playlists().size(), 2);
    EXPECT_EQ(page->playlists()[0].toMap().value("name").toString(), "Newer");
    // The tiles' staggered entrance; one still transparent is no place for the focus to go.
    timers.advance(1s);
    settle();
    ASSERT_TRUE(focusOn("playlistTile_Newer")) << app.focused();
    key(Qt::Key_Right);
    ASSERT_TRUE(focusOn("playlistTile_Old")) << app.focused();

    // Rename to the same name after trimming: nothing is written.
    longSelect();
    // The long press opens the options of the focused tile, with Rename first to take the focus.
    ASSERT_TRUE(focusOn("playlistOptionsRename")) << app.focused();
    EXPECT_EQ(visual("playlistOptionsName")->property("text").toString(), "Old");
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return visual("playlistNameCard") != nullptr; }));
    EXPECT_EQ(visual("playlistNameTitle")->property("text").toString(), "Rename Playlist");
    EXPECT_EQ(visual("playlistNameInput")->property("text").toString(), "Old");
    typeInto("playlistNameInput", " Old ");
    QMetaObject::invokeMethod(visual("playlistNameConfirm"), "pressed");
    ASSERT_TRUE(processEventsUntil([&] { return !modalOpen(); }));
    settle();
    // Were the rename written, the new change time would have moved "Old" to index 0.
    EXPECT_EQ(page->playlists()[1].toMap().value("name").toString(), "Old")
        << "an unchanged name leaves the change time alone";

    // A new name makes it the newest.
    page->showOptions(1);
    ASSERT_TRUE(focusOn("playlistOptionsRename")) << app.focused();
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return visual("playlistNameCard") != nullptr; }));
    typeInto("playlistNameInput", "  Best of  ");
    QMetaObject::invokeMethod(visual("playlistNameConfirm"), "pressed");
    // The rename sets a new change time, so the playlist moves from index 1 to index 0, where the
    // later steps look for it.
    ASSERT_TRUE(processEventsUntil([&] {
        return page->playlists()[0].toMap().value("name").toString() == u"Best of";
    }));
    // A successful rename shows no message, unlike creating or deleting.
    EXPECT_TRUE(snackTexts().isEmpty());

    // A name the store refuses keeps the old one and is said in red.
    page->showOptions(0);
    ASSERT_TRUE(focusOn("playlistOptionsRename")) << app.focused();
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return visual("playlistNameCard") != nullptr; }));
    // 101 characters, one above the limit.
    typeInto("playlistNameInput", QString(101, u'x'));
    QMetaObject::invokeMethod(visual("playlistNameConfirm"), "pressed");
    ASSERT_TRUE(processEventsUntil([&] { return app.router().snackBars().isShowing(); }));
    EXPECT_EQ(app.router().snackBars().current().tone, SnackBarTone::error);
    EXPECT_EQ(snackTexts(),
              QStringList{"Error: name: is 101 characters long, above the maximum of 100"});
    EXPECT_EQ(page->playlists()[0].toMap().value("name").toString(), "Best of");

    // Delete asks first, with Cancel focused; Delete removes it and says so.
    page->showOptions(0);
    ASSERT_TRUE(focusOn("playlistOptionsRename")) << app.focused();
    key(Qt::Key_Down);
    ASSERT_TRUE(focusOn("playlistOptionsDelete")) << app.focused();
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return visual("exitConfirmCancel") != nullptr; }));
    // Return goes to Cancel because it has the focus, so a viewer who presses it twice deletes
    // nothing.
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return !modalOpen(); }));
    settle();
    EXPECT_EQ(page->playlists().size(), 2) << "Cancel keeps it";

    page->showOptions(0);
    ASSERT_TRUE(focusOn("playlistOptionsRename")) << app.focused();
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return visual("exitConfirmCancel") != nullptr; }));
    // Moves from Cancel to Delete before confirming.
    key(Qt::Key_Right);
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return page->playlists().size() == 1; }));
    EXPECT_EQ(snackTexts(), QStringList{"Best of deleted"});
    EXPECT_EQ(page->playlists()[0].toMap().value("name").toString(), "Newer");
    // The manager's list still has entries after the delete.
    EXPECT_FALSE(manager().state().playlists.empty());
}

TEST_F(PlaylistPagesTest, OpeningATileHandsTheDetailPageThePlaylistItself) {
    loaded();
    makePlaylist("Trip", {"/a.mkv"});
    app.router().push("/playlists");
    ASSERT_NE(topPage<PlaylistPageModel>(QStringLiteral("playlistPage")), nullptr);
    // Both pages must report the same ambient variant, so this is compared again once the detail
    // page is on top.
    EXPECT_EQ(ambientVariantBehind(topItem(QStringLiteral("playlistPage"))), "playlists");
    ASSERT_TRUE(focusOn("playlistTile_Trip")) << app.focused();
    key(Qt::Key_Return);
    // Waits for the page and its model, not for the items, so that the title can be checked while
    // the load may still be running.
    PlaylistDetailPageModel* detail =
        topPage<PlaylistDetailPageModel>(QStringLiteral("playlistDetailPage"));
    ASSERT_NE(detail, nullptr);
    // The name shows before the items have come.
    EXPECT_EQ(detail->title(), "Trip");
    ASSERT_TRUE(processEventsUntil([&] { return detail->content() == u"list"; }));
    // The tile passes the playlist along with the route instead of pushing "/playlists/" and its
    // id, so the route has no location of its own.
    EXPECT_EQ(app.router().currentRoute()->location(), "") << "not the id's location";
    EXPECT_EQ(ambientVariantBehind(topItem(QStringLiteral("playlistDetailPage"))), "playlists");
}

} // namespace
} // namespace kestro::test

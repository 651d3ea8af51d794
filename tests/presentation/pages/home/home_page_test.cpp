/*
 * Checks the home page's grid from its layout arithmetic up to focus, sorting and the back key.
 * The first tests call the layout functions directly with tables of numbers. The rest fill the
 * library through the real managers, show the page and compare the cards in grid order, often
 * together with the sort orders stored in the database. Sort mode is entered through its provider
 * and then driven by keys or the mouse. Writes land asynchronously, so card order is polled before
 * the test reads anything that depends on it.
 */
#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "data/models/local_config.h"
#include "domain/history/history_providers.h"
#include "domain/playlist/playlist_providers.h"
#include "domain/security/credential_vault.h"
#include "domain/security/vault_providers.h"
#include "domain/sources/source_providers.h"
#include "domain/tag/tag_providers.h"
#include "presentation/pages/home/home_page_fixture.h"
#include "presentation/pages/home/home_sort_row_item.h"
#include "presentation/pages/home/source_grid_model.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/browser_providers.h"
#include "presentation/providers/library_providers.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "support/app_view_fixture.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/unowned.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

TEST(HomeGridLayoutTest, ColumnsByWidth) {
    struct Case {
        qreal width;
        qreal height;
        int columns;
    };
    // The widths sit on both sides of a step: 599 gives 2 columns and 600 gives 3, 1199 gives 4
    // and 1200 gives 5. The height counts too, as 600 wide gets 3 columns at a height of 900 but 4
    // at 500.
    const Case cases[] = {{599, 900, 2}, {600, 900, 3}, {600, 500, 4}, {1199, 800, 4},
                          {1200, 800, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(homeGridColumns(c.width, c.width, c.height), c.columns) << c.width;
}

TEST(HomeGridLayoutTest, CardAddressesLoseCredentialsAndScheme) {
    // Builds a source with one config entry, enough because each type takes its address from its
    // own key.
    auto address = [](SourceType type, const char* key, const char* value) {
        MediaSource source;
        source.type = type;
        source.config = {{key, value}};
        return sourceCardAddress(source).toStdString();
    };
    EXPECT_EQ(address(SourceType::m3u8, "playlistUrl",
                      "http://u:p@h/get.php?username=u&password=p"),
              "h/get.php");
    EXPECT_EQ(address(SourceType::webdav, "serverUrl", "https://dav.example:8443/files"),
              "dav.example:8443/files");
    // A local path has no scheme to cut and is shown whole.
    EXPECT_EQ(address(SourceType::local, "rootPath", "/home/me/Videos"), "/home/me/Videos");
    EXPECT_EQ(address(SourceType::emby, "url", "http://10.0.0.2:8096"), "10.0.0.2:8096");
    // A type whose config holds nothing to show as an address gives an empty text, not an error.
    EXPECT_EQ(address(SourceType::smb, "path", "x"), "");
}

TEST(HomeGridLayoutTest, ADroppedRowLandsBeforeTheGapItWasDroppedIn) {
    // Five rows 100 apart: the row's middle moved by dy decides the gap, counted before the
    // row left its place.
    struct Case {
        int from;
        qreal dy;
        int gap;
        int target;
    };
    // The gap equals the number of row middles above the moved one. Row 1 has its middle at 150;
    // moved by 250 it is at 400, below the middles 50, 150, 250 and 350, so the gap is 4. Moved by
    // 40 it is at 190, which gives gap 2. The last two cases go far past the ends and stop at gaps
    // 5 and 0.
    const Case cases[] = {{1, 250, 4, 3}, {1, 0, 1, 1}, {1, 40, 2, 1},  {1, 110, 3, 2},
                          {3, -260, 1, 1}, {0, 900, 5, 4}, {4, -900, 0, 0}};
    for (const Case& c : cases) {
        const int gap = sortDropIndex(c.from, c.dy, 100, 5);
        EXPECT_EQ(gap, c.gap) << c.from << " by " << c.dy;
        // Taking the row out closes its old place, so a gap below it counts one less: from 1, gap
        // 4 becomes place 3 and gap 2 becomes place 1, where it started. A gap at or above the row
        // stays as it is, as from 3 to gap 1.
        EXPECT_EQ(sortDropTarget(c.from, gap), c.target) << c.from << " by " << c.dy;
    }
}

class HomePageTest : public HomeFixture {};

TEST_F(HomePageTest, GridShowsSourcesPlaylistsAndShortcutsInOrderWithTheAddCardLast) {
    addLocal("A");
    const PlaylistModel p = runTask(playlists().createPlaylist("P"));
    addLocal("B");
    // Each new entry goes after every source and playlist.
    const std::map<QString, qint64> orders = storedOrders();
    ASSERT_LT(orders.at("A"), p.sortOrder);
    ASSERT_LT(p.sortOrder, orders.at("B"));
    // Lets the expected lists call the playlist "P"; the fixture records ids just for the sources
    // it adds.
    ids["P"] = p.id;
    runTask(playlists().addToPlaylist("/a.mkv", "liked", "s1", std::nullopt, "a.mkv",
                                      std::nullopt));
    TagManager& tags = app.container().read(tagManagerProvider);
    processEventsUntil([&tags] { return !tags.state().isLoading; });
    const QString tag = runTask(tags.createTag("t", "#123456")).id;
    runTask(tags.setMediaTags("s1:/a.mkv", {tag}));

    ASSERT_NE(showHome(), nullptr);
    // A, P and B follow their stored order, sources and playlists mixed. The shortcuts come after
    // them whatever their age, and the add card closes the grid.
    EXPECT_TRUE(showsCards({"A", "P", "B", "tags", "favorites", "history", "add"}));
    EXPECT_EQ(card("P")->property("subtitle").toString(), "");
    EXPECT_EQ(card("favorites")->property("subtitle").toString(), "1 items");
    // No continue-watching row: the first card took the focus.
    EXPECT_EQ(app.focused(), focusedCard("A"));
}

// The first tagging brings the Tags card while the home is shown, as a like brings Favorites.
TEST_F(HomePageTest, TaggingAnItemBringsTheTagsCardAtOnce) {
    addLocal("A");
    TagManager& tags = app.container().read(tagManagerProvider);
    processEventsUntil([&tags] { return !tags.state().isLoading; });
    ASSERT_NE(showHome(), nullptr);
    // The list without "tags" is asserted first, so that the card seen later is known to come from
    // the tagging.
    ASSERT_TRUE(showsCards({"A", "history", "add"}));

    const QString tag = runTask(tags.createTag("t", "#123456")).id;
    runTask(tags.setMediaTags(ids["A"] + ":/a.mkv", {tag}));
    EXPECT_TRUE(showsCards({"A", "tags", "history", "add"}));
}

TEST_F(HomePageTest, SourceCardsShowTheirAddressOrHowFreshTheirPlaylistIs) {
    LoopbackHttpServer server;
    server.route("GET", "/get.php", HttpReply::text("#EXTM3U\n#EXTINF:-1,One\nhttp://127.0.0.1:9/1\n"));
    addLocal("Films");
    // Carries credentials twice, before the host and in the query, and the subtitle must show
    // neither.
    const QString url = QStringLiteral("http://u:p@127.0.0.1:%1/get.php?username=u&password=p")
                            .arg(server.port());
    const QString tv = addIptv("TV", url);
    ASSERT_NE(showHome(), nullptr);
    ASSERT_TRUE(showsCards({"Films", "TV", "history", "add"}));
    EXPECT_EQ(card("Films")->property("subtitle").toString(), temp.filePath("Films"));
    // Credentials and secret query pairs go before the scheme is cut.
    EXPECT_EQ(card("TV")->property("subtitle").toString(),
              QStringLiteral("127.0.0.1:%1/get.php").arg(server.port()));

    // The inner task yields the adapter and the outer one runs its refresh. With a cached list the
    // card changes from its address to the age of that list.
    runTask(runTask(sources().getAdapter(tv))->refresh());
    EXPECT_TRUE(processEventsUntil(
        [&] { return card("TV")->property("subtitle").toString() == "Updated Just now"; }))
        << card("TV")->property("subtitle").toString().toStdString();
    EXPECT_EQ(card("TV")->property("badge").toString(), "");
}

// The Down presses that reach an item: a key its focused child leaves unhandled goes on to
// the parents.
class DownPressesSeen : public QObject {
public:
    // The filter is a local object in the tests, and Qt drops a filter when it is destroyed, so
    // nothing has to be removed by hand.
    explicit DownPressesSeen(QObject* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down)
            ++count;
        // False lets the event go on to the item: the filter counts and must not change what the
        // key does.
        return false;
    }
};

// The home grid's list as the test sets it, for the lists the real one never gives (it
// always holds the history card).
class SetLibraryItems : public MediaLibraryItems {
public:
    using MediaLibraryItems::MediaLibraryItems;
    // Publishes the list as loaded data, in place of what the class worked out from its inputs. A
    // later change of those inputs could replace it again.
    void show(std::vector<MediaLibraryItem> items) {
        publish(AsyncValue<std::vector<MediaLibraryItem>>::data(std::move(items)));
    }
};

TEST_F(HomePageTest, DownOnTheSortButtonLandsOnTheFirstCard) {
    addLocal("A");
    ASSERT_NE(showHome(), nullptr);
    ASSERT_TRUE(showsCards({"A", "history", "add"}));
    // The grid names its first card for the focus one turn after the card appears.
    processEventsFor(50ms);
    DownPressesSeen section(app.item("homeMediaLibrary"));
    app.item("homeSortButton")->forceActiveFocus();
    key(Qt::Key_Down);
    EXPECT_EQ(app.focused(), focusedCard("A"));
    // The focus alone would not tell who handled the key, as the section might have moved it. A
    // count of 0 shows that the press did not travel past the button.
    EXPECT_EQ(section.count, 0) << "the sort button took it";
}

TEST_F(HomePageTest, WithNoEntriesDownOnTheSortButtonGoesOnToTheSection) {
    ProviderContainer& c = app.container();
    auto items = std::make_shared<SetLibraryItems>(
        c.read(sourcesProvider), c.read(playlistManagerProvider), c.read(likedCountProvider),
        c.read(tagManagerProvider), nullptr);
    // The list's own first result has to be in before the empty one is published; otherwise it
    // could arrive afterwards and bring the history card back. The 50 ms let any follow-up settle.
    ASSERT_TRUE(processEventsUntil([&] { return items->state().hasValue(); }));
    processEventsFor(50ms);
    items->show({});
    // Registered before the page is shown, so the grid is built on this list from the start.
    c.provide(mediaLibraryItemsProvider, std::static_pointer_cast<MediaLibraryItems>(items));
    ASSERT_NE(showHome(), nullptr);
    // Only the add card, and no first card named for the focus.
    ASSERT_TRUE(showsCards({"add"}));
    processEventsFor(50ms);
    DownPressesSeen section(app.item("homeMediaLibrary"));
    app.item("homeSortButton")->forceActiveFocus();
    key(Qt::Key_Down);
    // Exactly one press reached the section: with no card to go to, the button leaves the key
    // unhandled and it travels up to the parents.
    EXPECT_EQ(section.count, 1);
    EXPECT_NE(app.focused(), "homeSortButton");
}

TEST_F(HomePageTest, AContinueWatchingRowKeepsTheFocusFromTheCards) {
    addLocal("A");
    // An entry part of the way through, 30 s of 100 s, is put into the notifier the fixture
    // registered, so no history row is needed in the database.
    HistoryItem entry;
    entry.mediaRefId = ids["A"] + ":/a.mkv";
    entry.groupKey = entry.mediaRefId;
    entry.title = "a";
    entry.position = 30s;
    entry.duration = 100s;
    app.container().read(continueWatchingProvider).set({entry});
    ASSERT_NE(showHome(), nullptr);
    ASSERT_TRUE(showsCards({"A", "history", "add"}));
    ASSERT_TRUE(app.item("homeContinueWatching")->isVisible());
    processEventsFor(50ms);
    // Neither the first card nor the add card may take the focus once the row is there. The pause
    // before this gives a late autofocus the chance to show itself.
    EXPECT_FALSE(card("A")->hasActiveFocus());
    EXPECT_FALSE(app.item("addSourceCard")->hasActiveFocus());
    // The cards are still one press away from the sort button.
    app.item("homeSortButton")->forceActiveFocus();
    key(Qt::Key_Down);
    EXPECT_EQ(app.focused(), focusedCard("A"));
}

TEST_F(HomePageTest, RemovingTheFocusedEntryFocusesTheOneNowInItsPlace) {
    for (const char* name : {"A", "B", "C"})
        addLocal(name);
    ASSERT_NE(showHome(), nullptr);
    ASSERT_TRUE(showsCards({"A", "B", "C", "history", "add"}));
    // In the middle: the entry after it takes its place.
    card("B")->forceActiveFocus();
    // Deleted through the manager, not the menu, so no closing dialog moves the focus and the
    // result is down to the grid alone.
    runTask(sources().deleteSource(ids["B"]));
    app.container().read(sourcesProvider).resubscribe();
    ASSERT_TRUE(showsCards({"A", "C", "history", "add"}));
    EXPECT_TRUE(processEventsUntil([&] { return app.focused() == focusedCard("C"); }))
        << app.focused();

    // A card keeps its item across a change of order.
    QQuickItem* c = card("C");
    runTask(sources().reorderMediaLibrary({{ids["A"], true}, {ids["C"], true}}, 1, 0));
    app.container().read(sourcesProvider).resubscribe();
    ASSERT_TRUE(showsCards({"C", "A", "history", "add"}));
    // Compares the item itself, not its name. A card that was rebuilt for its new place would have
    // lost the focus it is expected to hold below.
    EXPECT_EQ(card("C"), c);
    EXPECT_EQ(app.focused(), focusedCard("C"));
}

TEST_F(HomePageTest, RemotePressesMoveTheSelectedRowOnePlaceAtATime) {
    for (const char* name : {"A", "B", "C", "D"})
        addLocal(name);
    ASSERT_NE(showHome(), nullptr);
    ASSERT_TRUE(showsCards({"A", "B", "C", "D", "history", "add"}));
    app.container().read(sortModeProvider).enterSortMode();
    // Sort mode shows the entries that can be moved; the shortcuts and the add card are gone until
    // it ends.
    ASSERT_TRUE(showsCards({"A", "B", "C", "D"}));

    row("B")->forceActiveFocus();
    // The arrows move the focus while nothing is chosen.
    key(Qt::Key_Down);
    EXPECT_EQ(app.focused(), ("sortRow_" + ids["C"]).toStdString());
    key(Qt::Key_Up);
    // Select picks the focused row, and from here on the arrows move that row instead of the
    // focus.
    key(Qt::Key_Return);
    EXPECT_EQ(sortState().selectedIndex, 1);
    EXPECT_TRUE(sortState().isMoving);

    // The second Down comes before the list caught up (nothing of the move has run yet):
    // swallowed.
    for (int press = 0; press < 2; ++press) {
        // Sent without key(), which runs events for 20 ms after each press and could let the first
        // move finish before the second press arrives.
        QTest::keyPress(&app.window(), Qt::Key_Down);
        QTest::keyRelease(&app.window(), Qt::Key_Down);
    }
    ASSERT_TRUE(showsCards({"A", "C", "B", "D"}));
    // B went from place 1 to 2 and C took place 1. Had the second press counted, B would be at 3.
    EXPECT_EQ(storedOrders(),
              (std::map<QString, qint64>{{"A", 0}, {"B", 2}, {"C", 1}, {"D", 3}}));
    EXPECT_EQ(sortState().selectedIndex, 2);
    EXPECT_FALSE(static_cast<HomeSortRowItem*>(row("B"))->movePending());

    // Caught up: the next Down moves it again; Down on the last row moves nothing.
    key(Qt::Key_Down);
    ASSERT_TRUE(showsCards({"A", "C", "D", "B"}));
    // B is at the end already, so both its index and the focus must stay where they are.
    key(Qt::Key_Down);
    EXPECT_EQ(sortState().selectedIndex, 3);
    EXPECT_EQ(app.focused(), ("sortRow_" + ids["B"]).toStdString());

    // Select again stops moving and clears the choice.
    key(Qt::Key_Return);
    EXPECT_FALSE(sortState().selectedIndex.has_value());
    EXPECT_FALSE(sortState().isMoving);
}

TEST_F(HomePageTest, AFailedMoveLetsTheRowMoveAgain800msLater) {
    for (const char* name : {"A", "B", "C"})
        addLocal(name);
    ASSERT_NE(showHome(), nullptr);
    ASSERT_TRUE(showsCards({"A", "B", "C", "history", "add"}));
    // Aborts each update of a sort order, so the move fails in the store while the rest of the
    // page works as usual.
    exec(QStringLiteral("CREATE TRIGGER refuse_order BEFORE UPDATE OF sort_order ON sources "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const std::map<QString, qint64> before = storedOrders();
    app.container().read(sortModeProvider).enterSortMode();
    ASSERT_TRUE(showsCards({"A", "B", "C"}));
    row("A")->forceActiveFocus();
    key(Qt::Key_Return);
    key(Qt::Key_Down);
    auto* moved = static_cast<HomeSortRowItem*>(row("A"));
    // The start of an 800 ms timer is the sign that the failure has come back to the row. The
    // timer is scripted and cannot run out by itself, so the state before and after it can be
    // examined at leisure.
    ASSERT_TRUE(processEventsUntil([&] {
        return std::count(timers.started.begin(), timers.started.end(), 800ms) == 1;
    }));
    EXPECT_TRUE(moved->movePending());
    EXPECT_EQ(storedOrders(), before);

    // Until the move settles every arrow is swallowed; then they move the focus again.
    timers.advance(799ms);
    key(Qt::Key_Down);
    EXPECT_EQ(app.focused(), ("sortRow_" + ids["A"]).toStdString());
    timers.advance(1ms);
    EXPECT_FALSE(moved->movePending());
    key(Qt::Key_Down);
    EXPECT_EQ(app.focused(), ("sortRow_" + ids["B"]).toStdString());
    EXPECT_TRUE(showsCards({"A", "B", "C"}));
}

TEST_F(HomePageTest, DraggingRowOneToGapFourPutsItAtThree) {
    for (const char* name : {"A", "B", "C", "D", "E"})
        addLocal(name);
    ASSERT_NE(showHome(), nullptr);
    app.container().read(sortModeProvider).enterSortMode();
    ASSERT_TRUE(showsCards({"A", "B", "C", "D", "E"}));

    QQuickItem* dragged = row("B");
    // The distance is read from the row itself, so the drag stays right if the row height or
    // spacing changes.
    const qreal pitch = dragged->property("pitch").toReal();
    // Near its top, so that two and a half rows further down stays inside the window.
    const QPoint start = dragged->mapToScene(QPointF(dragged->width() / 2, 4)).toPoint();
    QTest::mousePress(&app.window(), Qt::LeftButton, {}, start);
    // Holding the button still for the long press is what turns it into a drag; moving earlier
    // would not be the gesture under test.
    timers.advance(500ms);
    ASSERT_TRUE(dragged->property("dragging").toBool());
    // Two and a half rows put the middle of B, at 1.5 rows, at 4.0. That is below the middles of A
    // to D, so the gap is 4, and with B taken out it becomes place 3.
    const QPoint end = start + QPoint(0, int(2.5 * pitch));
    // A step on the way, so that the drag is followed over more than one move before the release.
    QTest::mouseMove(&app.window(), start + QPoint(0, int(pitch)));
    QTest::mouseMove(&app.window(), end);
    QTest::mouseRelease(&app.window(), Qt::LeftButton, {}, end);

    ASSERT_TRUE(showsCards({"A", "C", "D", "B", "E"}));
    // The rows that were passed each move up by one and E keeps its place; the stored orders stay
    // the unbroken run from 0 to 4.
    EXPECT_EQ(storedOrders(), (std::map<QString, qint64>{
                                  {"A", 0}, {"B", 3}, {"C", 1}, {"D", 2}, {"E", 4}}));
}

TEST_F(HomePageTest, LeavingSortModeFocusesTheCardOfTheLastFocusedRow) {
    for (const char* name : {"A", "B", "C"})
        addLocal(name);
    ASSERT_NE(showHome(), nullptr);
    ASSERT_TRUE(showsCards({"A", "B", "C", "history", "add"}));
    app.container().read(sortModeProvider).enterSortMode();
    ASSERT_TRUE(showsCards({"A", "B", "C"}));
    row("B")->forceActiveFocus();
    // The focus moves from B to C inside sort mode, so the test can tell the last focused row from
    // the first one. No row is chosen, and the order stays the same.
    key(Qt::Key_Down);
    ASSERT_EQ(app.focused(), ("sortRow_" + ids["C"]).toStdString());

    key(Qt::Key_Escape);
    ASSERT_TRUE(showsCards({"A", "B", "C", "history", "add"}));
    EXPECT_TRUE(processEventsUntil([&] { return app.focused() == focusedCard("C"); }))
        << app.focused();
}

TEST_F(HomePageTest, BackEndsSortModeFirstThenAsksBeforeLeaving) {
    addLocal("A");
    ASSERT_NE(showHome(), nullptr);
    ASSERT_TRUE(showsCards({"A", "history", "add"}));
    app.container().read(sortModeProvider).enterSortMode();
    ASSERT_TRUE(showsCards({"A"}));

    key(Qt::Key_Escape);
    // The first back press is used up by ending sort mode, so the exit dialog must not be open
    // yet.
    EXPECT_FALSE(app.container().read(isMediaLibrarySortModeProvider).state());
    EXPECT_TRUE(showsCards({"A", "history", "add"}));
    EXPECT_FALSE(routeNames().contains("exit-confirm"));

    key(Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().contains("exit-confirm"); }));
    // Cancel has the focus; past its guard, select closes the dialog and the page stays.
    clock.advance(500ms);
    timers.advance(500ms);
    key(Qt::Key_Return);
    EXPECT_TRUE(processEventsUntil([&] { return !routeNames().contains("exit-confirm"); }));
    EXPECT_NE(app.item("homeGrid"), nullptr);
}

} // namespace
} // namespace kestro::test

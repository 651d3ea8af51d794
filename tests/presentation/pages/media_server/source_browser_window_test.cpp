/*
 * Drives the media-server pages in a real window against a fake Emby server and checks focus, key
 * handling, scrolling, grids and sign-in failures. The fixture registers one source, "src-1", with
 * its adapter; a test then pushes a route or shows inline QML, finds items by object name and
 * reads their properties. Keys are sent straight to the window, while loads and animations are
 * waited for by polling with a time limit. An item is therefore looked up after the wait that
 * proves it exists, and server faults are set before the request they should meet.
 */
#include <QJSValue>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "core/device/device_utils.h"
#include "domain/sources/emby/emby_adapter.h"
#include "domain/sources/source_providers.h"
#include "presentation/pages/media_server/source_browser_page_model.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/focus_kit/focus_kit_controls.h"
#include "router/app_route.h"
#include "router/app_router.h"
#include "support/app_view_fixture.h"
#include "support/fake_media_server.h"
#include "support/media_server_items.h"
#include "support/media_server_sources.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/unowned.h"
#include "support/unscripted_sources.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

// Delivers the press and the release synchronously, so the handlers for both have run on return.
// The event loop is not turned in between, so two calls in a row fall within one frame. Effects
// that need a load, an animation or a posted event must still be waited for by the caller.
void tapBrowserKey(QQuickWindow& window, int key) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }
}

class SourceBrowserWindowTest : public ::testing::Test {
protected:
    // The adapter and the source share the key "src-1", which is also the id in every route the
    // tests push. The 1000 pixel width matters too: the five columns of the section test and the
    // 140 pixel cells of the collection test hold for that width.
    void SetUp() override {
        manager->adapters["src-1"] =
            std::make_shared<EmbyAdapter>(mediaServerSource(server), SavedLoginObserver{});
        // A second source value, separate from the one the adapter was built with. Only this one
        // gets the name, which the top bar's title is compared with later.
        MediaSource source = mediaServerSource(server);
        source.name = QStringLiteral("Den");
        manager->sources.insert(QStringLiteral("src-1"), source);
        app.container().provide(sourceManagerProvider, std::static_pointer_cast<SourceManager>(manager));
        app.window().resize(1000, 1080);
    }

    // Searches the window's visual tree from its root and gives null when nothing matches. The
    // item may appear late, so wait predicates call this afresh on each poll instead of keeping an
    // early result.
    QQuickItem* find(const char* name) {
        return findVisualItem(app.window().contentItem(), QLatin1String(name));
    }

    // Opens the home of "src-1" and waits until its hero, drawn, has the focus; null if not.
    QQuickItem* openHomeUntilTheHeroHasTheFocus() {
        app.router().push(QStringLiteral("/source/src-1"));
        const bool shown = processEventsUntil(
            [&] { return find("sourceHeroBanner") && find("sourceHeroBanner")->isVisible(); },
            std::chrono::milliseconds(15000));
        QQuickItem* hero = find("sourceHeroBanner");
        // The order of the conditions matters: `hero` may be null when the banner never showed,
        // and the short circuit then keeps the focus check from dereferencing it.
        if (!shown || !app.view().waitForFrame() ||
            !processEventsUntil([&] { return hero->hasActiveFocus(); }, std::chrono::milliseconds(5000))) {
            // ASSERT macros need a function returning void, so the failure is recorded by hand. It
            // doesn't stop the calling test, hence the null result that callers must assert on.
            ADD_FAILURE() << "no focused hero: " << app.focused();
            return nullptr;
        }
        return hero;
    }

    // Members are destroyed in reverse order. Declared first, the server outlives the window and
    // its pages, which may still have requests open to it.
    FakeMediaServer server{MediaServerKind::Emby};
    AppViewFixture app;
    std::shared_ptr<SourceMapSourceManager> manager = std::make_shared<SourceMapSourceManager>();
};

// Three rows of five is the most a section shows here. Sixteen cards give 15 and a link for the
// one left out; fifteen fit exactly and need no link; three are shown as a partial row.
// `threeMore` shows all its cards too, but `hasMore` alone brings up the link.
TEST_F(SourceBrowserWindowTest, SectionsShowWholeRowsAndTheLinkOnlyWhenThereIsMore) {
    QQuickItem* page = app.showPage(R"(
import QtQuick
import Kestro
Item {
    id: scene
    objectName: "page"
    anchors.fill: parent
    function makeCards(n) {
        const list = []
        for (let i = 0; i < n; ++i)
            list.push({title: "T" + i, imageUrl: "", isPlayed: false, isFavorite: false, subtitle: "", progress: 0})
        return list
    }
    Column {
        width: parent.width
        MediaGridSection { objectName: "sixteen"; width: parent.width; title: "A"; cards: scene.makeCards(16) }
        MediaGridSection { objectName: "fifteen"; width: parent.width; title: "B"; cards: scene.makeCards(15) }
        MediaGridSection { objectName: "three"; width: parent.width; title: "C"; cards: scene.makeCards(3) }
        MediaGridSection { objectName: "threeMore"; width: parent.width; title: "D"; cards: scene.makeCards(3); hasMore: true }
        MediaGridSection { objectName: "none"; width: parent.width; title: "E"; cards: [] }
    }
}
)");
    ASSERT_NE(page, nullptr);
    struct Row {
        const char* name;
        int shown;
        bool link;
    };
    for (const Row& row : {Row{"sixteen", 15, true}, Row{"fifteen", 15, false}, Row{"three", 3, false},
                           Row{"threeMore", 3, true}}) {
        QQuickItem* section = app.item(QLatin1String(row.name));
        ASSERT_NE(section, nullptr) << row.name;
        // The expected counts below are multiples of five columns, so a failure here explains
        // those that follow.
        EXPECT_EQ(section->property("metrics").toMap().value("columns").toInt(), 5) << row.name;
        EXPECT_EQ(section->property("shownCount").toInt(), row.shown) << row.name;
        EXPECT_EQ(section->property("showsLink").toBool(), row.link) << row.name;
        auto* grid = section->property("grid").value<QQuickItem*>();
        ASSERT_NE(grid, nullptr);
        // Counts the cards really built, since `shownCount` alone could be right while the grid
        // holds another number. Children with other names are not counted.
        int cards = 0;
        for (QQuickItem* child : grid->childItems())
            cards += child->objectName() == QStringLiteral("mediaCard");
        EXPECT_EQ(cards, row.shown) << row.name;
    }
    // With no cards the section must be hidden and have no height, so that it leaves no blank
    // strip in the column.
    QQuickItem* none = app.item(QStringLiteral("none"));
    EXPECT_FALSE(none->isVisible());
    EXPECT_EQ(none->height(), 0);
}

TEST_F(SourceBrowserWindowTest, TheHeroTakesTheFocusAndUpAndDownMoveBetweenItAndTheTopBar) {
    QQuickItem* hero = openHomeUntilTheHeroHasTheFocus();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(find("chromeTitle")->property("text").toString(), QStringLiteral("Den"));

    tapBrowserKey(app.window(), Qt::Key_Up);
    QQuickItem* back = find("chromeBack");
    // The move to the top bar is polled for, and asserted because the Left and Right steps below
    // start from the back button.
    ASSERT_TRUE(processEventsUntil([&] { return back->hasActiveFocus(); },
                                   std::chrono::milliseconds(2000)));
    tapBrowserKey(app.window(), Qt::Key_Left); // the first button keeps the focus
    EXPECT_TRUE(back->hasActiveFocus()) << app.focused();
    tapBrowserKey(app.window(), Qt::Key_Right);
    // Checked without a wait: moves between the top bar's buttons are expected to be finished when
    // the key event has been delivered.
    EXPECT_FALSE(back->hasActiveFocus());
    tapBrowserKey(app.window(), Qt::Key_Left);
    EXPECT_TRUE(back->hasActiveFocus());
    tapBrowserKey(app.window(), Qt::Key_Down);
    ASSERT_TRUE(processEventsUntil([&] { return hero->hasActiveFocus(); },
                                   std::chrono::milliseconds(2000)));

    // Right pages to the next title; the page's scroll grows and shifts the backdrop.
    tapBrowserKey(app.window(), Qt::Key_Right);
    ASSERT_TRUE(processEventsUntil([&] { return hero->property("currentIndex").toInt() == 1; },
                                   std::chrono::milliseconds(3000)))
        << hero->property("currentIndex").toInt();
    // The text changes through the 400 ms switch, the first title leaving under the second.
    auto* model = app.item(QStringLiteral("sourceBrowserPage"))
                      ->property("model").value<SourceBrowserPageModel*>();
    ASSERT_NE(model, nullptr);
    // Entries 0 and 1 are both read below, so fewer than two titles must stop the test here.
    ASSERT_GE(model->recentlyAdded().size(), 2u);
    QQuickItem* text = find("heroContent");
    QQuickItem* leaving = find("heroOutgoingContent");
    // During the switch both contents hold an item named "heroTitle". Searching inside one of them
    // tells the two apart, which a search of the whole window couldn't.
    const auto titleIn = [](QQuickItem* content) {
        return findVisualItem(content, QStringLiteral("heroTitle"))->property("text").toString();
    };
    // These checks have to run inside the 400 ms switch. They follow the index wait directly; a
    // long wait put before them would let the switch end and the outgoing text disappear.
    EXPECT_TRUE(hero->property("switchingContent").toBool());
    EXPECT_EQ(hero->property("switchDuration").toInt(), 400);
    EXPECT_EQ(titleIn(text), model->recentlyAdded()[1].title);
    EXPECT_EQ(titleIn(leaving), model->recentlyAdded()[0].title);
    EXPECT_TRUE(leaving->isVisible());
    // When the switch is over, the new text must be fully opaque and the old one hidden, not
    // merely covered.
    ASSERT_TRUE(processEventsUntil([&] { return !hero->property("switchingContent").toBool(); },
                                   std::chrono::milliseconds(3000)));
    EXPECT_DOUBLE_EQ(text->opacity(), 1.0);
    EXPECT_FALSE(leaving->isVisible());
    auto* scroll = find("sourceBrowserScroll");
    // The position is set directly, with no flick or animation, so the hero's bound values can be
    // read at once on the next lines.
    scroll->setProperty("contentY", 200);
    EXPECT_DOUBLE_EQ(hero->property("parallaxScale").toDouble(), 1.08);
    EXPECT_DOUBLE_EQ(hero->property("parallaxShift").toDouble(), 80);
}

TEST_F(SourceBrowserWindowTest, DownFromTheHerosNewTextReachesTheRowsAndACardBelowTheFoldScrollsUp) {
    QQuickItem* hero = openHomeUntilTheHeroHasTheFocus();
    ASSERT_NE(hero, nullptr);
    tapBrowserKey(app.window(), Qt::Key_Right);
    // Waits for the end of the switch as well as the new index, so that Down is pressed from the
    // new text once it has settled.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return hero->property("currentIndex").toInt() == 1 &&
                   !hero->property("switchingContent").toBool();
        },
        std::chrono::milliseconds(3000)));

    // Null when nothing has the focus or when the focused item isn't a card, so a wait on it also
    // passes over the hero and the links.
    const auto focusedCard = [&]() -> QQuickItem* {
        QQuickItem* item = app.window().activeFocusItem();
        return item && item->objectName() == QStringLiteral("mediaCard") ? item : nullptr;
    };
    tapBrowserKey(app.window(), Qt::Key_Down);
    ASSERT_TRUE(processEventsUntil([&] { return focusedCard() != nullptr; },
                                   std::chrono::milliseconds(2000)))
        << app.focused();

    // Down again until a card whose place lies below the first screen has the focus.
    auto* scroll = qobject_cast<QQuickItem*>(find("sourceBrowserScroll"));
    auto* content = scroll->property("contentItem").value<QQuickItem*>();
    // Gives the card's place in the scrolled content, which stays the same however far the page is
    // scrolled. `inView` below maps to the viewport instead, where the place changes with
    // `contentY`.
    const auto placeOf = [&](QQuickItem* card) {
        return card->mapRectToItem(content, QRectF(0, 0, card->width(), card->height()));
    };
    QQuickItem* card = focusedCard();
    // Stops at the first card whose bottom edge lies past the height of the viewport. In a view
    // 1000 high, a card from 500 to 770 would continue the loop and one from 800 to 1070 would end
    // it. Six steps at most keep a page with too little content from looping on.
    for (int step = 0; step < 6 && placeOf(card).bottom() <= scroll->height(); ++step) {
        tapBrowserKey(app.window(), Qt::Key_Down);
        // Requires a different card, not just some card, because the old one may still have the
        // focus when polling starts.
        ASSERT_TRUE(processEventsUntil([&] { return focusedCard() && focusedCard() != card; },
                                       std::chrono::milliseconds(2000)))
            << app.focused();
        card = focusedCard();
    }
    // The loop can also end by running out of steps. This separates that case from having found a
    // card below the fold.
    ASSERT_GT(placeOf(card).bottom(), scroll->height());
    // Both edges must be inside the viewport, so a card that is only partly scrolled in doesn't
    // count. The lambda reads `card` by reference and so uses the last card focused.
    const auto inView = [&] {
        const QRectF shown = card->mapRectToItem(scroll, QRectF(0, 0, card->width(), card->height()));
        return shown.top() >= 0 && shown.bottom() <= scroll->height();
    };
    ASSERT_TRUE(processEventsUntil(inView, std::chrono::milliseconds(3000)))
        << scroll->property("contentY").toDouble();
    // Follows from the steps above: a card whose bottom lies below the first screen can be in view
    // only if the page has scrolled.
    EXPECT_GT(scroll->property("contentY").toDouble(), 0);
}

TEST_F(SourceBrowserWindowTest, AResolvedContinueRowLeavesTheLibraryRowsCardsAsTheyWere) {
    // A series whose next episode replaces its half-watched one once its entry resolves; the
    // entry waits until the library rows are drawn.
    server.addItems(browserSeries("next", 3, [](int n) {
        // Episode 1 is half watched on the 10th, episode 2 is finished on the 11th, and episode 3
        // has no user data. The row can thus start with `next-e1` and must move on to `next-e3`,
        // the one after the latest finished episode.
        return n == 1   ? browserUserData(570, false, "2026-12-10T10:00:00.0000000Z", 95)
               : n == 2 ? browserUserData(0, true, "2026-12-11T10:00:00.0000000Z")
                        : nlohmann::ordered_json();
    }));
    // Set before the page opens, so that the episode request is caught and stays unanswered until
    // `releaseHeld`. Otherwise the entry could resolve before the library cards are recorded.
    server.fault("GET", QStringLiteral("/Shows/.*/Episodes"), {.hold = true});
    ASSERT_NE(openHomeUntilTheHeroHasTheFocus(), nullptr);
    auto* model = app.item(QStringLiteral("sourceBrowserPage"))
                      ->property("model").value<SourceBrowserPageModel*>();
    ASSERT_NE(model, nullptr);
    // Asks the model for its rows on every call, so the same lambda serves both the state before
    // the swap and the polling after it.
    const auto shows = [&](const char* id) {
        const std::vector<ContinueRow> rows = model->continueRowsForDisplay();
        return std::any_of(rows.begin(), rows.end(),
                           [&](const ContinueRow& row) { return row.displayItem().id == id; });
    };
    // Proves that the entry is still unresolved. Without this the test could pass with no
    // replacement taking place under the recorded cards.
    ASSERT_TRUE(shows("next-e1"));

    // Every card of the library rows, which sit below the continue row in the page's column.
    QQuickItem* continueSection = find("continueSection");
    ASSERT_NE(continueSection, nullptr);
    // A QPointer turns null when its item is deleted, so cards can be checked after the update
    // even if their row was rebuilt.
    std::vector<QPointer<QQuickItem>> cards;
    for (QQuickItem* section : continueSection->parentItem()->childItems()) {
        auto* grid = section->property("grid").value<QQuickItem*>();
        // Siblings without a `grid` property give a null pointer here and are skipped, as is the
        // continue row itself, whose cards are allowed to change.
        if (section == continueSection || !grid)
            continue;
        for (QQuickItem* child : grid->childItems())
            if (child->objectName() == QStringLiteral("mediaCard"))
                cards.emplace_back(child);
    }
    // With no cards recorded, the comparison at the end would be 0 with 0 and prove nothing.
    ASSERT_FALSE(cards.empty());

    server.releaseHeld();
    // The new episode must be in and the old one out; checking only for `next-e3` would accept a
    // row that shows both.
    ASSERT_TRUE(processEventsUntil([&] { return shows("next-e3") && !shows("next-e1"); },
                                   std::chrono::milliseconds(10000)));
    ASSERT_TRUE(app.view().waitForFrame());
    // A rebuilt row would have taken its cards out of the scene and deleted them later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A card counts as kept only if it still exists and still has a visual parent. The second
    // condition catches one that was taken out of the scene but not deleted.
    const auto kept = std::count_if(cards.begin(), cards.end(),
                                    [](const QPointer<QQuickItem>& card) {
                                        return card && card->parentItem();
                                    });
    EXPECT_EQ(std::size_t(kept), cards.size());
}

// The login is revoked before the page is opened, so the very first load is refused and the
// failure view takes the place of the home content.
TEST_F(SourceBrowserWindowTest, ALoginTheServerRefusesShowsSignInAgainFocused) {
    using namespace std::chrono_literals;
    server.revokeAll();
    // A minimal page stands in for the real editor. The test only needs the route to open, which
    // it reads from the router's current route name.
    app.router().attachPageUrl(QStringLiteral("edit-source"),
                               app.writeQml(QStringLiteral("EditStandIn.qml"), R"(
import QtQuick
Item { property string id }
)"));
    app.router().push(QStringLiteral("/source/src-1"));
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return find("sourceBrowserCredentialFailure") &&
                   find("sourceBrowserCredentialFailure")->isVisible();
        },
        std::chrono::milliseconds(15000)));
    EXPECT_EQ(find("sourceBrowserCredentialFailure")->property("status").toString(),
              QStringLiteral("rejectedByServer"));
    ASSERT_TRUE(app.view().waitForFrame());
    // Outlasts the action button's autofocus guard by 100 ms, so both the focus check and the
    // Return key come after the guard has run out.
    processEventsFor(DialogActionButtonItem::kAutofocusGuard + 100ms);
    QQuickItem* reenter = find("credentialAction_reenter");
    ASSERT_NE(reenter, nullptr);
    EXPECT_TRUE(reenter->hasActiveFocus()) << app.focused();
    EXPECT_NE(find("credentialAction_back"), nullptr);
    tapBrowserKey(app.window(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil(
        [&] { return app.router().currentRoute()->name() == QStringLiteral("edit-source"); }));
}

// Visits three pages in turn with a working login, then revokes it and checks that search and
// collection each show their own sign-in view.
TEST_F(SourceBrowserWindowTest, FavoritesCollectionAndSearchPagesShowTheirItemsAndTheSignInView) {
    const auto shown = [&](const char* name) { return find(name) && find(name)->isVisible(); };
    app.router().push(QStringLiteral("/source/src-1/favorites"));
    ASSERT_TRUE(processEventsUntil([&] { return shown("mediaServerGrid"); },
                                   std::chrono::milliseconds(15000)));
    // The grid can be visible before its items have arrived, so the count gets a wait of its own,
    // and the value reached is printed if it never becomes 2.
    ASSERT_TRUE(
        processEventsUntil([&] { return find("mediaServerGrid")->property("count").toInt() == 2; },
                           std::chrono::milliseconds(5000)))
        << find("mediaServerGrid")->property("count").toInt();
    app.router().pop();

    app.router().push(QStringLiteral("/source/src-1/collection/boxset-1"));
    ASSERT_TRUE(processEventsUntil([&] { return shown("collectionGrid"); },
                                   std::chrono::milliseconds(15000)));
    EXPECT_EQ(find("collectionGrid")->property("count").toInt(), 2);
    // 1000 wide: 968 across, seven 128-wide cells 12 apart.
    EXPECT_DOUBLE_EQ(find("collectionGrid")->property("cellWidth").toDouble(), 140);
    // The route was pushed with an id and no title, so the title checked here has to come from
    // what the model loaded.
    QQuickItem* collection = app.item(QStringLiteral("sourceCollectionPage"));
    EXPECT_EQ(collection->property("model").value<QObject*>()->property("title").toString(),
              QStringLiteral("Night Collection"));
    app.router().pop();

    app.router().push(QStringLiteral("/source/src-1/search"));
    ASSERT_TRUE(processEventsUntil([&] { return find("sourceSearchPage") != nullptr; },
                                   std::chrono::milliseconds(15000)));
    QObject* search = app.item(QStringLiteral("sourceSearchPage"))->property("model").value<QObject*>();
    // The search is submitted only after the model no longer reports itself as unsupported; the
    // short pause then lets remaining events run.
    ASSERT_TRUE(processEventsUntil([&] { return !search->property("isUnsupported").toBool(); }));
    processEventsFor(std::chrono::milliseconds(100));
    QMetaObject::invokeMethod(search, "submit", Q_ARG(QString, QStringLiteral("Night")));
    ASSERT_TRUE(
        processEventsUntil([&] { return find("searchGrid")->property("count").toInt() == 1; },
                           std::chrono::milliseconds(10000)))
        << find("searchGrid")->property("count").toInt();
    EXPECT_TRUE(find("searchGrid")->isVisible());

    // A login the server no longer takes: the full-page sign-in view.
    server.revokeAll();
    // Uses a new query, so the result already found for "Night" can't answer it and the refused
    // login is met.
    QMetaObject::invokeMethod(search, "submit", Q_ARG(QString, QStringLiteral("Harbour")));
    ASSERT_TRUE(processEventsUntil([&] { return shown("searchCredentialFailure"); },
                                   std::chrono::milliseconds(10000)));
    app.router().pop();
    app.router().push(QStringLiteral("/source/src-1/collection/boxset-1"),
                      QVariantMap{{QStringLiteral("title"), QStringLiteral("Night")}});
    ASSERT_TRUE(processEventsUntil([&] { return shown("collectionCredentialFailure"); },
                                   std::chrono::milliseconds(15000)));
}

// Opening a player takes a request first, so a second select can arrive before any route has
// changed. The test checks that it neither pushes a second player nor asks for playback
// information again.
TEST_F(SourceBrowserWindowTest, TwoSelectsInOneFrameOpenThePlayerOnce) {
    using namespace std::chrono_literals;
    // A favourite episode, which a select plays.
    server.addItems({{{"Name", "Pilot"},
                      {"Id", "fav-ep"},
                      {"Type", "Episode"},
                      {"IsFolder", false},
                      {"ParentId", "season-1-1"},
                      {"DateCreated", "2024-01-01T00:00:00.0000000Z"},
                      {"UserData", {{"IsFavorite", true}, {"Played", false}}},
                      {"LocationType", "FileSystem"}}});
    // The pages open the player through the registry's router: the window's.
    app.container().provide(routerProvider, unowned(app.router()));
    app.router().attachPageUrl(QStringLiteral("player"),
                               app.writeQml(QStringLiteral("PlayerStandIn.qml"),
                                            "import QtQuick\nItem { property var item }\n"));
    app.router().push(QStringLiteral("/source/src-1/favorites"));
    // The `card` property may hold a JavaScript object, which has to be converted to a variant
    // before it can be read as a map. A plain map goes straight through.
    const auto titleOf = [](QQuickItem* card) {
        QVariant data = card->property("card");
        if (data.canConvert<QJSValue>())
            data = data.value<QJSValue>().toVariant();
        return data.toMap().value(QStringLiteral("title")).toString();
    };
    QQuickItem* card = nullptr;
    // Cards are created as the grid fills, so each poll walks the current children again until the
    // one titled "Pilot" turns up.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            QQuickItem* grid = find("mediaServerGrid");
            if (!grid || !grid->isVisible())
                return false;
            for (QQuickItem* child : grid->property("contentItem").value<QQuickItem*>()->childItems())
                if (child->objectName() == QStringLiteral("mediaCard") && titleOf(child) == "Pilot")
                    card = child;
            return card != nullptr;
        },
        std::chrono::milliseconds(15000)));
    // The first card takes the focus once drawn: the episode's card takes it after that, and
    // keeps it past its guard and the focus manager's cooldown.
    bool kept = false;
    // Another card may take the focus back after it was forced, so it is forced again until it has
    // lasted 600 ms. Five attempts limit this to about three seconds.
    for (int attempt = 0; attempt < 5 && !kept; ++attempt) {
        card->forceActiveFocus();
        processEventsFor(600ms);
        kept = card->hasActiveFocus();
    }
    ASSERT_TRUE(kept) << app.focused();

    for (int select = 0; select < 2; ++select)
        tapBrowserKey(app.window(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil(
        [&] { return app.router().currentRoute()->name() == QStringLiteral("player"); },
        std::chrono::milliseconds(10000)));
    // Gives a late second push time to happen; counting at once could miss it.
    processEventsFor(300ms);
    int players = 0;
    // Counts through the whole route stack, since the current route alone would look the same with
    // one player or with two on top of each other.
    for (AppRoute* route : app.router().routes())
        players += route->name() == QStringLiteral("player");
    EXPECT_EQ(players, 1);
    // A single journal entry shows that the second select was dropped before it reached the
    // server, not just before the second page.
    EXPECT_EQ(server.journalOf("/Items/fav-ep/PlaybackInfo").size(), 1u);
}

// The shimmer grid should choose its columns and card shape from the width: 500 gives 3 columns at
// 0.52, while 700 and 1200 give 4 and 6 at 0.54.
TEST_F(SourceBrowserWindowTest, PlaceholderGridsFollowTheWindowsWidth) {
    QQuickItem* page = app.showPage(R"(
import QtQuick
import Kestro
Item {
    objectName: "page"
    anchors.fill: parent
    MediaShimmerGrid { objectName: "shimmer"; anchors.fill: parent }
}
)");
    ASSERT_NE(page, nullptr);
    QQuickItem* grid = app.item(QStringLiteral("shimmer"));
    struct Width {
        int width;
        int columns;
        double aspect;
    };
    for (const Width& w : {Width{700, 4, 0.54}, Width{500, 3, 0.52}, Width{1200, 6, 0.54}}) {
        app.window().resize(w.width, 900);
        // Neighbouring cases expect different column counts (4, 3, 6), so the value left from the
        // previous width can't satisfy the wait. The aspect is read only after the new layout is
        // in.
        ASSERT_TRUE(
            processEventsUntil([&] { return grid->property("columns").toInt() == w.columns; },
                               std::chrono::milliseconds(2000)))
            << grid->property("columns").toInt();
        EXPECT_DOUBLE_EQ(grid->property("aspect").toDouble(), w.aspect) << w.width;
    }
}

// Sends just one half of a Return press, so a test can pass time or move the focus between the
// press and the release.
void holdBrowserKey(QQuickWindow& window, QEvent::Type type) {
    QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

TEST_F(SourceBrowserWindowTest, ASectionCardIgnoresAHeldSelectAndSeeAllAPressBegunElsewhere) {
    QQuickItem* page = app.showPage(R"(
import QtQuick
import Kestro
Item {
    id: scene
    objectName: "page"
    anchors.fill: parent
    property int taps: 0
    property int seeAlls: 0
    MediaGridSection {
        objectName: "section"
        width: parent.width
        title: "A"
        hasMore: true
        cards: [{title: "One", imageUrl: "", subtitle: ""}, {title: "Two", imageUrl: "", subtitle: ""}]
        onItemTapped: scene.taps += 1
        onSeeAll: scene.seeAlls += 1
    }
}
)");
    ASSERT_NE(page, nullptr);
    // Time is moved by hand here, so a press lasts exactly as long as the test says, however
    // slowly the test itself runs.
    ScriptedClock clock;
    QQuickItem* section = app.item(QStringLiteral("section"));
    auto* grid = section->property("grid").value<QQuickItem*>();
    QQuickItem* card = nullptr;
    // Keeps the first card found, as `!card` stops later ones from replacing it.
    for (QQuickItem* child : grid->childItems())
        if (child->objectName() == QStringLiteral("mediaCard") && !card)
            card = child;
    ASSERT_NE(card, nullptr);
    // Every focus move starts the navigation cooldown, which the clock passes each time.
    const auto focus = [&](QQuickItem* item) {
        item->forceActiveFocus();
        EXPECT_TRUE(processEventsUntil([&] { return item->hasActiveFocus(); }));
        clock.advance(std::chrono::milliseconds(600));
    };
    const auto settle = [] { processEventsFor(std::chrono::milliseconds(100)); };
    focus(card);
    holdBrowserKey(app.window(), QEvent::KeyPress);
    // Advancing the clock between the two halves turns the press into a held one, whose release
    // must not count as a tap.
    clock.advance(std::chrono::milliseconds(600));
    holdBrowserKey(app.window(), QEvent::KeyRelease);
    // A tap that arrived late would be missed by an immediate check for zero, so pending events
    // are run first.
    settle();
    EXPECT_EQ(page->property("taps").toInt(), 0);

    // A press on the card, released on See All: neither acts.
    holdBrowserKey(app.window(), QEvent::KeyPress);
    QQuickItem* link = app.item(QStringLiteral("seeAllLink"));
    // Moves the focus between the two halves, so the link gets a release for a press it never
    // received, and the card gets no release at all.
    focus(link);
    holdBrowserKey(app.window(), QEvent::KeyRelease);
    settle();
    EXPECT_EQ(page->property("seeAlls").toInt(), 0);
    EXPECT_EQ(page->property("taps").toInt(), 0);

    // A short press opens the item, and See All its own press.
    tapBrowserKey(app.window(), Qt::Key_Return);
    settle();
    EXPECT_EQ(page->property("seeAlls").toInt(), 1);
    // Back to the card for the positive case. The earlier zeros could also come from a card that
    // never reacts, and this tap rules that out.
    focus(card);
    tapBrowserKey(app.window(), Qt::Key_Return);
    settle();
    EXPECT_EQ(page->property("taps").toInt(), 1);
}

// Lit on a TV, and elsewhere while the focus is moved by keys.
TEST_F(SourceBrowserWindowTest, AFocusedCardIsLitWhenItsFocusShows) {
    // Each case carries the device kind, the highlight mode and whether the light is expected;
    // `c.what` names the case in a failure.
    for (const FocusShowCase& c : kFocusShowCases) {
        // Built only for TV cases and destroyed at the end of each pass, so the TV facts don't
        // reach the next case. It must exist before the page is shown, so that the card is created
        // under those facts.
        std::optional<ScopedInstance<DeviceFacts>> facts;
        if (c.tv)
            facts.emplace(DeviceFacts{.isTV = true, .deviceType = DeviceType::tv});
        // The mode belongs to a shared instance and would carry over from the previous case, so
        // every pass sets it.
        FocusHighlight::instance().setMode(c.mode);
        QQuickItem* page = app.showPage(R"(
import QtQuick
import Kestro
Item {
    objectName: "page"
    anchors.fill: parent
    // Away from the middle of the screen, where the X server's pointer rests.
    MediaCard {
        objectName: "card"
        x: 20
        y: 760
        width: 140
        height: 270
        card: ({title: "One", imageUrl: "", subtitle: ""})
    }
}
)");
        ASSERT_NE(page, nullptr);
        QQuickItem* card = app.item(QStringLiteral("card"));
        ASSERT_NE(card, nullptr);
        card->forceActiveFocus();
        ASSERT_TRUE(processEventsUntil([&] { return card->hasActiveFocus(); }));
        EXPECT_EQ(card->property("highlighted").toBool(), c.shown) << c.what;
        QQuickItem* ring = card->findChild<QQuickItem*>(QStringLiteral("mediaCardFocusRing"));
        ASSERT_NE(ring, nullptr);
        // Checks the ring itself as well as `highlighted`, since the flag could be right while the
        // ring is not drawn to match.
        EXPECT_EQ(ring->isVisible(), c.shown) << c.what;
        // Every pass shows a page with the same object names, so this one is removed before the
        // next is looked up.
        app.router().pop();
    }
}

} // namespace
} // namespace kestro::test

/*
 * Drives a RouterView in a test window and checks that its page stack, modal layer, focus and
 * snack bar follow the AppRouter behind it. The fixture puts the router on "/" first, exposes it
 * to the engine and then loads the view. Tests change the router or send clicks and keys, and wait
 * for settled() before they read a stack that may be animating. Snack bar time is scripted and
 * passes only when a test advances it, while transitions need real event processing.
 */
#include <QPointer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/localization/locale_settings.h"
#include "router/app_router.h"
#include "router/router_qml.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"

using namespace kestro;
using kestro::test::processEventsUntil;
using namespace std::chrono_literals;

namespace {

// A page with two focusable items, the arguments the tests hand it, and a RouteAware.
const QByteArray kTestPage = R"(
import QtQuick
import Kestro
FocusScope {
    id: page
    objectName: "testPage"
    property string sourceId
    property string path
    property string title
    property var item
    property AppRoute route
    property int covered: 0
    property int uncovered: 0
    Item { objectName: "pageFirst"; focus: true; width: 10; height: 10 }
    Item { objectName: "pageSecond"; width: 10; height: 10 }
    RouteAware {
        route: page.route
        onPushedNext: page.covered++
        onPoppedNext: page.uncovered++
    }
}
)";

// Its focus item is called sheetField, as in the refusing sheet below, so one focus check serves
// both.
const QByteArray kTestSheet = R"(
import QtQuick
FocusScope {
    objectName: "testSheet"
    width: 200
    height: 100
    Item { objectName: "sheetField"; focus: true; width: 10; height: 10 }
}
)";

// Items below `root` in the visual tree with the object name, in stacking order.
QList<QQuickItem*> visualItemsNamed(QQuickItem* root, const QString& name) {
    // Walks childItems() rather than using findChildren(), because an item's QObject parent can
    // differ from its visual parent.
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name)
            found << child;
        // A match is searched too, so a nested match follows the outer one in the list.
        found << visualItemsNamed(child, name);
    }
    return found;
}

// A sheet whose content keeps the back key to itself (a form with unsaved input).
const QByteArray kRefusingSheet = R"(
import QtQuick
FocusScope {
    objectName: "refusingSheet"
    width: 200
    height: 100
    Item {
        objectName: "sheetField"
        focus: true
        width: 10
        height: 10
        Keys.onEscapePressed: (event) => { event.accepted = true }
    }
}
)";

// Owns the router, the window and the scripted time for one test. `view`, `stack` and `layer` are
// plain pointers into the loaded QML tree, so they must not be used once the view or the fixture
// is gone.
class RouterViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The text tables, as start-up installs them before any page shows.
        LocaleSettings::instance().setLocale(AppLocale::en);
        pageUrl = QUrl::fromLocalFile(temp.writeFile("TestPage.qml", kTestPage));
        sheetUrl = QUrl::fromLocalFile(temp.writeFile("TestSheet.qml", kTestSheet));
        // The router gets the scripted starter, so its timed work waits for timers.advance()
        // instead of real time.
        router = std::make_unique<AppRouter>(nullptr, nullptr, timers.starter());
        // The app's home page needs the app's providers; these tests route over an empty one.
        router->attachPageUrl("home", QUrl::fromLocalFile(temp.writeFile("EmptyHome.qml",
                                                                         "import QtQuick\nItem {}\n")));
        // Done before the view loads, so each test starts with the home route alone and a stack
        // depth of 1.
        router->go("/");
        fixture = std::make_unique<test::QmlWindowFixture>();
        // The router must be known to the engine before RouterView loads, since bindings are
        // already evaluated during the load.
        exposeRouterToQml(fixture->engine(), *router);
        view = fixture->loadType("RouterView");
        // A fatal failure here skips the test body, but TearDown still runs; resetting a null
        // unique_ptr there does nothing.
        ASSERT_TRUE(view);
        ASSERT_TRUE(fixture->show());
        // Found by objectName, so renaming either item in the QML breaks the whole fixture.
        stack = view->findChild<QQuickItem*>("routerStack");
        layer = view->findChild<QQuickItem*>("routerModalLayer");
        ASSERT_TRUE(stack && layer);
    }

    void TearDown() override {
        // The view works on the router, so the window and engine go first; the other way round QML
        // could still reach a deleted router.
        fixture.reset();
        router.reset();
    }

    RouteComponent sheet() const { return RouteComponent{sheetUrl, {}, {}}; }

    // Processes events until the StackView reports no running transition. If nothing animates this
    // is true at once, so after an input event wait for its effect on the router first.
    bool settled() {
        return processEventsUntil([&] { return !stack->property("busy").toBool(); });
    }
    int depth() const { return stack->property("depth").toInt(); }
    QQuickItem* currentHost() const { return stack->property("currentItem").value<QQuickItem*>(); }
    // The stack holds one host item per route and the page is the host's first child. Gives null
    // while there is no host or the host is still empty.
    QQuickItem* currentPage() const {
        QQuickItem* host = currentHost();
        return host && !host->childItems().isEmpty() ? host->childItems().first() : nullptr;
    }
    QString focused() const {
        QQuickItem* item = fixture->window().activeFocusItem();
        return item ? item->objectName() : QStringLiteral("<none>");
    }
    // The active focus is on the current route's host or inside its page.
    bool currentRouteHasFocus() const {
        // Climbs the visual parents from the focused item. Reaching the host means the focus is
        // inside the route; running out of parents leaves null, which also covers a window without
        // focus.
        QQuickItem* item = fixture->window().activeFocusItem();
        while (item && item != currentHost())
            item = item->parentItem();
        return item != nullptr;
    }
    // A covered modal keeps its host in the layer but hidden, so counting the children alone would
    // give too many.
    QList<QQuickItem*> shownModals() const {
        QList<QQuickItem*> shown;
        for (QQuickItem* host : layer->childItems()) {
            if (host->isVisible())
                shown << host;
        }
        return shown;
    }
    // "<missing>" keeps an absent item apart from one whose text is empty, so a failed comparison
    // shows which it was.
    QString textOf(QQuickItem* root, const char* name) const {
        auto* text = root ? root->findChild<QQuickItem*>(name) : nullptr;
        return text ? text->property("text").toString() : QStringLiteral("<missing>");
    }
    void click(QPointF scenePoint) {
        QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, scenePoint.toPoint());
    }

    test::ScriptedClock clock;
    // Holds on to the clock, which therefore has to be declared before it.
    test::ScriptedTimers timers{clock};
    test::TempDir temp;
    QUrl pageUrl;
    QUrl sheetUrl;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<test::QmlWindowFixture> fixture;
    QQuickItem* view = nullptr;
    QQuickItem* stack = nullptr;
    QQuickItem* layer = nullptr;
};

TEST_F(RouterViewTest, ShowsTheStackTheNotFoundPageAndGoesHome) {
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(router->rootNavigatorKey().currentContext(), view);
    EXPECT_EQ(currentHost()->property("route").value<AppRoute*>(), router->currentRoute());

    router->push("/player");
    ASSERT_TRUE(settled());
    EXPECT_EQ(depth(), 2);
    EXPECT_EQ(textOf(currentPage(), "placeholderText"), "No media selected");

    router->push("/nowhere");
    ASSERT_TRUE(settled());
    EXPECT_EQ(depth(), 3);
    EXPECT_EQ(textOf(currentPage(), "notFoundText"), "Page not found: /nowhere");
    EXPECT_EQ(focused(), "goHomeButton");

    auto* button = currentPage()->findChild<QQuickItem*>("goHomeButton");
    ASSERT_TRUE(button);
    click(button->mapToScene(QPointF(button->width() / 2, button->height() / 2)));
    // The click has to reach the router before settled() means anything: until then the stack is
    // idle and the wait would pass too early. The three routes home, /player and /nowhere must
    // shrink to one.
    ASSERT_TRUE(processEventsUntil([&] { return router->routes().size() == 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(router->currentRoute()->name(), "home");
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(currentHost()->property("route").value<AppRoute*>(), router->currentRoute());
}

TEST_F(RouterViewTest, TheNotFoundPageReadsInTheChineseTables) {
    LocaleSettings::instance().setLocale(AppLocale::zh);
    router->push("/nowhere");
    ASSERT_TRUE(settled());
    EXPECT_EQ(textOf(currentPage(), "notFoundText"), QString::fromUtf8("找不到页面：/nowhere"));
    auto* button = currentPage()->findChild<QQuickItem*>("goHomeButton");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->property("text").toString(), QString::fromUtf8("返回首页"));
    // The locale belongs to a process-wide instance. If an assertion returns before this line, the
    // next SetUp in this fixture still puts English back.
    LocaleSettings::instance().setLocale(AppLocale::en);
}

// Reads `busy` straight after push and pop, with no events processed in between, so it tells
// whether the change began a transition at all. Both directions must agree with the table.
TEST_F(RouterViewTest, EachRouteComesWithItsTransition) {
    router->attachPageUrl("browser", pageUrl);
    router->attachPageUrl("settings", pageUrl);
    const std::pair<const char*, bool> cases[] = {
        {"/settings", true},    // the platform's slide
        {"/browser/s1", false}, // none at all
        {"/player", true},      // a fade
        {"/viewer/pdf", true},
    };
    for (const auto& [location, animates] : cases) {
        router->push(location);
        EXPECT_EQ(stack->property("busy").toBool(), animates) << location;
        ASSERT_TRUE(settled());
        router->pop();
        EXPECT_EQ(stack->property("busy").toBool(), animates) << location;
        ASSERT_TRUE(settled());
    }
}

TEST_F(RouterViewTest, PagesTakeTheirArgumentsAndStayOnTheStack) {
    router->attachPageUrl("browser", pageUrl);
    router->attachPageUrl("source-library", pageUrl);
    // The path segment s1 arrives as the page's `sourceId` and the query value as its `path`.
    AppRoute* a = router->push("/browser/s1?path=/a");
    AppRoute* b = router->push("/browser/s1?path=/a/b");
    ASSERT_TRUE(settled());
    EXPECT_EQ(depth(), 3);
    QQuickItem* top = currentPage();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->property("path").toString(), "/a/b");
    EXPECT_EQ(top->property("sourceId").toString(), "s1");
    EXPECT_EQ(top->property("route").value<AppRoute*>(), b);
    // Both locations match the same route, so distinct keys are what make them two pages rather
    // than one updated in place.
    EXPECT_NE(a->pageKey(), b->pageKey());
    // Both levels are pages of their own on the stack.
    const QList<QQuickItem*> pages = visualItemsNamed(stack, "testPage");
    // Two, although the depth is 3: the empty home page has no object name.
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0]->property("path").toString(), "/a");

    router->push("/source/s1/library/l1");
    ASSERT_TRUE(settled());
    // The location carries no title, so this text is supplied on the way to the page.
    EXPECT_EQ(currentPage()->property("title").toString(), "内容");
    // Two pops without waiting in between: the second arrives while the first may still animate,
    // and the stack must still end on the /a page.
    router->pop();
    router->pop();
    ASSERT_TRUE(settled());
    EXPECT_EQ(currentPage()->property("path").toString(), "/a");
}

TEST_F(RouterViewTest, ClosingAModalGivesTheFocusBack) {
    router->attachPageUrl("browser", pageUrl);
    router->push("/browser/s1");
    ASSERT_TRUE(settled());
    QQuickItem* page = currentPage();
    EXPECT_EQ(focused(), "pageFirst");
    // The user moved on to another item of the page before the sheet opened.
    page->findChild<QQuickItem*>("pageSecond")->forceActiveFocus();
    EXPECT_EQ(focused(), "pageSecond");

    AppRoute* sheetRoute = router->openModal(sheet());
    // Read without settled(): a modal must be visible and focused as soon as openModal returns.
    ASSERT_EQ(shownModals().size(), 1);
    EXPECT_EQ(focused(), "sheetField");
    // The page's RouteAware counts a modal as a route pushed over it, just like a page.
    EXPECT_EQ(page->property("covered").toInt(), 1);

    router->pop();
    EXPECT_TRUE(shownModals().isEmpty());
    // Reads the route after its pop, so the router must keep the object alive past that call.
    EXPECT_FALSE(sheetRoute->isActive());
    EXPECT_EQ(focused(), "pageSecond");
    EXPECT_EQ(page->property("uncovered").toInt(), 1);

    // The same holds for a page pushed over it and popped again.
    router->push("/browser/s1?path=/deeper");
    ASSERT_TRUE(settled());
    EXPECT_EQ(focused(), "pageFirst");
    router->pop();
    ASSERT_TRUE(settled());
    EXPECT_EQ(focused(), "pageSecond");
    // The same item as before the push, so its state survived and it was not built again.
    EXPECT_EQ(currentPage(), page);
}

// Deleted later, the pages and sheets would be destroyed after the window and the engine they were
// made in, which corrupted the heap at teardown.
TEST_F(RouterViewTest, TheViewsTeardownDeletesItsPagesAndSheetsAtOnce) {
    router->attachPageUrl("browser", pageUrl);
    router->push("/browser/s1");
    ASSERT_TRUE(settled());
    router->openModal(sheet());
    // A QPointer turns null when its object is destroyed. No events run between the delete and the
    // checks, so a mere deleteLater() would leave these set and fail the test.
    const QPointer<QQuickItem> pageHost = currentHost();
    const QPointer<QQuickItem> page = currentPage();
    ASSERT_EQ(shownModals().size(), 1);
    const QPointer<QQuickItem> sheetHost = shownModals().first();
    ASSERT_TRUE(pageHost && page && sheetHost);

    delete view;
    // `stack` and `layer` lived inside the view and dangle from here on.
    view = nullptr;
    EXPECT_FALSE(pageHost);
    EXPECT_FALSE(page);
    EXPECT_FALSE(sheetHost);
}

TEST_F(RouterViewTest, ABackKeyClosesAModalUnlessItRefuses) {
    router->attachPageUrl("browser", pageUrl);
    router->push("/browser/s1");
    ASSERT_TRUE(settled());
    // Set once for all the rows: each one must hand the focus back here, and the next row starts
    // from that.
    currentPage()->findChild<QQuickItem*>("pageSecond")->forceActiveFocus();
    // Its field accepts Escape, so the key never travels up to whatever would close the modal.
    const QUrl refusingUrl = QUrl::fromLocalFile(temp.writeFile("Refusing.qml", kRefusingSheet));

    struct Case {
        const char* what;
        RouteComponent content;
        bool backDismissible;
        Qt::Key key;
        bool closes;
    };
    const Case cases[] = {
        {"escape", sheet(), true, Qt::Key_Escape, true},
        {"remote back", sheet(), true, Qt::Key_Back, true},
        {"not back-dismissible", sheet(), false, Qt::Key_Escape, false},
        {"content accepts back", RouteComponent{refusingUrl, {}, {}}, true, Qt::Key_Escape, false},
        {"another key", sheet(), true, Qt::Key_Space, false},
    };
    for (const Case& c : cases) {
        ModalOptions options;
        options.backDismissible = c.backDismissible;
        AppRoute* modal = router->openModal(c.content, options);
        ASSERT_TRUE(processEventsUntil([&] { return focused() == "sheetField"; })) << c.what;
        QTest::keyClick(&fixture->window(), c.key);
        EXPECT_EQ(modal->isActive(), !c.closes) << c.what;
        if (modal->isActive()) {
            EXPECT_EQ(focused(), "sheetField") << c.what;
            // Modals that rightly ignored the key are removed directly, so the next row opens over
            // the bare page.
            router->removeRoute(modal);
        }
        // The focus is back on the item of the page that had it before the modal opened.
        EXPECT_TRUE(processEventsUntil([&] { return focused() == "pageSecond"; })) << c.what;
        EXPECT_EQ(router->currentRoute()->name(), "browser") << c.what;
    }
}

TEST_F(RouterViewTest, SnackBarsShowOneAtATimeDockedOrFloatingInTheirColours) {
    auto* bar = view->findChild<QQuickItem*>("routerSnackBar");
    auto* text = view->findChild<QQuickItem*>("routerSnackBarText");
    ASSERT_TRUE(bar && text);
    // Evaluates a theme token in the bar's own QML context, so the expected colour is looked up as
    // the bar's own bindings would.
    const auto theme = [&](const char* token) {
        QQmlExpression expression(qmlContext(bar), bar, QString::fromLatin1(token));
        return expression.evaluate().value<QColor>();
    };
    EXPECT_FALSE(bar->isVisible());

    // No duration given, so the default of 4000 ms applies. The bars then follow at fixed times:
    // "Saved" from 0 to 4 s, "Failed to play" to 6 s, "Cleared" to 7 s and "Partly" to 8 s.
    router->snackBars().show({.text = "Saved"});
    router->snackBars().show(
        {.text = "Failed to play", .durationMs = 2000, .floating = true, .tone = SnackBarTone::error});
    router->snackBars().show({.text = "Cleared", .durationMs = 1000, .tone = SnackBarTone::success});
    router->snackBars().show({.text = "Partly", .durationMs = 1000, .tone = SnackBarTone::warning});
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(text->property("text").toString(), "Saved");
    // Docked: the whole width, on the bottom edge.
    EXPECT_EQ(bar->width(), view->width());
    EXPECT_EQ(bar->y() + bar->height(), view->height());
    EXPECT_EQ(bar->property("color").value<QColor>(), theme("Theme.snackBarTheme.background"));

    timers.advance(4s);
    EXPECT_EQ(text->property("text").toString(), "Failed to play");
    // Floating: a card clear of the edges, in the error colour.
    EXPECT_LT(bar->width(), view->width());
    EXPECT_LT(bar->y() + bar->height(), view->height());
    EXPECT_EQ(bar->property("color").value<QColor>(), theme("Theme.error"));
    // If both tokens gave the same colour, the check above could not tell an error bar from a
    // plain one.
    EXPECT_NE(theme("Theme.error"), theme("Theme.snackBarTheme.background"));

    // The success and warning tones take their own theme colours.
    timers.advance(2s);
    EXPECT_EQ(text->property("text").toString(), "Cleared");
    EXPECT_EQ(bar->property("color").value<QColor>(), theme("Theme.success"));
    timers.advance(1s);
    EXPECT_EQ(text->property("text").toString(), "Partly");
    EXPECT_EQ(bar->property("color").value<QColor>(), theme("Theme.warning"));

    timers.advance(1s);
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(RouterViewTest, PopRouteAndAboveClosesTheSheetAndThePlayer) {
    router->attachPageUrl("player", pageUrl);
    AppRoute* player = router->goToPlayer(QStringLiteral("clip.mkv"));
    ASSERT_TRUE(settled());
    // A QPointer, because the page is destroyed during this test and the last check waits for
    // exactly that.
    QPointer<QQuickItem> playerPage = currentPage();
    ASSERT_TRUE(playerPage);
    EXPECT_EQ(playerPage->property("item").toString(), "clip.mkv");
    EXPECT_TRUE(router->playbackRouteObserver().isActive());
    router->openModal(sheet());
    ASSERT_EQ(shownModals().size(), 1);
    // Focus moves on the X server's time: wait for it rather than read it at once.
    EXPECT_TRUE(processEventsUntil([&] { return focused() == "sheetField"; }));

    // The player lies under the sheet, so this one call has to take both routes off and leave
    // home.
    router->popRouteAndAbove(player);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(shownModals().isEmpty());
    EXPECT_EQ(depth(), 1);
    EXPECT_FALSE(router->playbackRouteObserver().isActive());
    EXPECT_EQ(router->currentRoute()->name(), "home");
    // The home route has the focus again rather than no item at all.
    EXPECT_TRUE(processEventsUntil([&] { return currentRouteHasFocus(); }, std::chrono::seconds(20)))
        << focused().toStdString();
    // The player page goes once the StackView let go of it.
    EXPECT_TRUE(processEventsUntil([&] { return playerPage.isNull(); }));
}

TEST_F(RouterViewTest, BarrierTapsAndCoveringPages) {
    router->attachPageUrl("browser", pageUrl);
    // Has to hit the barrier, clear of the 200 by 100 sheet.
    const QPointF outside(700, 500);

    router->openModal(sheet());
    click(outside);
    EXPECT_EQ(router->routes().size(), 1);

    // The last option turns off closing by a barrier tap; the sheet before it used the defaults
    // and closed on the same click.
    AppRoute* opening =
        router->openModal(sheet(), ModalOptions{"iptv-opening", QColor(0, 0, 0, 138), false});
    click(outside);
    EXPECT_TRUE(opening->isActive());
    EXPECT_EQ(focused(), "sheetField");

    // A page pushed over the dialog hides it; popping the page brings both back.
    router->push("/browser/s1");
    ASSERT_TRUE(settled());
    // Only hidden: the modal's route stays in the router, which is why the pop below shows it
    // again without a new openModal.
    EXPECT_TRUE(shownModals().isEmpty());
    EXPECT_EQ(focused(), "pageFirst");
    router->pop();
    ASSERT_TRUE(settled());
    EXPECT_EQ(shownModals().size(), 1);
    EXPECT_EQ(focused(), "sheetField");

    EXPECT_TRUE(router->removeRoute(opening));
    EXPECT_TRUE(shownModals().isEmpty());
    EXPECT_TRUE(currentRouteHasFocus()) << focused().toStdString();
}

} // namespace

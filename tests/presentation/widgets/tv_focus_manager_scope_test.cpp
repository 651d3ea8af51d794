#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "domain/tv_focus/tv_focus_providers.h"
#include "presentation/app_window.h"
#include "presentation/providers/app_providers.h"
#include "router/app_router.h"
#include "router/router_qml.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace kestro {
namespace {

using test::processEventsUntil;

// Two rows of two stops; the top right one keeps Left for itself.
const QByteArray kGridPage = R"(
import QtQuick
FocusScope {
    property string sourceId
    property string path
    component Stop: Item { activeFocusOnTab: true; width: 100; height: 60 }
    Stop { objectName: "p00"; focus: true }
    Stop { objectName: "p01"; x: 120; Keys.onLeftPressed: (event) => event.accepted = true }
    Stop { objectName: "p10"; y: 80 }
    Stop { objectName: "p11"; x: 120; y: 80 }
}
)";

// A sheet over the page's top row, with the page's bottom row below it.
const QByteArray kSheet = R"(
import QtQuick
FocusScope {
    width: 300; height: 60
    component Stop: Item { activeFocusOnTab: true; width: 100; height: 40 }
    Stop { objectName: "s0"; focus: true }
    Stop { objectName: "s1"; x: 120 }
}
)";

// KestroApp as start-up shows it: through AppWindow::setContent, in a window of its own.
class TVFocusManagerScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        router = std::make_unique<AppRouter>();
        window = std::make_unique<QQuickWindow>();
        window->resize(1024, 768);
        appWindow = std::make_unique<AppWindow>(window.get());
        appWindow->setRegistry(&registry);
        exposeRouterToQml(appWindow->engine(), *router);
        // The first page stands before the root view is made, as at start-up; the home route
        // beneath it is an empty page, as the scene needs no library.
        router->attachPageUrl("home", QUrl::fromLocalFile(temp.writeFile("EmptyHome.qml",
                                                                          "import QtQuick\nItem {}\n")));
        router->attachPageUrl("browser", QUrl::fromLocalFile(temp.writeFile("GridPage.qml", kGridPage)));
        router->go("/");
        router->push("/browser/s1");
        root = appWindow->setContent(QStringLiteral("KestroApp"), {{QStringLiteral("app"), QVariant::fromValue<QObject*>(&appObject)}});
        ASSERT_TRUE(root);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(processEventsUntil([&] { return focused() == "p00"; }))
            << "the first page keeps the focus start-up gives the root; now on " << focused();
    }
    void TearDown() override {
        appWindow.reset();
        window.reset();
        router.reset();
    }
    std::string focused() const {
        QQuickItem* item = window->activeFocusItem();
        return item ? item->objectName().toStdString() : "<none>";
    }
    void press(Qt::Key key) { QTest::keyClick(window.get(), key); }

    test::TempDir temp;
    ProviderContainer registry;
    QObject appObject;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<AppWindow> appWindow;
    QQuickItem* root = nullptr;
};

TEST_F(TVFocusManagerScopeTest, TheFirstPageHasTheFocusAndUnacceptedArrowsMoveIt) {
    const std::vector<std::pair<Qt::Key, const char*>> steps = {
        {Qt::Key_Right, "p01"},
        {Qt::Key_Left, "p01"},  // the item took the key
        {Qt::Key_Down, "p11"},
        {Qt::Key_Left, "p10"},
        {Qt::Key_Up, "p00"},
        {Qt::Key_Up, "p00"},  // nothing above
    };
    for (const auto& [key, expected] : steps) {
        press(key);
        EXPECT_EQ(focused(), expected) << QKeySequence(key).toString().toStdString();
    }
}

TEST_F(TVFocusManagerScopeTest, ArrowsInsideADialogStayInItAndTheOpenerGetsTheFocusBack) {
    press(Qt::Key_Right);
    ASSERT_EQ(focused(), "p01");
    RouteComponent sheet{QUrl::fromLocalFile(temp.writeFile("Sheet.qml", kSheet)), {}, {}};
    router->openModal(sheet);
    ASSERT_TRUE(processEventsUntil([&] { return focused() == "s0"; })) << focused();

    press(Qt::Key_Right);
    EXPECT_EQ(focused(), "s1");
    // Wherever the dialog sits, the page's stops lie above or below it, out of reach.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
        press(key);
        EXPECT_EQ(focused(), "s1") << QKeySequence(key).toString().toStdString();
    }

    router->pop();
    EXPECT_TRUE(processEventsUntil([&] { return focused() == "p01"; })) << focused();
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), "p11");
}

TEST_F(TVFocusManagerScopeTest, TheScopeTakesNoOtherKey) {
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Back, Qt::Key_Return, Qt::Key_Space}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(root, &event);
        EXPECT_FALSE(event.isAccepted()) << QKeySequence(key).toString().toStdString();
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(root, &release);
        EXPECT_FALSE(release.isAccepted()) << QKeySequence(key).toString().toStdString();
    }
    // The arrow that finds no stop is not taken either.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(root, &up);
    EXPECT_FALSE(up.isAccepted());
    EXPECT_TRUE(registry.exists(tvFocusManagerProvider)) << "the keys went through the manager";
}

} // namespace
} // namespace kestro

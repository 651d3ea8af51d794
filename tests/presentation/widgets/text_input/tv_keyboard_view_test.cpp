#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/device/device_utils.h"
#include "core/localization/locale_settings.h"
#include "presentation/app_window.h"
#include "presentation/providers/app_providers.h"
#include "router/app_router.h"
#include "router/router_qml.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using test::processEventsUntil;

const QByteArray kFieldPage = R"(
import QtQuick
import Kestro
FocusScope {
    property string sourceId
    property string path
    property int submits: 0
    AdaptiveTextField {
        objectName: "page.field"
        width: 300; height: 40
        text: "ab"
        focus: true
        onSubmitted: (text) => submits++
    }
}
)";

// The on-screen keyboard as a TV text field opens it: a modal route over the page.
class TVKeyboardViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocaleSettings::instance().setLocale(AppLocale::en);
        tv.isTV = true;
        facts.emplace(tv);
        setAppProviderContainer(std::make_unique<ProviderContainer>());
        window = std::make_unique<QQuickWindow>();
        window->resize(1280, 720);
        appWindow = std::make_unique<AppWindow>(window.get());
        exposeRouterToQml(appWindow->engine(), router);
        router.attachPageUrl("browser", QUrl::fromLocalFile(temp.writeFile("FieldPage.qml", kFieldPage)));
        router.push("/browser/s1");
        ASSERT_TRUE(appWindow->setContent(QStringLiteral("KestroApp"),
                                          {{QStringLiteral("app"), QVariant::fromValue<QObject*>(&appObject)}}));
        pageRoutes = routes();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(processEventsUntil([&] { return field() && window->activeFocusItem() == field(); }));
    }
    void TearDown() override {
        appWindow.reset();
        window.reset();
        setAppProviderContainer(nullptr);
    }
    QQuickItem* field() {
        QQuickItem* adaptive = test::findVisualItem(window->contentItem(), "page.field");
        return adaptive ? adaptive->property("field").value<QQuickItem*>() : nullptr;
    }
    std::string focused() {
        QQuickItem* f = window->activeFocusItem();
        return f ? f->objectName().toStdString() : "<none>";
    }
    int routes() const { return static_cast<int>(router.routes().size()); }
    void click(Qt::Key key) { QTest::keyClick(window.get(), key); }

    int pageRoutes = 0;
    DeviceFacts tv;
    std::optional<ScopedInstance<DeviceFacts>> facts;
    test::TempDir temp;
    QObject appObject;
    AppRouter router;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<AppWindow> appWindow;
};

TEST_F(TVKeyboardViewTest, SelectOpensTheKeyboardWhoseKeysEditTheFieldUntilDone) {
    ASSERT_TRUE(field()->property("builtInKeyboard").toBool());
    EXPECT_TRUE(field()->property("readOnly").toBool());
    click(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return focused() == "tvKey:g"; }))
        << "the text kind opens on g; focus on " << focused();
    EXPECT_EQ(routes(), pageRoutes + 1);

    click(Qt::Key_Return);
    EXPECT_EQ(field()->property("text").toString(), QStringLiteral("abg")) << "the caret starts at the end";
    click(Qt::Key_Left);
    click(Qt::Key_Return);
    EXPECT_EQ(field()->property("text").toString(), QStringLiteral("abgf"));

    test::findVisualItem(window->contentItem(), "tvKey:1")->forceActiveFocus();
    click(Qt::Key_Left);
    EXPECT_EQ(focused(), "tvKey::backspace") << "left on the row's first key wraps to its last";
    click(Qt::Key_Return);
    EXPECT_EQ(field()->property("text").toString(), QStringLiteral("abg"));

    test::findVisualItem(window->contentItem(), "tvKey:Done:check")->forceActiveFocus();
    QTest::keyPress(window.get(), Qt::Key_Return);
    EXPECT_EQ(routes(), pageRoutes + 1) << "a key-down alone does nothing on Done";
    QTest::keyRelease(window.get(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return routes() == pageRoutes; }));
    EXPECT_EQ(field()->property("text").toString(), QStringLiteral("abg"));
    QQuickItem* page = test::findVisualItem(window->contentItem(), "page.field")->parentItem();
    EXPECT_EQ(page->property("submits").toInt(), 1) << "done submits the text";
}

TEST_F(TVKeyboardViewTest, SystemImeServesTheFieldUntilItLosesTheFocus) {
    click(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return focused() == "tvKey:g"; }));
    test::findVisualItem(window->contentItem(), "tvKey:System IME:language")->forceActiveFocus();
    click(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return routes() == pageRoutes; }));
    ASSERT_TRUE(processEventsUntil([&] { return window->activeFocusItem() == field(); }))
        << "the field takes the focus again; on " << focused();
    EXPECT_FALSE(field()->property("readOnly").toBool()) << "the system's input method edits it";
    click(Qt::Key_X);
    EXPECT_EQ(field()->property("text").toString(), QStringLiteral("abx"));

    field()->setFocus(false);
    window->contentItem()->forceActiveFocus();
    EXPECT_TRUE(field()->property("readOnly").toBool()) << "the next focus starts with the keyboard";
}

} // namespace
} // namespace kestro

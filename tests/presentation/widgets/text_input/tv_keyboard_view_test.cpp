/*
 * Opens the on-screen keyboard from a text field on a page, presses its keys and checks the
 * field's text, the focus and the number of routes. The keyboard is a route of its own, so one
 * route more than pageRoutes means it is open, and a return to that count means it has closed. Its
 * keys edit the field behind it directly. The three tests cover the ways out: Done, Back and the
 * switch to the system's input method. Opening and closing take time, so the tests poll for the
 * focus or the route count before the next key.
 */
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include "core/device/device_utils.h"
#include "core/localization/locale_settings.h"
#include "support/app_view_fixture.h"
#include "support/run_task.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using test::processEventsUntil;

// Unlike a field with preferSystemIme, this one uses the built-in keyboard. The page counts
// submits, so a test can tell Done from a mere dismissal.
const QByteArray kFieldPage = R"(
import QtQuick
import Kestro
FocusScope {
    objectName: "page"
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
    // English is set before the page is shown, as the tests find some keys by names with English
    // words in them, such as "tvKey:Done:check".
    void SetUp() override {
        LocaleSettings::instance().setLocale(AppLocale::en);
        page = app.showPage(kFieldPage);
        ASSERT_TRUE(page);
        // Counted before a keyboard opens, as the baseline for the route checks.
        pageRoutes = routes();
        ASSERT_TRUE(processEventsUntil([&] { return field() && app.window().activeFocusItem() == field(); }));
    }
    // Looked up again on each call and null while the page's item is not there, so it can be used
    // inside a polled condition.
    QQuickItem* field() {
        QQuickItem* adaptive = test::findVisualItem(app.window().contentItem(), "page.field");
        return adaptive ? adaptive->property("field").value<QQuickItem*>() : nullptr;
    }
    std::string focused() { return app.focused(); }
    int routes() { return static_cast<int>(app.router().routes().size()); }
    void click(Qt::Key key) { QTest::keyClick(&app.window(), key); }
    // Jumps straight to a key instead of walking there with arrows. The key must exist, so the
    // keyboard has to be open.
    void focusKey(const char* name) { app.item(QString::fromLatin1(name))->forceActiveFocus(); }

    static DeviceFacts tvFacts() {
        DeviceFacts facts;
        facts.isTV = true;
        return facts;
    }
    // Declared before app, so the TV facts are in place while the app is built and outlast it.
    ScopedInstance<DeviceFacts> facts{tvFacts()};
    test::AppViewFixture app;
    QQuickItem* page = nullptr;
    int pageRoutes = 0;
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
    // Left moves from g to its neighbour f in the keyboard; the caret in the field stays at the
    // end, so "abg" becomes "abgf".
    click(Qt::Key_Left);
    click(Qt::Key_Return);
    EXPECT_EQ(field()->property("text").toString(), QStringLiteral("abgf"));

    focusKey("tvKey:1");
    click(Qt::Key_Left);
    EXPECT_EQ(focused(), "tvKey::backspace") << "left on the row's first key wraps to its last";
    click(Qt::Key_Return);
    EXPECT_EQ(field()->property("text").toString(), QStringLiteral("abg"));

    focusKey("tvKey:Done:check");
    // Press and release are sent apart to show that Done acts on the release.
    QTest::keyPress(&app.window(), Qt::Key_Return);
    EXPECT_EQ(routes(), pageRoutes + 1) << "a key-down alone does nothing on Done";
    QTest::keyRelease(&app.window(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return routes() == pageRoutes; }));
    EXPECT_EQ(field()->property("text").toString(), QStringLiteral("abg"));
    EXPECT_EQ(page->property("submits").toInt(), 1) << "done submits the text";
}

TEST_F(TVKeyboardViewTest, BackDismissesTheKeyboardAndKeepsItsEdits) {
    click(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return focused() == "tvKey:g"; }));
    click(Qt::Key_Return);
    click(Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return routes() == pageRoutes; }));
    // The g went into the field when it was typed, so dismissing has nothing to hand over and
    // takes nothing back.
    EXPECT_EQ(field()->property("text").toString(), QStringLiteral("abg"));
    EXPECT_EQ(page->property("submits").toInt(), 0) << "a dismissed keyboard submits nothing";
    EXPECT_TRUE(field()->property("readOnly").toBool());
}

TEST_F(TVKeyboardViewTest, SystemImeServesTheFieldUntilItLosesTheFocus) {
    click(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return focused() == "tvKey:g"; }));
    focusKey("tvKey:System IME:language");
    click(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return routes() == pageRoutes; }));
    ASSERT_TRUE(processEventsUntil([&] { return app.window().activeFocusItem() == field(); }))
        << "the field takes the focus again; on " << focused();
    EXPECT_FALSE(field()->property("readOnly").toBool()) << "the system's input method edits it";
    // This key goes to the field itself, now that no keyboard route lies above it.
    click(Qt::Key_X);
    EXPECT_EQ(field()->property("text").toString(), QStringLiteral("abx"));

    // Cleared first, since a focus scope that gains the active focus passes it on to the item
    // inside that holds the scope's focus.
    field()->setFocus(false);
    app.window().contentItem()->forceActiveFocus();
    EXPECT_TRUE(field()->property("readOnly").toBool()) << "the next focus starts with the keyboard";
}

} // namespace
} // namespace kestro

/*
 * Drives the form kit's QML scene with key events that go through a real X server, so held keys
 * arrive with the server's own auto-repeat. A test has to get start() to succeed before it sends a
 * key, because keys reach the scene only once its window has the keyboard. Keys then go out
 * through key(), tap() or hold(), which also run the event loop, and the outcome is read from the
 * focused stop and the events the scene recorded. The TV variant runs the same scene with the
 * device facts changed before the view is built.
 */
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include "core/device/device_utils.h"
#include "presentation/widgets/source/form_kit.h"
#include "presentation/widgets/source/form_kit_scene.h"
#include "support/x_keyboard.h"

#include <X11/keysym.h>

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;

// Constructed before the app's view, so that its first question finds a TV.
struct TVDevice {
    ScopedInstance<DeviceFacts> facts{DeviceFacts{.isTV = true}};
};

// The kit driven through the X server's own keys, with its auto-repeat of held keys.
class FormKitKeysTest : public test::FormKitScene {
protected:
    // Failures are recorded here, but only the caller can end the test, so each test wraps the
    // call in ASSERT_TRUE.
    bool start() {
        if (!keyboard.usable()) {
            ADD_FAILURE() << "no X server with the XTEST extension";
            return false;
        }
        if (!show(test::kFormKitScene))
            return false;
        keyboard.focus(app.window());
        // X hands over the focus asynchronously, so the result is whether Qt saw the window become
        // the focus window in time.
        return processEventsUntil([&] { return QGuiApplication::focusWindow() == &app.window(); });
    }
    void key(unsigned long keysym, bool down) {
        keyboard.key(keysym, down);
        // The server's events arrive on the window's connection.
        processEventsUntil([] { return false; }, 60ms);
    }
    void tap(unsigned long keysym) {
        key(keysym, true);
        key(keysym, false);
    }
    // Sends the press without the 60 ms wait of key(), so that `held` alone is the time before the
    // release. The release goes through key() and its effects are processed on return.
    void hold(unsigned long keysym, std::chrono::milliseconds held) {
        keyboard.key(keysym, true);
        processEventsUntil([] { return false; }, held);
        key(keysym, false);
    }

    test::XKeyboard keyboard;
};

// TVDevice has to stay the first base: bases are constructed in the order they are listed, and the
// facts must be set before the scene's view.
class FormKitKeysOnTVTest : public TVDevice, public FormKitKeysTest {};

TEST_F(FormKitKeysTest, AHeldSelectActsOnceOnItsRelease) {
    ASSERT_TRUE(start());
    struct Case {
        const char* name;
        const char* stop;
        const char* acted;
    };
    const Case cases[] = {
        {"button", "go", "go"},
        {"check-box tile", "tile", "tile.true"},
        {"disabled button", "off", ""},
    };
    for (const Case& c : cases) {
        // A disabled button still takes the focus, which is why it can be a stop in this table and
        // expect an empty result.
        focus(c.stop);
        hold(XK_Return, 800ms);
        EXPECT_EQ(events().toStdString(), c.acted) << c.name << ": nothing before the release, nothing passed on";
    }
    focus("off");
    tap(XK_Down);
    EXPECT_EQ(stop(), "tile") << "the arrows leave a disabled button";
}

TEST_F(FormKitKeysOnTVTest, TheArrowsPassAFieldAndSelectEditsOnceTheDelayHasRun) {
    ASSERT_TRUE(start());
    auto* host = qobject_cast<PremiumTextFieldItem*>(app.item(QStringLiteral("host")));
    ASSERT_TRUE(host);
    QQuickItem* pressOk = app.item(QStringLiteral("premiumTextFieldPressOk"));
    ASSERT_EQ(stop(), "host") << "a TV field's autofocus";
    EXPECT_FALSE(host->isEditing());
    EXPECT_TRUE(pressOk->isVisible());
    EXPECT_EQ(app.item(QStringLiteral("premiumTextFieldBox"))->height(), 60);

    tap(XK_Down);
    // The focus may move later than the tap's own wait, so this allows up to a second; the check
    // below reports a miss.
    processEventsUntil([&] { return stop() == "go"; }, 1s);
    EXPECT_EQ(stop(), "go") << app.focused();
    EXPECT_FALSE(host->isEditing()) << "passed over without editing";
    EXPECT_FALSE(pressOk->isVisible()) << "only under the focused field";
    tap(XK_Up);
    ASSERT_EQ(stop(), "host");

    page->setProperty("host", QStringLiteral("nas.local"));
    EXPECT_EQ(test::findVisualItem(host, QStringLiteral("premiumTextFieldShown"))->property("text").toString(),
              "nas.local")
        << "the form's text shows at once";

    // The key stays down until well after the input has the focus: editing starts on the press,
    // the input's focus follows later.
    key(XK_Return, true);
    EXPECT_TRUE(host->isEditing());
    EXPECT_FALSE(pressOk->isVisible()) << "never while editing";
    processEventsUntil([] { return false; }, 100ms);
    EXPECT_NE(app.focused(), "premiumTextFieldInput") << "the input waits for its delay";
    // The delay runs on the test's timers and not on real time: the 100 ms waited above changed
    // nothing, 99 ms is still too early, and 1 ms more makes 100.
    timers.advance(99ms);
    EXPECT_NE(app.focused(), "premiumTextFieldInput");
    timers.advance(1ms);
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "premiumTextFieldInput"; })) << app.focused();
    key(XK_Return, false);
    EXPECT_EQ(events(), "page.release") << "the release passes on; the field took only the key-down";

    // Return in the input ends the editing; its key-down does not start it again.
    tap(XK_Return);
    EXPECT_FALSE(host->isEditing());
    EXPECT_EQ(app.focused(), "host");
    EXPECT_EQ(events(), "page.release");

    key(XK_Return, true);
    timers.advance(100ms);
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "premiumTextFieldInput"; }));
    key(XK_Return, false);
    // Discards what the release recorded; only the focus and the editing state matter from here
    // on.
    events();
    dropFocus();
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "host"; })) << app.focused();
    EXPECT_FALSE(host->isEditing()) << "a dismissed input returns the field to its display";
}

} // namespace
} // namespace kestro

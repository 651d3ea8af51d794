/*
 * Holds Return on a focused card through a real X server and checks that exactly one long press
 * and no select come out, although the server repeats the key. The page's QML counts all three,
 * and the test reads the counters after the release.
 */
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include "support/app_view_fixture.h"
#include "support/run_task.h"
#include "support/x_keyboard.h"

#include <X11/keysym.h>

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;

TEST(HeldSelectKeyTest, ReturnHeld800MillisecondsRunsTheLongPressOnceAndNeverTheSelect) {
    test::XKeyboard keyboard;
    ASSERT_TRUE(keyboard.usable()) << "no X server with the XTEST extension";
    test::AppViewFixture app;
    QQuickItem* page = app.showPage(R"(
import QtQuick
import Kestro
FocusScope {
    id: page
    objectName: "page"
    property int selects: 0
    property int longPresses: 0
    property int repeats: 0
    Keys.onPressed: (event) => { if (event.isAutoRepeat) page.repeats += 1 }
    TVFocusable {
        objectName: "card"; focus: true
        onSelect: page.selects += 1
        onLongPress: page.longPresses += 1
        Rectangle { width: 200; height: 120; color: "#334155" }
    }
}
)");
    ASSERT_TRUE(page);
    keyboard.focus(app.window());
    ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == &app.window(); }))
        << "the window did not get the keyboard";
    // Well past the 400 ms after the card took the focus.
    processEventsUntil([] { return false; }, 500ms);

    keyboard.key(XK_Return, true);
    processEventsUntil([] { return false; }, 800ms);
    keyboard.key(XK_Return, false);
    processEventsUntil([&] { return page->property("longPresses").toInt() > 0; }, 2s);
    // One more wait after the long press arrived, so that a second one or a late select would
    // still be counted.
    processEventsUntil([] { return false; }, 200ms);

    // Guards the test itself: without repeats, the two counts below would say nothing about
    // auto-repeat. The page sees the repeats because unaccepted key events travel up to the parent
    // item.
    EXPECT_GT(page->property("repeats").toInt(), 0) << "the server repeated the held key";
    EXPECT_EQ(page->property("longPresses").toInt(), 1);
    EXPECT_EQ(page->property("selects").toInt(), 0);
}

} // namespace
} // namespace kestro

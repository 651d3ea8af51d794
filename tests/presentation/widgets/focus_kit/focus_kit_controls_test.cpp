/*
 * Drives list rows, a switch, dialog buttons, a confirmation dialog and staggered items with real
 * key and mouse events, and checks what they did. Most scenes append a word to the page's `events`
 * text for whatever ran; events() reads and empties it, so an expectation covers only what
 * happened since the last read. Two scripted sources of time are moved by hand: `clock` measures
 * how long a key is held, while `timers` ends the autofocus guard and the entry delays. Focus
 * changes, fades and route answers settle during event processing, so the tests poll for them.
 */
#include <QImage>
#include <algorithm>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include "domain/tv_focus/tv_focus_providers.h"
#include "presentation/widgets/focus_kit/focus_kit_scene.h"
#include "presentation/theme/focus_highlight.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "router/app_router.h"
#include "support/app_view_fixture.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;

// Rows, a switch and a button in a column; the page notes what ran and the Return presses and
// releases that reached it.
const QByteArray kControls = R"(
import QtQuick
import Kestro
FocusScope {
    id: page
    objectName: "page"
    property string events: ""
    property bool switchValue: false
    Keys.onPressed: (event) => { if (event.key === Qt.Key_Return && !event.isAutoRepeat) page.events += "page.press " }
    Keys.onReleased: (event) => { if (event.key === Qt.Key_Return && !event.isAutoRepeat) page.events += "page.release " }
    Column {
        x: 40; y: 40; spacing: 8
        FocusableListTile {
            objectName: "tile"; title: "Row"; width: 300; focus: true
            onTap: page.events += "tile.tap "
            onLongPress: page.events += "tile.long "
        }
        FocusableListTile { objectName: "plain"; title: "Plain"; icon: "check"; width: 300; onTap: page.events += "plain.tap " }
        FocusableListTile { objectName: "off"; title: "Off"; width: 300; enabled: false; onTap: page.events += "off.tap " }
        FocusableSwitch {
            objectName: "switch"; value: page.switchValue
            onToggled: (value) => { page.switchValue = value; page.events += "switch." + value + " " }
        }
        DialogActionButton { objectName: "button"; label: "Go"; role: "primary"; onPressed: page.events += "button.pressed " }
    }
}
)";

class FocusKitControlsTest : public test::FocusKitScene {
protected:
    // The hold takes no real time: only the scripted clock moves between the press and the
    // release, which makes 599 ms and 600 ms exact.
    void hold(std::chrono::milliseconds held) {
        press();
        clock.advance(held);
        release();
    }
};

// The row decides at the release, by the length of the hold: below 600 ms is a tap, from 600 ms on
// a long press. A row without a long-press handler taps however long the hold was.
TEST_F(FocusKitControlsTest, AListRowActsOnTheReleaseOfItsOwnPressWithoutGuards) {
    ASSERT_TRUE(show(kControls));
    ASSERT_EQ(app.focused(), "tile");
    // Marking a navigation right before the first case would start a cooldown if rows had one; the
    // 10 ms press must still tap.
    app.container().read(tvFocusManagerProvider).markNavigation();
    struct Case {
        const char* name;
        const char* row;
        std::chrono::milliseconds held;
        const char* expected;
    };
    const Case cases[] = {
        {"at once after the focus and a navigation", "tile", 10ms, "tile.tap"},
        {"held 599 ms", "tile", 599ms, "tile.tap"},
        {"held 600 ms", "tile", 600ms, "tile.long"},
        {"held 600 ms without a long-press handler", "plain", 600ms, "plain.tap"},
    };
    for (const Case& c : cases) {
        focus(c.row);
        hold(c.held);
        EXPECT_EQ(events().toStdString(), c.expected) << c.name;
    }

    // A release whose press the row never saw passes on to the page.
    focus("button");
    press();
    // The button has already acted on the key-down, so the key is still held while the focus
    // moves. The first Up reaches the switch, the second passes "off" and lands on "plain", which
    // then gets a release without a press.
    QTest::keyClick(&app.window(), Qt::Key_Up);
    QTest::keyClick(&app.window(), Qt::Key_Up);
    ASSERT_EQ(app.focused(), "plain") << "the arrows skip the disabled row";
    release();
    EXPECT_EQ(events(), "button.pressed page.release");

    QTest::mouseClick(&app.window(), Qt::LeftButton, {}, centreOf("off"));
    QTest::mouseClick(&app.window(), Qt::LeftButton, {}, centreOf("plain"));
    EXPECT_EQ(events(), "plain.tap") << "a disabled row takes no tap";
}

// The switch needs both halves of a press. In the first part the row got the press and the switch
// only the release: nothing toggles, and the release does not reach the page either, or
// "page.release" would be noted.
TEST_F(FocusKitControlsTest, ASwitchTogglesOncePerReleaseOfAPressMadeOnIt) {
    ASSERT_TRUE(show(kControls));
    focus("plain");
    press();
    focus("switch");
    release();
    EXPECT_EQ(events(), "") << "the press was made on the row";

    press();
    press(true);
    press(true);
    release();
    EXPECT_EQ(events(), "page.press switch.true") << "the press itself passes on";
    // The value turns back to false because the page stores the toggled value in `switchValue`, to
    // which the switch's own `value` is bound.
    hold(10ms);
    EXPECT_EQ(events(), "page.press switch.false");

    QTest::mouseClick(&app.window(), Qt::LeftButton, {}, centreOf("switch"));
    EXPECT_EQ(events(), "switch.true");
    EXPECT_EQ(app.focused(), "switch") << "the knob is no focus stop";
}

// The guard belongs to the focus that `autofocus` brought, not to the button. A press at 300 ms is
// lost, one at 300 + 150 = 450 ms acts, and coming back later by an arrow key starts no new guard.
TEST_F(FocusKitControlsTest, AButtonActsOnceOnAKeyDownAndItsAutofocusGuardSwallowsEarlyPresses) {
    ASSERT_TRUE(show(R"(
import QtQuick
import Kestro
FocusScope {
    id: page
    objectName: "page"
    property string events: ""
    Row {
        spacing: 20
        DialogActionButton { objectName: "first"; label: "One"; autofocus: true; onPressed: page.events += "first " }
        DialogActionButton { objectName: "second"; label: "Two"; onPressed: page.events += "second " }
    }
}
)"));
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "first"; })) << app.focused();
    timers.advance(300ms);
    press();
    release();
    EXPECT_EQ(events(), "") << "300 ms after the autofocus";
    timers.advance(150ms);
    press();
    release();
    EXPECT_EQ(events(), "first") << "450 ms after the autofocus";

    QTest::keyClick(&app.window(), Qt::Key_Right);
    ASSERT_EQ(app.focused(), "second");
    press();
    // Read before the release is sent, which shows that the key-down alone ran the action.
    EXPECT_EQ(events(), "second") << "focus by an arrow gets no guard, and the key-down acts";
    press(true);
    press(true);
    release();
    EXPECT_EQ(events(), "") << "repeats and the release do nothing";

    QTest::keyClick(&app.window(), Qt::Key_Left);
    press();
    release();
    EXPECT_EQ(events(), "first") << "the guard was the autofocus's only";
}

// Each case opens the dialog, checks where the focus starts, tries an early press, then moves with
// `keys` and answers. Cancel gives false and the confirm button true. With an empty cancel label
// the cancel button still exists but is hidden, so the focus starts on the confirm button, whose
// role turns from destructive to primary.
TEST_F(FocusKitControlsTest, TheConfirmationDialogAnswersThroughItsRoute) {
    ASSERT_TRUE(show(kControls));
    struct Case {
        const char* name;
        QString cancelLabel;
        std::vector<Qt::Key> keys;
        const char* focused;
        QVariant result;
    };
    const Case cases[] = {
        {"two buttons, Cancel", QStringLiteral("Cancel"), {}, "exitConfirmCancel", false},
        {"two buttons, Exit", QStringLiteral("Cancel"), {Qt::Key_Right}, "exitConfirmCancel", true},
        {"one button", QString(), {}, "exitConfirmConfirm", true},
    };
    for (const Case& c : cases) {
        QVariant result;
        AppRoute* route = app.router().openModal(RouteComponent::ofType(
            QStringLiteral("ExitConfirmDialog"), {{QStringLiteral("title"), QStringLiteral("Exit Kestro?")},
                                                  {QStringLiteral("message"), QStringLiteral("Sure?")},
                                                  {QStringLiteral("cancelLabel"), c.cancelLabel},
                                                  {QStringLiteral("confirmLabel"), QStringLiteral("Exit")}}));
        // The handler writes to this iteration's local `result`, so the route has to be gone
        // before the iteration ends; the wait for a valid result below sees to that.
        QObject::connect(route, &AppRoute::removed, [&](const QVariant& answer) { result = answer; });
        ASSERT_TRUE(processEventsUntil([&] { return app.focused() == c.focused; })) << c.name << ": " << app.focused();
        QQuickItem* confirm = app.item(QStringLiteral("exitConfirmConfirm"));
        QQuickItem* cancel = app.item(QStringLiteral("exitConfirmCancel"));
        EXPECT_EQ(cancel->isVisible(), !c.cancelLabel.isEmpty()) << c.name;
        EXPECT_EQ(confirm->property("role").toString(), c.cancelLabel.isEmpty() ? "primary" : "destructive") << c.name;
        EXPECT_EQ(cancel->property("role").toString(), "neutral");

        press();
        release();
        EXPECT_FALSE(result.isValid()) << c.name << ": the press that opened it is swallowed";
        // Lets the guard on the dialog's first focus run out; without it the answering press would
        // be swallowed like the one before.
        timers.advance(450ms);
        for (const Qt::Key key : c.keys)
            QTest::keyClick(&app.window(), key);
        press();
        release();
        ASSERT_TRUE(processEventsUntil([&] { return result.isValid(); })) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        // The next case opens its dialog from here too, so the focus must be back on the row
        // before the loop goes on.
        EXPECT_TRUE(processEventsUntil([&] { return app.focused() == "tile"; }))
            << c.name << ": the focus goes back to the opener, now " << app.focused();
    }
}

// A focused button in key mode draws the dark line, the ring and the glow above its edge.
TEST_F(FocusKitControlsTest, AButtonShowsTheRingInKeyModeAndNotAfterAClick) {
    ASSERT_TRUE(show(R"(
import QtQuick
import Kestro
FocusScope {
    objectName: "page"
    Rectangle { anchors.fill: parent; color: "black" }
    DialogActionButton { objectName: "button"; x: 200; y: 200; width: 160; label: "Go"; focus: true }
}
)"));
    // The mode is set directly, as no key has been pressed that would turn the ring on.
    FocusHighlight::instance().setMode(FocusHighlightMode::traditional);
    QQuickItem* button = app.item(QStringLiteral("button"));
    ASSERT_TRUE(processEventsUntil([&] { return button->property("showsRing").toBool(); }));
    ASSERT_TRUE(app.view().waitForFrame());
    // The middle of the button, 200 + 160 / 2, away from its corners. The probes go up from its
    // top edge at y 200: 1 pixel to the dark line, 4 to the ring and 10 to the glow, which is a
    // blend and so is only checked against a range.
    const int x = 280;
    QImage shot = app.view().grab();
    EXPECT_EQ(shot.pixelColor(x, 200 - 1), QColor(0x0B, 0x10, 0x20)) << "the dark line";
    EXPECT_EQ(shot.pixelColor(x, 200 - 4), QColor(Qt::white)) << "the white ring";
    const QColor glow = shot.pixelColor(x, 200 - 10);
    EXPECT_GT(glow.red(), 10) << "the glow";
    EXPECT_LT(glow.red(), 200);

    QTest::mouseClick(&app.window(), Qt::LeftButton, {}, QPoint(x, 220));
    ASSERT_TRUE(processEventsUntil([&] { return !button->property("showsRing").toBool(); }));
    ASSERT_TRUE(app.view().waitForFrame());
    shot = app.view().grab();
    for (const int y : {200 - 1, 200 - 4, 200 - 10})
        EXPECT_EQ(shot.pixelColor(x, y), QColor(Qt::black)) << "nothing at y " << y << " after a click";
}

TEST_F(FocusKitControlsTest, ItemsFadeInOneAfterAnotherAndARemovedOneNeverStarts) {
    ASSERT_TRUE(show(R"(
import QtQuick
import Kestro
Column {
    objectName: "page"
    StaggeredFadeSlide { objectName: "first"; index: 0; Rectangle { width: 100; height: 40 } }
    StaggeredFadeSlide { objectName: "fourth"; index: 3; Rectangle { width: 100; height: 40 } }
    StaggeredFadeSlide { objectName: "far"; index: 12; Rectangle { width: 100; height: 40 } }
}
)"));
    // Sorted, because the order in which the three items start their delays does not matter. Index
    // 3 waits 3 × 50 = 150 ms; index 12 would wait 600 ms but is held to 8 × 50 = 400 ms.
    std::vector<std::chrono::milliseconds> delays = timers.started;
    std::sort(delays.begin(), delays.end());
    EXPECT_EQ(delays, (std::vector<std::chrono::milliseconds>{0ms, 150ms, 400ms})) << "50 ms a place, at most 8 places";
    auto started = [&](const char* name) { return app.item(QString::fromLatin1(name))->property("started").toBool(); };
    // Even the delay of 0 ms is a timer, so the first item does not start until the timers are
    // advanced.
    timers.advance(0ms);
    EXPECT_TRUE(started("first"));
    EXPECT_FALSE(started("fourth"));
    timers.advance(150ms);
    EXPECT_TRUE(started("fourth"));
    EXPECT_EQ(app.item(QStringLiteral("far"))->opacity(), 0.0);
    // At 150 ms the delay of 400 ms is the only one left, so a count of zero after the delete
    // proves that it was cancelled with its item.
    delete app.item(QStringLiteral("far"));
    EXPECT_EQ(timers.pending(), 0) << "its delay went with it";
    EXPECT_TRUE(processEventsUntil([&] { return app.item(QStringLiteral("first"))->opacity() == 1.0; }));
}

} // namespace
} // namespace kestro

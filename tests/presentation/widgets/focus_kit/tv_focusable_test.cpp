/*
 * Checks the focusable wrapper from input to pixels: which presses and taps run its handlers, how
 * it reports and scrolls to its focus, and how the ring around it is drawn. The tests on
 * TVFocusableTest share one gallery page and read what ran from its `events` text. Key holds and
 * guards are timed by the scripted `clock`, pointer long presses by the scripted `timers`, so
 * advancing the right one matters. The scroll and effect tests build their own app view, and the
 * last test paints the ring straight into an image.
 */
#include <QImage>
#include <algorithm>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include "core/device/device_utils.h"
#include "domain/tv_focus/tv_focus_providers.h"
#include "presentation/widgets/focus_kit/focus_kit_scene.h"
#include "presentation/widgets/focus_kit/tv_focus_ring.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "support/app_view_fixture.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;

// Three wrappers in a row: "a" with a long-press handler, "b" without, "c" that never takes
// the focus. The page notes what ran, and every key repeat that reached it.
const QByteArray kGallery = R"(
import QtQuick
import Kestro
FocusScope {
    id: page
    objectName: "page"
    property string events: ""
    Keys.onPressed: (event) => { if (event.isAutoRepeat) page.events += "page.repeat " }
    component Box: Rectangle { width: 120; height: 80; color: "#334155" }
    TVFocusable {
        objectName: "a"; x: 40; y: 40; focus: true
        onSelect: page.events += "a.select "
        onLongPress: page.events += "a.long "
        Box {}
    }
    TVFocusable {
        objectName: "b"; x: 200; y: 40
        onSelect: page.events += "b.select "
        Box {}
    }
    TVFocusable {
        objectName: "c"; x: 360; y: 40; canRequestFocus: false
        onSelect: page.events += "c.select "
        Box {}
    }
}
)";

class TVFocusableTest : public test::FocusKitScene {
protected:
    // The focus arrives during event processing, so the tests start only once "a" has it; a failed
    // assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(show(kGallery));
        ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "a"; })) << app.focused();
    }
    // Focusing a wrapper that already has the focus would be no new arrival, and the time since
    // the focus came would count from the earlier one. The detour over "c" makes the arrival
    // fresh, and `wait` is then exactly its age.
    void focusAndWait(const char* name, std::chrono::milliseconds wait) {
        app.item(QStringLiteral("c"))->forceActiveFocus(); // somewhere else first
        app.item(QString::fromLatin1(name))->forceActiveFocus();
        clock.advance(wait);
    }
    void hold(Qt::Key key, std::chrono::milliseconds held) {
        QTest::keyPress(&app.window(), key);
        clock.advance(held);
        QTest::keyRelease(&app.window(), key);
    }
    TVFocusManager& manager() { return app.container().read(tvFocusManagerProvider); }
};

// The cases come in pairs around each limit: 400 ms after the focus, 500 ms after a navigation and
// 600 ms of holding. The guards are judged at the press: pressed at 399 ms and held for 50, the
// release comes at 449 ms, past the limit, and still nothing runs.
TEST_F(TVFocusableTest, ASelectActsOnlyOutsideTheGuardsAndAHoldOfSixHundredMillisecondsIsALongPress) {
    struct Case {
        const char* name;
        const char* target;
        std::chrono::milliseconds afterFocus;
        // Empty means that the case marks no navigation. Marks left by earlier cases do no harm,
        // since each case that follows one waits at least 1 s first.
        std::optional<std::chrono::milliseconds> afterNavigation;
        std::chrono::milliseconds held;
        const char* expected;
    };
    const Case cases[] = {
        {"399 ms after the focus came", "a", 399ms, {}, 50ms, ""},
        {"400 ms after the focus came", "a", 400ms, {}, 50ms, "a.select"},
        {"499 ms after a navigation", "a", 1s, 499ms, 50ms, ""},
        {"500 ms after a navigation", "a", 1s, 500ms, 50ms, "a.select"},
        {"held 599 ms", "a", 1s, {}, 599ms, "a.select"},
        {"held 600 ms", "a", 1s, {}, 600ms, "a.long"},
        {"held 600 ms without a long-press handler", "b", 1s, {}, 600ms, "b.select"},
        {"Enter, long after the focus came", "b", 1s, {}, 10ms, "b.select"},
    };
    for (const Case& c : cases) {
        focusAndWait(c.target, c.afterFocus);
        if (c.afterNavigation) {
            manager().markNavigation();
            clock.advance(*c.afterNavigation);
        }
        // The case's name picks the key: a name that starts with "Enter" sends Key_Enter, any
        // other Key_Return. Renaming a case can therefore change what it tests.
        hold(std::string_view(c.name).starts_with("Enter") ? Qt::Key_Enter : Qt::Key_Return, c.held);
        EXPECT_EQ(events().toStdString(), c.expected) << c.name;
    }
}

TEST_F(TVFocusableTest, APressThatBeganElsewhereOrBeforeAFocusLossRunsNothing) {
    focusAndWait("a", 1s);
    QTest::keyPress(&app.window(), Qt::Key_Return);
    QTest::keyClick(&app.window(), Qt::Key_Right);
    ASSERT_EQ(app.focused(), "b");
    QTest::keyRelease(&app.window(), Qt::Key_Return);
    EXPECT_EQ(events(), "") << "pressed on a, released on b";

    focusAndWait("a", 1s);
    QTest::keyPress(&app.window(), Qt::Key_Return);
    // The focus leaves and returns while the key stays down. With 1 s on the clock, a press that
    // was still remembered would end as "a.long", so the empty text shows that it was forgotten.
    app.item(QStringLiteral("b"))->forceActiveFocus();
    app.item(QStringLiteral("a"))->forceActiveFocus();
    clock.advance(1s);
    QTest::keyRelease(&app.window(), Qt::Key_Return);
    EXPECT_EQ(events(), "") << "the press was cleared when the focus left";
}

TEST_F(TVFocusableTest, KeyRepeatsAndOtherKeysPassToTheAncestors) {
    focusAndWait("a", 1s);
    QTest::keyPress(&app.window(), Qt::Key_Return);
    for (int i = 0; i < 3; ++i) {
        // Built by hand in order to set the auto-repeat flag and to read afterwards whether
        // anything accepted the event. The page notes each repeat without accepting it.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(&app.window(), &repeat);
        EXPECT_FALSE(repeat.isAccepted());
    }
    clock.advance(100ms);
    QTest::keyRelease(&app.window(), Qt::Key_Return);
    // The repeats neither restart nor end the hold: one release after 100 ms gives a single
    // select.
    EXPECT_EQ(events(), "page.repeat page.repeat page.repeat a.select");

    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    // Sent to the wrapper itself instead of the window, so the unaccepted event is the wrapper's
    // own answer.
    QCoreApplication::sendEvent(app.item(QStringLiteral("a")), &space);
    EXPECT_FALSE(space.isAccepted());
}

TEST_F(TVFocusableTest, PointerTapsAndLongPressesRunWithoutTheGuards) {
    // No time passes after the focus or the navigation, so both key guards are at their strictest
    // when the click comes.
    focusAndWait("a", 0ms);
    manager().markNavigation();
    QTest::mouseClick(&app.window(), Qt::LeftButton, {}, centreOf("a"));
    EXPECT_EQ(events(), "a.select") << "no 400 ms guard, no cooldown for a tap";

    QTest::mousePress(&app.window(), Qt::LeftButton, {}, centreOf("a"));
    // Pointer holds run on the timers, not on the clock, and become long presses after 500 ms. The
    // release that follows must not add a select.
    timers.advance(500ms);
    QTest::mouseRelease(&app.window(), Qt::LeftButton, {}, centreOf("a"));
    EXPECT_EQ(events(), "a.long");

    // Without a long-press handler a long hold is a tap.
    QTest::mousePress(&app.window(), Qt::LeftButton, {}, centreOf("b"));
    timers.advance(500ms);
    QTest::mouseRelease(&app.window(), Qt::LeftButton, {}, centreOf("b"));
    EXPECT_EQ(events(), "b.select");
}

TEST_F(TVFocusableTest, AWrapperThatCannotTakeTheFocusIsNoStopButATapStillWorks) {
    // From "a" the first Right reaches "b"; the second finds no further stop, as "c" is left out.
    QTest::keyClick(&app.window(), Qt::Key_Right);
    QTest::keyClick(&app.window(), Qt::Key_Right);
    EXPECT_EQ(app.focused(), "b") << "the arrow stops before c";
    EXPECT_FALSE(app.item(QStringLiteral("c"))->activeFocusOnTab());
    QTest::mouseClick(&app.window(), Qt::LeftButton, {}, centreOf("c"));
    EXPECT_EQ(events(), "c.select");
}

TEST_F(TVFocusableTest, TheFocusedWrapperIsTheManagersCurrentFocusUntilItGoes) {
    QTest::keyClick(&app.window(), Qt::Key_Right);
    QQuickItem* b = app.item(QStringLiteral("b"));
    EXPECT_EQ(manager().currentFocus(), b);
    // Popping the page takes the wrapper away while it has the focus, and the manager has to let
    // go of it. `b` is not used after this point.
    app.router().pop();
    ASSERT_TRUE(processEventsUntil([&] { return manager().currentFocus() == nullptr; }));
}

// A wrapper low in a long list: focusing it scrolls the list after the next frame.
TEST(TVFocusableScrollTest, GainingTheFocusScrollsTheWrapperIntoView) {
    test::AppViewFixture app;
    QQuickItem* page = app.showPage(R"(
import QtQuick
import Kestro
Flickable {
    objectName: "page"
    contentHeight: 3000
    TVFocusable { objectName: "top"; focus: true; width: 200; height: 100 }
    TVFocusable { objectName: "low"; y: 2000; width: 200; height: 100 }
}
)");
    ASSERT_TRUE(page);
    app.item(QStringLiteral("low"))->forceActiveFocus();
    // Centred: 2000 + 50 - half the viewport's height.
    const double expected = 2050 - page->height() / 2;
    EXPECT_TRUE(processEventsUntil([&] { return std::abs(page->property("contentY").toDouble() - expected) < 1; }))
        << page->property("contentY").toDouble();
}

// The zoom, border and glow show while the wrapper is focused and its focus shows: always on a
// TV, elsewhere while the focus is moved by keys; a click turns them off.
TEST(TVFocusableEffectTest, TheFocusEffectShowsOnATVAndWhileKeysMoveTheFocus) {
    const QByteArray scene = R"(
import QtQuick
import Kestro
FocusScope {
    objectName: "page"
    Rectangle { anchors.fill: parent; color: "black" }
    TVFocusable { objectName: "zoom"; x: 100; y: 100; focus: true; Rectangle { width: 200; height: 100; color: "#202020" } }
    TVFocusable { objectName: "flat"; x: 500; y: 100; focusScale: 1; Rectangle { width: 200; height: 100; color: "#202020" } }
}
)";
    for (const test::FocusShowCase& c : test::kFocusShowCases) {
        SCOPED_TRACE(c.what);
        // Set before the view is built, so that the scene is created with this case's device, and
        // put anew for each case.
        ScopedInstance<DeviceFacts> facts{DeviceFacts{.isTV = c.tv}};
        test::AppViewFixture app;
        ASSERT_TRUE(app.showPage(scene));
        FocusHighlight::instance().setMode(c.mode);
        QQuickItem* zoom = app.item(QStringLiteral("zoom"));
        QQuickItem* flat = app.item(QStringLiteral("flat"));
        // The property changes at once, whereas the look it controls is animated; that is why the
        // scale and the pixels below are polled.
        EXPECT_EQ(zoom->property("showsRing").toBool(), c.shown);
        if (!c.shown) {
            // Shown in key mode, the look fades out.
            EXPECT_TRUE(processEventsUntil([&] {
                app.view().waitForFrame();
                return zoom->scale() == 1.0 && app.view().grab().pixelColor(100 + 1, 100 + 1) == QColor("#202020");
            })) << "no zoom, no border";
            continue;
        }
        EXPECT_TRUE(processEventsUntil([&] { return std::abs(zoom->scale() - 1.05) < 1e-6; })) << zoom->scale();
        // "flat" has a focus scale of 1, so its box stays at x 500 to 700 and y 100 to 200 and its
        // edges can be probed at fixed pixels. "zoom" must shrink back at the same time.
        flat->forceActiveFocus();
        EXPECT_TRUE(processEventsUntil([&] { return zoom->scale() == 1.0; }));
        // The ring fades in; on a loaded machine it takes longer than its animation says.
        QImage shot;
        EXPECT_TRUE(processEventsUntil(
            [&] {
                app.view().waitForFrame();
                // Kept outside the lambda so that the glow and the unfocused box are checked in
                // the very frame in which the border was found white.
                shot = app.view().grab();
                return shot.pixelColor(500 + 100, 100 + 1) == QColor(Qt::white);
            },
            std::chrono::seconds(20)))
            << "the border, inside the box: " << shot.pixelColor(500 + 100, 100 + 1).name(QColor::HexArgb).toStdString()
            << " at scale " << flat->scale();
        EXPECT_DOUBLE_EQ(flat->scale(), 1.0);
        const QColor glow = shot.pixelColor(500 + 100, 100 - 4);
        EXPECT_GT(glow.red(), 20) << "the glow above it";
        EXPECT_LT(glow.red(), 255);
        EXPECT_EQ(shot.pixelColor(100 + 100, 100 + 1), QColor("#202020")) << "the unfocused one has none";
        // On a TV the effect does not depend on how the focus was moved, so a click would not turn
        // it off.
        if (c.tv)
            continue;
        // A click on the background: the focus stays, its look goes.
        QTest::mouseClick(&app.window(), Qt::LeftButton, {}, QPoint(50, 400));
        // The border is looked up by its object name among the wrapper's direct children; renaming
        // or nesting that layer makes the assertion below fail.
        const QList<QQuickItem*> layers = flat->childItems();
        const auto border = std::find_if(layers.begin(), layers.end(), [](QQuickItem* layer) {
            return layer->objectName() == u"focusEffectBorder";
        });
        ASSERT_NE(border, layers.end());
        EXPECT_TRUE(flat->hasActiveFocus());
        EXPECT_FALSE(flat->property("showsRing").toBool());
        EXPECT_TRUE(processEventsUntil([&] { return (*border)->opacity() == 0; })) << (*border)->opacity();
    }
}

// A ring around a 100×40 box at (50, 40), with a label's gap across its top edge.
TEST(TVFocusRingPaintTest, TheCutoutLeavesTheLineAndRingBareButNotTheGlow) {
    const QRectF box(50, 40, 100, 40);
    const QRectF cutout(80, 34, 40, 7);
    // Each call paints on a fresh transparent image, so any alpha found in it was drawn by the
    // ring.
    auto paint = [&](qreal opacity, std::optional<QRectF> gap) {
        QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintTVFocusRing(painter, box, CornerRadii::all(0), opacity, gap);
        return image;
    };
    const QImage ring = paint(1, cutout);
    struct Probe {
        const char* what;
        QPoint at;
        QColor expected;
    };
    // The box covers x 50 to 150 and y 40 to 80, the cutout x 80 to 120 and y 34 to 41. x 60 is
    // therefore beside the gap and x 100 in it, while y 83 lies 3 pixels below the box, where the
    // cutout does not reach.
    const Probe probes[] = {
        {"the white ring beside the gap", {60, 36}, QColor(Qt::white)},
        {"the dark line beside the gap", {60, 39}, QColor(0x0B, 0x10, 0x20)},
        {"the ring in the gap", {100, 36}, QColor(Qt::transparent)},
        {"the line in the gap", {100, 39}, QColor(Qt::transparent)},
        {"the content", {100, 60}, QColor(Qt::transparent)},
        {"the ring below the gap's reach", {100, 83}, QColor(Qt::white)},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(ring.pixelColor(p.at).rgba(), p.expected.rgba()) << p.what;
    // The cutout starts at y 34, so row 33 is just above it. The glow is still there 20 pixels
    // from the box and gone at 39.
    EXPECT_GT(ring.pixelColor(100, 33).alpha(), 0) << "the glow shows in the gap";
    EXPECT_GT(ring.pixelColor(100, 20).alpha(), 0) << "the glow reaches out";
    EXPECT_EQ(ring.pixelColor(100, 1).alpha(), 0) << "and fades";

    const QImage none = paint(0, std::nullopt);
    QImage empty(200, 120, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    EXPECT_EQ(none, empty) << "opacity 0 draws nothing";
    // Half of 255 is 127.5, hence 128 give or take 1. No cutout is passed here, so the pixel that
    // was bare in the gap now holds the ring.
    const QImage half = paint(0.5, std::nullopt);
    EXPECT_NEAR(half.pixelColor(100, 36).alpha(), 128, 1);
}

} // namespace
} // namespace kestro

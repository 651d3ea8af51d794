/*
 * Drives remote-control keys through two scrolling views and a text field, in QML scenes loaded
 * from strings, and checks where the view, the caret and the focus end up. RemoteScrollTest loads
 * its scene before each test, while TextFieldTest leaves that to load(), because its TV tests must
 * put device facts in place first. Keys go to the window and on to the focused item, so a test
 * sets the focus, presses, then reads focused() or a property. Scrolling is animated and therefore
 * polled with scrollsTo(); focus moves are read straight after the key. One plain test splits text
 * into line blocks without a window.
 */
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "core/device/device_utils.h"
#include "presentation/widgets/text_input/remote_scroll.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using test::processEventsUntil;

// Stops around each view, in a root that moves the focus on the arrows nobody took.
const QByteArray kScene = R"(
import QtQuick
import Kestro
TVFocusManagerScope {
    id: scene
    component Stop: Item { activeFocusOnTab: true; width: 100; height: 40 }
    property string longText: Array.from({ length: 200 }, (_, i) => "line " + i).join("\n")

    Stop { objectName: "aboveText"; x: 0; y: 0 }
    RemoteScrollableText {
        objectName: "text"
        x: 0; y: 60; width: 300; height: 300
        text: scene.longText
        focus: false
    }

    Stop { objectName: "aboveBody"; x: 400; y: 0 }
    RemoteScrollableBody {
        id: body
        objectName: "body"
        x: 400; y: 60; width: 300; height: 200
        property int ends: 0
        onReachedEnd: ends++
        Stop { objectName: "inBody"; width: 300; height: 40 }
        Item { width: 300; height: scene.bodyLength }
    }
    property real bodyLength: 0
    Stop { objectName: "afterBody"; x: 400; y: 300 }
}
)";

class RemoteScrollTest : public ::testing::Test {
protected:
    // A fatal failure here keeps GoogleTest from running the test body, so the tests use scene
    // without checking it.
    void SetUp() override {
        scene = fixture.loadSource(kScene);
        ASSERT_TRUE(scene) << fixture.errors().toStdString();
        ASSERT_TRUE(fixture.show());
    }
    // Finds the items declared in kScene and also the flickables inside the two views, which carry
    // names of their own. Callers use the result unchecked, so the name has to exist.
    QQuickItem* item(const char* name) { return test::findVisualItem(scene, QString::fromLatin1(name)); }
    std::string focused() {
        QQuickItem* f = fixture.window().activeFocusItem();
        return f ? f->objectName().toStdString() : "<none>";
    }
    // The event is built by hand because QTest::keyClick cannot mark a key as auto-repeated, which
    // is how a held arrow arrives. No release follows the press, and sendEvent returns after
    // delivery, so a focus move can be checked on the next line.
    void press(Qt::Key key, bool autoRepeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(&fixture.window(), &event);
    }
    double contentY(const char* flickable) { return item(flickable)->property("contentY").toDouble(); }
    // Exactly there: the scroll animation ends on its target, and until it ends the view still
    // takes the arrows as scrolls.
    bool scrollsTo(const char* flickable, double y) {
        return processEventsUntil([&] { return contentY(flickable) == y; });
    }

    test::QmlWindowFixture fixture{QSize(800, 600)};
    QQuickItem* scene = nullptr;
};

TEST_F(RemoteScrollTest, TheTextScrollsByStepsAndLeavesOnlyUpwardsFromTheTop) {
    const char* flick = "remoteScrollableTextFlickable";
    item("text")->forceActiveFocus();
    // 300 is the height of the view, so max is its largest offset. It must exceed 600 for the
    // steps below to run unclamped: 0 + 100 for Down, + 500 for Page Down, - 100 for Up, - 500 for
    // Page Up.
    const double max = item(flick)->property("contentHeight").toDouble() - 300;
    ASSERT_GT(max, 600);

    press(Qt::Key_Down);
    EXPECT_TRUE(scrollsTo(flick, 100)) << contentY(flick);
    press(Qt::Key_PageDown);
    EXPECT_TRUE(scrollsTo(flick, 600)) << contentY(flick);
    press(Qt::Key_Up, true);
    EXPECT_TRUE(scrollsTo(flick, 500)) << "a held arrow repeats its step";
    press(Qt::Key_PageUp);
    EXPECT_TRUE(scrollsTo(flick, 0));
    EXPECT_EQ(focused(), "text");

    press(Qt::Key_Up);
    EXPECT_EQ(focused(), "aboveText") << "at the top the arrow moves the focus";

    item("text")->forceActiveFocus();
    // Half a step before the end: a full step of 100 would overshoot by 50, so the view has to
    // stop at max.
    item(flick)->setProperty("contentY", max - 50);
    press(Qt::Key_Down);
    EXPECT_TRUE(scrollsTo(flick, max)) << "the step clamps to the end";
    press(Qt::Key_Down);
    press(Qt::Key_PageDown);
    EXPECT_EQ(focused(), "text") << "down never gives the focus away";
}

TEST(RemoteScrollBlocks, BlocksHoldFortyWholeLinesAndJoinBackIntoTheText) {
    const auto lines = [](int count, const char* end) {
        QStringList all;
        for (int i = 0; i < count; ++i)
            all << QStringLiteral("line %1").arg(i);
        return all.join('\n') + QString::fromLatin1(end);
    };
    // A trailing newline opens one more, empty line. So 40 lines plus "\n" count as 41 and need 2
    // blocks, and 81 lines plus "\n\n" count as 83 and split into 40 + 40 + 3. An empty text still
    // gives one block.
    const struct {
        QString text;
        qsizetype blocks;
    } cases[] = {{QString(), 1}, {lines(1, ""), 1},     {lines(40, ""), 1},
                 {lines(40, "\n"), 2}, {lines(41, ""), 2}, {lines(81, "\n\n"), 3}};
    RemoteScroll scroll;
    for (const auto& c : cases) {
        const QStringList blocks = scroll.lineBlocks(c.text);
        EXPECT_EQ(blocks.size(), c.blocks) << c.text.size();
        // The newline between two blocks belongs to neither, so joining with one newline has to
        // restore the text exactly. A full block of 40 lines keeps 39 newlines inside.
        EXPECT_EQ(blocks.join('\n'), c.text);
        for (const QString& block : blocks)
            EXPECT_LT(block.count('\n'), 40);
    }
}

TEST_F(RemoteScrollTest, ABodyThatFitsReportsItsEndAndHandsTheFocusOn) {
    QQuickItem* body = item("body");
    // bodyLength starts at 0, so the content is one stop 40 high in a box of 200 and nothing can
    // scroll.
    EXPECT_TRUE(processEventsUntil([&] { return body->property("ends").toInt() > 0; }))
        << "content that fits has reached its end after the first frame";
    item("inBody")->forceActiveFocus();
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), "afterBody");

    item("inBody")->forceActiveFocus();
    press(Qt::Key_Right, true);
    EXPECT_EQ(focused(), "inBody") << "a held arrow does not leave";
    // The next control is afterBody, below the view, although the text view is what lies to the
    // left: the direction does not pick the target.
    press(Qt::Key_Left);
    EXPECT_EQ(focused(), "afterBody") << "left and right always leave to the next control";
}

TEST_F(RemoteScrollTest, ALongBodyScrolls60PercentAndHandsOnAtItsEnds) {
    const char* flick = "remoteScrollableBodyFlickable";
    QQuickItem* body = item("body");
    scene->setProperty("bodyLength", 400); // content 440 in a 200 box: offsets 0..240
    // In a view that still fits, Down would hand the focus on, as the test before shows, so the
    // keys wait until the new length counts.
    ASSERT_TRUE(processEventsUntil([&] { return body->property("scrollable").toBool(); }));
    // The body may have reported its end while it still fitted, so the count starts anew.
    body->setProperty("ends", 0);
    item("inBody")->forceActiveFocus();

    press(Qt::Key_Up, true);
    EXPECT_EQ(focused(), "inBody") << "a held up at the top is swallowed";
    // A step is 60 percent of the box, 0.6 * 200 = 120, so two presses go from 0 to 120 to 240.
    // The third finds nothing left to scroll and moves the focus.
    press(Qt::Key_Down);
    EXPECT_TRUE(scrollsTo(flick, 120));
    EXPECT_EQ(body->property("ends").toInt(), 0);
    press(Qt::Key_Down);
    EXPECT_TRUE(scrollsTo(flick, 240)) << "the step clamps to the end";
    EXPECT_GT(body->property("ends").toInt(), 0) << "the step that reaches the end reports it";
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), "afterBody");

    // inBody lies at the top of the content, out of sight at offset 240, so focusing it has to
    // bring the view back to 0.
    item("inBody")->forceActiveFocus();
    EXPECT_TRUE(scrollsTo(flick, 0)) << "a control that takes the focus inside is scrolled into view";
    press(Qt::Key_Up);
    EXPECT_EQ(focused(), "aboveBody") << "at the top the key passes on";
}

// A field between stops on every side but the right, where a second field stands.
const QByteArray kFields = R"(
import QtQuick
import Kestro
TVFocusManagerScope {
    component Stop: Item { activeFocusOnTab: true; width: 100; height: 40 }
    Stop { objectName: "left"; x: 0; y: 100 }
    Stop { objectName: "above"; x: 200; y: 0 }
    Stop { objectName: "below"; x: 200; y: 200 }
    AdaptiveTextField {
        objectName: "adaptive"
        x: 200; y: 100; width: 200; height: 40
        text: "abc"
        preferSystemIme: true
    }
}
)";

class TextFieldTest : public ::testing::Test {
protected:
    // Called by the tests themselves and not from SetUp(), as the TV tests must set the device
    // facts before the scene is made.
    void load() {
        scene = fixture.loadSource(kFields);
        ASSERT_TRUE(scene) << fixture.errors().toStdString();
        ASSERT_TRUE(fixture.show());
        // The "field" property of the AdaptiveTextField holds the inner item that takes the keys
        // and has the caret; the tests work on that one.
        field = test::findVisualItem(scene, "adaptive")->property("field").value<QQuickItem*>();
        ASSERT_TRUE(field);
    }
    std::string focused() {
        QQuickItem* f = fixture.window().activeFocusItem();
        // Compared by pointer, since the scene gives the inner field no name of its own.
        if (f == field) return "field";
        return f ? f->objectName().toStdString() : "<none>";
    }
    void press(Qt::Key key) { QTest::keyClick(&fixture.window(), key); }
    // The caret is set after the focus, so a caret move made on gaining the focus would be
    // overwritten. In "abc" the positions run from 0 to 3.
    void focusAt(int caret) {
        field->forceActiveFocus();
        field->setProperty("cursorPosition", caret);
    }

    test::QmlWindowFixture fixture{QSize(800, 600)};
    QQuickItem* scene = nullptr;
    QQuickItem* field = nullptr;
};

TEST_F(TextFieldTest, TheDesktopFieldKeepsTheArrowsItsInputPassesOn) {
    load();
    // Behind the last character Right has nothing to pass, and a single line gives Up and Down
    // nowhere to go. The focus must stay even so, although stops lie above and below.
    focusAt(3);
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
        press(key);
        EXPECT_EQ(focused(), "field") << QKeySequence(key).toString().toStdString();
    }
    press(Qt::Key_Left);
    EXPECT_EQ(field->property("cursorPosition").toInt(), 2) << "the caret still moves";
    focusAt(0);
    press(Qt::Key_Left);
    EXPECT_EQ(focused(), "field");
}

TEST_F(TextFieldTest, TheTVFieldLeavesByTheArrowsAtTheCaretEnds) {
    DeviceFacts tv;
    tv.isTV = true;
    // In place before load(), so that the field is created with the TV facts.
    ScopedInstance<DeviceFacts> facts{tv};
    load();
    ASSERT_FALSE(field->property("builtInKeyboard").toBool()) << "the field prefers the system IME";

    focusAt(1);
    press(Qt::Key_Left);
    EXPECT_EQ(focused(), "field") << "in the middle the caret moves";
    EXPECT_EQ(field->property("cursorPosition").toInt(), 0);
    press(Qt::Key_Left);
    EXPECT_EQ(focused(), "left");

    focusAt(3);
    press(Qt::Key_Right);
    EXPECT_EQ(focused(), "below") << "nothing lies right: the focus goes down";

    // Caret 1 is at neither end of the text, where Left and Right would still move the caret, but
    // Up does not depend on it.
    focusAt(1);
    press(Qt::Key_Up);
    EXPECT_EQ(focused(), "above") << "up leaves from anywhere";
}

TEST_F(TextFieldTest, TheTVFieldsRingIsItsFocusedBorderOrSurroundsAFieldWithoutOne) {
    DeviceFacts tv;
    tv.isTV = true;
    ScopedInstance<DeviceFacts> facts{tv};
    load();
    QQuickItem* adaptive = test::findVisualItem(scene, "adaptive");
    QQuickItem* border = test::findVisualItem(field, "tvTextFieldBorder");
    QQuickItem* outer = test::findVisualItem(field, "tvTextFieldOuterRing");
    ASSERT_TRUE(border && outer);
    // Reads both flags anew on each call, the field's own border first and the outer ring second.
    // In the states checked here at most one is on.
    const auto rings = [&] {
        return std::make_pair(border->property("focused").toBool(), outer->property("focused").toBool());
    };
    EXPECT_EQ(rings(), std::make_pair(false, false)) << "no ring without the focus";
    field->forceActiveFocus();
    EXPECT_EQ(rings(), std::make_pair(true, false)) << "an outline field rings its own border";
    adaptive->setProperty("borderKind", "none");
    EXPECT_EQ(rings(), std::make_pair(false, true)) << "a field without a border is ringed whole";
    // The field still has the focus, so it is this setting alone that turns the ring off.
    adaptive->setProperty("showFocusRing", false);
    EXPECT_EQ(rings(), std::make_pair(false, false));
}

} // namespace
} // namespace kestro

/*
 * Drives two SourceTypeSelectionCard items with key presses, holds and a mouse click, and checks
 * which handler ran. The handlers in kCards append names to one events string, so a single
 * comparison shows whether a card acted or let the key go on to the page. A second test reads the
 * colours, active state and description layout of the same cards.
 */
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include "presentation/widgets/source/form_kit_scene.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;

const QByteArray kCards = R"(
import QtQuick
import Kestro
FocusScope {
    id: page
    objectName: "page"
    property string events: ""
    property bool sorting: false
    Keys.onReleased: (event) => { if (event.key === Qt.Key_Return && !event.isAutoRepeat) page.events += "page.release " }
    Row {
        x: 40; y: 40; spacing: 20
        SourceTypeSelectionCard {
            objectName: "local"; width: 200; height: 200; focus: true
            sourceType: "local"; title: "Local Directory"
            description: "Browse media files on device (Android/Desktop) and a great many more words than two lines hold"
            onTap: page.events += "local.tap "
        }
        SourceTypeSelectionCard {
            objectName: "emby"; width: 200; height: 200; sourceType: "emby"; title: "Emby"
            description: "Connect to Emby media server"; isInSortMode: page.sorting
            onTap: page.events += "emby.tap "
            onLongPress: page.events += "emby.long "
        }
    }
}
)";

class GradientCardTest : public test::FormKitScene {
protected:
    // Time passes on the test clock between the two key events, so a 900 ms hold needs no real
    // wait.
    void hold(std::chrono::milliseconds held) {
        press();
        clock.advance(held);
        release();
    }
};

TEST_F(GradientCardTest, ACardTapsOnTheReleaseOfItsOwnPressAndNotInSortMode) {
    ASSERT_TRUE(show(kCards));
    struct Case {
        const char* name;
        const char* card;
        bool sorting;
        std::chrono::milliseconds held;
        const char* expected;
    };
    // Only "emby" has a long-press handler. That is why 600 ms gives "emby.long" there, while 900
    // ms on "local" still ends as a tap.
    const Case cases[] = {
        {"a short press", "local", false, 10ms, "local.tap"},
        {"held without a long-press handler", "local", false, 900ms, "local.tap"},
        {"held with one", "emby", false, 600ms, "emby.long"},
        {"in sort mode the keys pass on", "emby", true, 10ms, "page.release"},
    };
    for (const Case& c : cases) {
        page->setProperty("sorting", c.sorting);
        focus(c.card);
        hold(c.held);
        EXPECT_EQ(events().toStdString(), c.expected) << c.name;
    }
    // Sort mode is still on from the last case, which this click relies on.
    QTest::mouseClick(&app.window(), Qt::LeftButton, {}, centreOf("emby"));
    EXPECT_EQ(events(), "") << "nor a click in sort mode";

    page->setProperty("sorting", false);
    focus("local");
    // "local" gets the press and "emby" the release, so neither may tap and the release travels up
    // to the page.
    press();
    focus("emby");
    release();
    EXPECT_EQ(events(), "page.release") << "a release whose press began elsewhere is not the card's";
}

TEST_F(GradientCardTest, ACardWearsItsBrandAndCutsALongDescriptionAtTwoLines) {
    ASSERT_TRUE(show(kCards));
    QQuickItem* local = app.item(QStringLiteral("local"));
    EXPECT_EQ(local->property("gradientStart").value<QColor>(), QColor(0x63, 0x66, 0xF1));
    EXPECT_EQ(local->property("gradientEnd").value<QColor>(), QColor(0x43, 0x38, 0xCA));
    EXPECT_TRUE(local->property("isActive").toBool()) << "focused";
    EXPECT_FALSE(app.item(QStringLiteral("emby"))->property("isActive").toBool());
    QQuickItem* description = test::findVisualItem(local, QStringLiteral("sourceTypeCardDescription"));
    // Two lines alone could be a text that just fits; truncated shows that some of it was cut.
    EXPECT_EQ(description->property("lineCount").toInt(), 2);
    EXPECT_TRUE(description->property("truncated").toBool());
}

} // namespace
} // namespace kestro

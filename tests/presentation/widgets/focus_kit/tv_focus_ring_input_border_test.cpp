/*
 * Focuses a field, grabs the window once the ring has faded in and again once it has faded out,
 * and compares single pixels of the ring and the outline inside and beside the label's gap.
 */
#include <QImage>
#include <QQuickItem>
#include <gtest/gtest.h>

#include "support/app_view_fixture.h"
#include "support/run_task.h"

namespace kestro {
namespace {

using test::processEventsUntil;

// A 300×48 field at (100, 100) with an outlined border and a floating label 40 wide at 20:
// its gap runs from 116 to 164, padding included.
TEST(TVFocusRingInputBorderTest, TheRingFadesWithTheFieldsFocusAndLeavesTheLabelsGap) {
    test::AppViewFixture app;
    ASSERT_TRUE(app.showPage(R"(
import QtQuick
import Kestro
FocusScope {
    objectName: "page"
    Rectangle { anchors.fill: parent; color: "black" }
    Item {
        id: field
        objectName: "field"
        x: 100; y: 100; width: 300; height: 48
        activeFocusOnTab: true
        TVFocusRingInputBorder {
            objectName: "border"
            anchors.fill: parent
            focused: field.activeFocus
            borderColor: "red"
            borderWidth: 2
            gapStart: 20; gapExtent: 40; gapPercentage: 1
        }
    }
    Item { objectName: "elsewhere"; x: 100; y: 300; width: 10; height: 10; activeFocusOnTab: true; focus: true }
}
)"));
    QQuickItem* border = app.item(QStringLiteral("border"));
    auto ringOpacity = [&] { return border->property("ringOpacity").toDouble(); };
    // Both insets equal the border's width of 2, so content laid out inside them stays off the
    // outline.
    EXPECT_EQ(border->property("insetTop").toDouble(), 2);
    EXPECT_EQ(border->property("insetBottom").toDouble(), 2);

    app.item(QStringLiteral("field"))->forceActiveFocus();
    // The ring fades, so a grab before full opacity would show a blend instead of pure white.
    ASSERT_TRUE(processEventsUntil([&] { return ringOpacity() == 1.0; })) << ringOpacity();
    ASSERT_TRUE(app.view().waitForFrame());
    QImage shot = app.view().grab();
    struct Probe {
        const char* what;
        QPoint at;
        QColor expected;
    };
    // The field covers y 100 to 148, so y 96 is in the ring above it and y 151 in the ring below.
    // x 140 is the middle of the gap from 116 to 164 and x 250 is well past it. The last probe
    // keeps x 140 to show that only the top edge is cut.
    const Probe focused[] = {
        {"the ring beside the gap", {250, 96}, Qt::white},
        {"the ring in the gap", {140, 96}, Qt::black},
        {"the outline beside the gap", {250, 100}, Qt::red},
        {"the outline in the gap", {140, 100}, Qt::black},
        {"the ring below", {140, 151}, Qt::white},
    };
    for (const Probe& p : focused)
        EXPECT_EQ(shot.pixelColor(p.at), p.expected) << p.what;

    app.item(QStringLiteral("elsewhere"))->forceActiveFocus();
    ASSERT_TRUE(processEventsUntil([&] { return ringOpacity() == 0.0; })) << ringOpacity();
    ASSERT_TRUE(app.view().waitForFrame());
    shot = app.view().grab();
    EXPECT_EQ(shot.pixelColor(250, 96), QColor(Qt::black)) << "no ring without the focus";
    EXPECT_EQ(shot.pixelColor(250, 100), QColor(Qt::red)) << "the field's own border stays";
}

} // namespace
} // namespace kestro

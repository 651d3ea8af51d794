#include <QQuickItem>
#include <gtest/gtest.h>
#include <vector>

#include "domain/tv_focus/ensure_focused_visible.h"
#include "domain/tv_focus/qml_scene_test.h"
#include "support/run_task.h"

namespace kestro {
namespace {

// A vertical Flickable 300 high over 1000 of content, with a horizontal list of 200-wide
// rows inside it.
const QByteArray kVisibleScene = R"(
import QtQuick
Item {
    Flickable {
        objectName: "page"
        width: 400; height: 300
        contentWidth: 400; contentHeight: 1000
        Item { objectName: "atTop"; y: 10; width: 50; height: 50 }
        Item { objectName: "middle"; y: 600; width: 50; height: 50 }
        Item { objectName: "tall"; y: 400; width: 50; height: 255 }
        Item { objectName: "lessTall"; y: 400; width: 50; height: 254 }
        Item { objectName: "atEnd"; y: 950; width: 50; height: 50 }
        ListView {
            objectName: "strip"
            y: 700; width: 400; height: 100
            orientation: ListView.Horizontal
            model: 10
            cacheBuffer: 2000
            delegate: Item { objectName: "cell" + index; width: 200; height: 100 }
        }
    }
}
)";

struct Expected {
    const char* flickable;
    const char* property;
    double to;
};

class EnsureFocusedVisibleTest : public test::QmlSceneTest {
protected:
    EnsureFocusedVisibleTest() : QmlSceneTest(kVisibleScene) {}
};

TEST_F(EnsureFocusedVisibleTest, CentresOrAlignsTheItemInEveryFlickableAncestor) {
    struct Case {
        const char* item;
        std::vector<Expected> scrolls;
    };
    const std::vector<Case> cases = {
        {"middle", {{"page", "contentY", 600 - 0.5 * (300 - 50)}}},
        // 85 % of the viewport or more: its top at the viewport's top
        {"tall", {{"page", "contentY", 400}}},
        {"lessTall", {{"page", "contentY", 400 - 0.5 * (300 - 254)}}},
        {"atEnd", {{"page", "contentY", 700}}},  // clamped to the content's end
        {"atTop", {}},                           // already where the clamp leaves it
        // innermost first; the outer one centres the strip's row
        {"cell5", {{"strip", "contentX", 1000 - 0.5 * (400 - 200)}, {"page", "contentY", 700 - 0.5 * (300 - 100)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const std::vector<FocusScroll> scrolls = focusedVisibleScrolls(item(c.item));
        ASSERT_EQ(scrolls.size(), c.scrolls.size());
        for (std::size_t i = 0; i < scrolls.size(); ++i) {
            EXPECT_EQ(scrolls[i].flickable, item(c.scrolls[i].flickable));
            EXPECT_EQ(scrolls[i].property, c.scrolls[i].property);
            EXPECT_DOUBLE_EQ(scrolls[i].to, c.scrolls[i].to);
        }
    }
}

TEST_F(EnsureFocusedVisibleTest, AnimatesToTheTargetAndAimsFromWhereTheViewStands) {
    QQuickItem* page = item("page");
    ensureFocusedVisible(item("middle"));
    EXPECT_TRUE(test::processEventsUntil([&] { return page->property("contentY").toDouble() == 475; }));

    // From there, the item above is centred as well: the scroll runs back.
    const std::vector<FocusScroll> back = focusedVisibleScrolls(item("lessTall"));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_DOUBLE_EQ(back[0].from, 475);
    EXPECT_DOUBLE_EQ(back[0].to, 377);
}

} // namespace
} // namespace kestro

/*
 * Lays out several groups of focusable items in one QML window and checks where an arrow key takes
 * the focus from each. A table row names the group that bounds the search, the starting item, the
 * direction and the expected stop. The loop sets the focus, calls DirectionalFocus::move and
 * compares the window's active focus item with the expectation, or with the item focused before
 * when the move should be unhandled. A second test covers the mapping from keys to directions and
 * the call with null items.
 */
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>
#include <vector>

#include "domain/tv_focus/directional_focus.h"
#include "domain/tv_focus/qml_scene_test.h"

namespace kestro {
namespace {

// Each section is a traversal root of its own, so one window holds every layout.
const QByteArray kScene = R"(
import QtQuick
Item {
    component Stop: Item { activeFocusOnTab: true; width: 100; height: 60 }

    // A 3×3 grid of 100×60 cells, 20 apart. Before the cells (so the last stop of the chain is
    // still g22): stops that would be nearest if they counted.
    Item {
        objectName: "grid"
        x: 0; y: 0; width: 340; height: 220
        Stop { objectName: "hiddenStop"; visible: false; x: 120; y: 65; height: 10 }
        Item {
            enabled: false
            Stop { objectName: "disabledStop"; x: 0; y: 65; height: 10 }
        }
        Stop { objectName: "emptyStop"; x: 240; y: 65; height: 0 }
        Repeater {
            model: 9
            Stop { objectName: "g" + Math.floor(index / 3) + (index % 3); x: (index % 3) * 120; y: Math.floor(index / 3) * 80 }
        }
    }

    // Rows of unequal cells: three above, two wider ones below.
    Item {
        objectName: "rows"
        x: 400; y: 0; width: 340; height: 140
        Stop { objectName: "a0"; x: 0 }
        Stop { objectName: "a1"; x: 120 }
        Stop { objectName: "a2"; x: 240 }
        Stop { objectName: "b0"; x: 0; y: 80; width: 160 }
        Stop { objectName: "b1"; x: 180; y: 80; width: 160 }
    }

    // Overlap across the axis beats distance; and the major gap weighs 13 times the minor one.
    Item {
        objectName: "weights"
        x: 800; y: 0; width: 600; height: 400
        Stop { objectName: "s" }
        Stop { objectName: "nearAside"; x: 110; y: 70 }
        Stop { objectName: "farBelow"; x: 0; y: 300 }
        Stop { objectName: "t"; x: 300 }
        Stop { objectName: "flatter"; x: 450; y: 70 }
        Stop { objectName: "steeper"; x: 410; y: 100 }
        // Starts where t starts and ends lower: beside t, not below it.
        Stop { objectName: "sameTop"; x: 520; y: 0; height: 100 }
    }

    // A list of focusable rows with a button under it.
    Item {
        objectName: "listSection"
        x: 0; y: 400; width: 200; height: 300
        ListView {
            objectName: "list"
            width: 200; height: 190
            keyNavigationEnabled: false
            spacing: 10
            model: 4
            delegate: Stop { objectName: "row" + index; width: 200; height: 40 }
        }
        Stop { objectName: "belowList"; y: 220 }
    }
}
)";

struct MoveCase {
    const char* root;
    const char* from; // "" for nothing focused
    FocusDirection dir;
    const char* expected; // "" when the move is unhandled
};

// The window must be large enough for every section: the weights section reaches x = 1400 and the
// list section y = 700.
class DirectionalFocusTest : public test::QmlSceneTest {
protected:
    DirectionalFocusTest() : QmlSceneTest(kScene, QSize(1500, 800)) {}
};

// The root bounds the search: g22 finds nothing below it although the list section lies further
// down in the same window. From t, flatter is 10 down and 150 across between centres, steeper 40
// down and 110 across. If both axes counted alike steeper would win, so the weight on the vertical
// gap decides. From s, farBelow wins in spite of its gap of 240 because it shares the column,
// while nearAside starts at x = 110, just past the right edge of s.
TEST_F(DirectionalFocusTest, MovesToTheNearestStopAheadOrLeavesTheKeyUnhandled) {
    using D = FocusDirection;
    // In the unequal rows a1 has its centre at 170, and b0 and b1 have theirs at 80 and 260, both
    // 90 away, so chain order breaks the tie. The four list rows fill 4 * 40 + 3 * 10 = 190, the
    // height of the view, so all of them exist without scrolling.
    const std::vector<MoveCase> cases = {
        // 3×3 grid
        {"grid", "g11", D::up, "g01"},
        {"grid", "g11", D::down, "g21"},
        {"grid", "g11", D::left, "g10"},
        {"grid", "g11", D::right, "g12"},
        {"grid", "g00", D::right, "g01"},
        {"grid", "g02", D::down, "g12"},
        {"grid", "g01", D::down, "g11"},  // not the hidden stop between them
        {"grid", "g00", D::down, "g10"},  // nor one inside a disabled item
        {"grid", "g20", D::up, "g10"},
        {"grid", "g00", D::up, ""},
        {"grid", "g00", D::left, ""},
        {"grid", "g22", D::right, ""},
        {"grid", "g22", D::down, ""},
        // unequal rows
        {"rows", "a1", D::down, "b0"},  // equally near both: the first in the chain
        {"rows", "a2", D::down, "b1"},
        {"rows", "b0", D::up, "a0"},
        {"rows", "b1", D::up, "a2"},
        {"rows", "b0", D::right, "b1"},
        {"rows", "a0", D::right, "a1"},
        // weights
        {"weights", "s", D::down, "farBelow"},
        {"weights", "t", D::down, "flatter"},
        {"weights", "t", D::right, "sameTop"},
        {"weights", "flatter", D::up, "sameTop"},  // ends inside it, starts below it
        // a list's end hands the focus on to what follows it
        {"listSection", "row1", D::down, "row2"},
        {"listSection", "row3", D::down, "belowList"},
        {"listSection", "belowList", D::up, "row3"},
        {"listSection", "row0", D::up, ""},
        // nothing focused: Down and Right take the first stop, Up and Left the last
        {"grid", "", D::down, "g00"},
        {"grid", "", D::right, "g00"},
        {"grid", "", D::up, "g22"},
        {"grid", "", D::left, "g22"},
        {"grid", "grid", D::down, "g00"},  // the focus on a container that is no stop
    };
    for (const MoveCase& c : cases) {
        // The direction is cast to int because a scoped enum has no implicit conversion.
        SCOPED_TRACE(std::string(c.root) + " " + c.from + " " + std::to_string(int(c.dir)));
        QQuickItem* root = item(c.root);
        QQuickItem* from = *c.from ? item(c.from) : nullptr;
        ASSERT_TRUE(root);
        // Catches a misspelt start name, which would otherwise pass as a case with nothing
        // focused.
        ASSERT_TRUE(!*c.from || from);
        // Parks the focus on a known item first, so that no case inherits the focus of the one
        // before. In the cases without a start item the focus therefore stays here, outside the
        // grid, and "nothing focused" means that move() is given a null item.
        QQuickItem* rest = item("belowList");
        rest->forceActiveFocus();
        if (from)
            from->forceActiveFocus();
        // Read back from the window after the focus was set, so an unhandled move is compared with
        // what really had the focus.
        QQuickItem* before = focused();

        const bool moved = DirectionalFocus::move(from, c.dir, root);

        QQuickItem* after = focused();
        // The result and the focus are checked separately, as a move could report success without
        // moving the focus.
        if (*c.expected) {
            EXPECT_TRUE(moved);
            ASSERT_TRUE(after);
            EXPECT_EQ(after->objectName().toStdString(), c.expected);
        } else {
            EXPECT_FALSE(moved);
            EXPECT_EQ(after, before) << "an unhandled move leaves the focus";
        }
    }
}

TEST_F(DirectionalFocusTest, ArrowKeysMapToDirections) {
    EXPECT_EQ(focusDirectionOfKey(Qt::Key_Up), FocusDirection::up);
    EXPECT_EQ(focusDirectionOfKey(Qt::Key_Down), FocusDirection::down);
    EXPECT_EQ(focusDirectionOfKey(Qt::Key_Left), FocusDirection::left);
    EXPECT_EQ(focusDirectionOfKey(Qt::Key_Right), FocusDirection::right);
    // Tab belongs to the focus chain and has no direction, so it maps to nothing.
    EXPECT_EQ(focusDirectionOfKey(Qt::Key_Tab), std::nullopt);
    // With neither a start item nor a root there is nothing to search, and the result is null.
    EXPECT_EQ(DirectionalFocus::find(nullptr, FocusDirection::down, nullptr), nullptr);
}

} // namespace
} // namespace kestro

/*
 * Opens the TV menu in two ways, from C++ with showTVMenu() and from QML with a TVMenuButton, and
 * checks the starting row, the look of the rows and the answer. A C++ menu runs as a started task:
 * the test waits for the focus on a row, sends keys, then waits for the task's optional value,
 * which is empty after a dismissal. The button reports a choice through its selected signal, which
 * the page logs and stores as its current order. After closing, the focus has to be back on the
 * opener before a test goes on.
 */
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include "presentation/widgets/focus_kit/focus_kit_scene.h"
#include "presentation/widgets/opener_page.h"
#include "presentation/widgets/tv_menu/tv_menu.h"
#include "support/run_task.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;

// A sort button whose menu marks the current order.
const QByteArray kButtonPage = R"(
import QtQuick
import Kestro
FocusScope {
    id: page
    objectName: "page"
    property string events: ""
    property int builds: 0
    property string current: "name"
    TVMenuButton {
        objectName: "sortButton"
        icon: "sort"
        title: "Sort by"
        autofocus: true
        entriesBuilder: function() {
            page.builds++
            return [
                { value: "name", label: "Name", selected: page.current === "name" },
                { value: "date", label: "Date", selected: page.current === "date" },
                { value: "size", label: "Size", icon: "straighten", dividerBefore: true,
                  selected: page.current === "size" },
            ]
        }
        onSelected: (value) => { page.events += "selected." + value + " "; page.current = value }
    }
}
)";

// Adds menu helpers to the shared scene, which supplies show(), app, page, timers and events().
class TVMenuTest : public test::FocusKitScene {
protected:
    // Searched from the window's content item, because the menu lies over the page and not inside
    // it. The result is null while the row does not exist, so polled conditions check it first.
    QQuickItem* row(int index) {
        return test::findVisualItem(app.window().contentItem(), QStringLiteral("tvMenuRow%1").arg(index));
    }
    // Polls, for moves that come with a menu opening or closing. Moves between rows of an open
    // menu are read at once through app.focused().
    bool focusOn(const std::string& name) {
        return processEventsUntil([&] { return app.focused() == name; });
    }
    void key(Qt::Key key) { QTest::keyClick(&app.window(), key); }

    // Makes one entry per flag. The size is read before the append, so it equals the entry's
    // index: the third entry gets the value QPointF(2, 0) and the label "Row 2". The tests
    // recognise the chosen row by that value.
    static QList<TVMenuEntry> entries(std::initializer_list<bool> selected) {
        QList<TVMenuEntry> made;
        for (const bool isSelected : selected) {
            TVMenuEntry entry;
            // A value QML could not carry: it never leaves C++.
            entry.value = QVariant::fromValue(QPointF(made.size(), 0));
            entry.label = QStringLiteral("Row %1").arg(made.size());
            entry.selected = isSelected;
            made.append(entry);
        }
        return made;
    }
};

TEST_F(TVMenuTest, OpensOnTheCurrentChoiceAndAnswersTheChosenRowsValue) {
    ASSERT_TRUE(show(test::kOpenerPage));
    struct Case {
        const char* what;
        std::initializer_list<bool> selected;
        // The row that must have the focus on opening: the first selected one, or row 0 if none
        // is. It must not be the last row, as the test then moves one down.
        int focused;
    };
    const Case cases[] = {
        {"nothing selected", {false, false, false}, 0},
        {"the second selected", {false, true, false}, 1},
        {"two selected", {false, true, true}, 1},
    };
    for (const Case& c : cases) {
        const QList<TVMenuEntry> menu = entries(c.selected);
        EXPECT_EQ(initialTVMenuRow(menu), c.focused) << c.what;
        // Only started here and not waited for, since the answer comes after the keys below.
        const auto chosen = test::startTask(showTVMenu(app.router(), menu, QStringLiteral("Pick")));
        ASSERT_TRUE(focusOn("tvMenuRow" + std::to_string(c.focused))) << c.what << ": " << app.focused();
        key(Qt::Key_Down);
        ASSERT_EQ(app.focused(), "tvMenuRow" + std::to_string(c.focused + 1)) << c.what;
        key(Qt::Key_Return);
        const std::optional<QVariant> value = test::runTask(chosen.wait());
        // Checked before the value is read, as a dismissed menu would leave the optional empty.
        ASSERT_TRUE(value) << c.what;
        // The answer belongs to the row reached with Down and not to the one marked selected: with
        // the second selected, the focus goes from row 1 to row 2 and the value is QPointF(2, 0).
        EXPECT_EQ(*value, QVariant::fromValue(QPointF(c.focused + 1, 0))) << c.what;
        // The next case opens its menu from the same state, so the focus must be back first.
        EXPECT_TRUE(focusOn("opener")) << c.what << ": " << app.focused();
    }
}

TEST_F(TVMenuTest, ADismissedMenuAnswersNone) {
    ASSERT_TRUE(show(test::kOpenerPage));
    // Escape, Back and a click near the window's corner, outside the menu, have to give the same
    // empty answer.
    const std::function<void()> dismissals[] = {
        [&] { key(Qt::Key_Escape); },
        [&] { key(Qt::Key_Back); },
        [&] { QTest::mouseClick(&app.window(), Qt::LeftButton, {}, QPoint(5, 5)); },
    };
    for (const auto& dismiss : dismissals) {
        const auto chosen = test::startTask(showTVMenu(app.router(), entries({true, false})));
        ASSERT_TRUE(focusOn("tvMenuRow0"));
        dismiss();
        EXPECT_EQ(test::runTask(chosen.wait()), std::nullopt);
        EXPECT_TRUE(focusOn("opener")) << app.focused();
    }
}

TEST_F(TVMenuTest, RowsShowTheirChoiceColourIconAndDivider) {
    ASSERT_TRUE(show(test::kOpenerPage));
    QList<TVMenuEntry> menu = entries({false, true, false});
    menu[0].dividerBefore = true;
    menu[1].color = QColor(Qt::red);
    menu[2].icon = QStringLiteral("delete");
    // The title is left empty, which has to hide the title item, and the colour passed last has to
    // become the background.
    const auto chosen = test::startTask(showTVMenu(app.router(), menu, {}, QColor(Qt::darkBlue)));
    // Row 1 takes the focus as the selected one, so its focus shows that the menu is up and its
    // items can be read.
    ASSERT_TRUE(processEventsUntil([&] { return row(1) && row(1)->hasActiveFocus(); }));
    QQuickItem* view = test::findVisualItem(app.window().contentItem(), QStringLiteral("tvMenu"));
    ASSERT_TRUE(view);
    const QColor primary = view->property("backgroundColor").value<QColor>();
    EXPECT_EQ(primary, QColor(Qt::darkBlue));
    EXPECT_FALSE(test::findVisualItem(view, QStringLiteral("tvMenuTitle"))->isVisible());

    // The selected row: its own colour, bold, a check mark; the others plain.
    EXPECT_EQ(row(1)->property("titleColor").value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(row(1)->property("titleBold").toBool());
    EXPECT_NE(test::findVisualItem(row(1), QStringLiteral("tvMenuCheck")), nullptr);
    EXPECT_FALSE(row(0)->property("titleBold").toBool());
    EXPECT_EQ(test::findVisualItem(row(0), QStringLiteral("tvMenuCheck")), nullptr);
    // leading holds the icon's item: null for row 0, which has no icon, and set for row 2, which
    // has one.
    EXPECT_EQ(row(0)->property("leading").value<QObject*>(), nullptr);
    EXPECT_NE(row(2)->property("leading").value<QObject*>(), nullptr);
    // A divider on the first row is drawn above it; the others have none.
    EXPECT_TRUE(test::findVisualItem(view, QStringLiteral("tvMenuDivider0"))->isVisible());
    EXPECT_FALSE(test::findVisualItem(view, QStringLiteral("tvMenuDivider1"))->isVisible());
    // Closes the menu so that its task ends within the test.
    key(Qt::Key_Escape);
    EXPECT_EQ(test::runTask(chosen.wait()), std::nullopt);
}

TEST_F(TVMenuTest, TheButtonOpensOnItsReleaseAndHandsOnTheChoice) {
    ASSERT_TRUE(show(kButtonPage));
    ASSERT_TRUE(focusOn("sortButton"));
    timers.advance(450ms); // past the button's after-focus guard

    key(Qt::Key_Return);
    ASSERT_TRUE(focusOn("tvMenuRow0")) << app.focused();
    EXPECT_EQ(events(), "") << "the press that opened the menu chose nothing";
    // One opening asks the builder for the entries once.
    EXPECT_EQ(page->property("builds").toInt(), 1);
    // Two steps from row 0 reach row 2, whose value is "size".
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return page->property("current").toString() == "size"; }));
    EXPECT_EQ(events(), "selected.size");
    ASSERT_TRUE(focusOn("sortButton")) << app.focused();

    // The rows are built again: the focus starts on the new choice. Dismissed, it sends nothing.
    timers.advance(450ms);
    // The focus has just come back to the button, so its guard had to run out again before this
    // key.
    key(Qt::Key_Return);
    // entriesBuilder reads page.current anew, now "size", so the third entry is the selected one.
    ASSERT_TRUE(focusOn("tvMenuRow2")) << app.focused();
    EXPECT_EQ(page->property("builds").toInt(), 2);
    key(Qt::Key_Escape);
    ASSERT_TRUE(focusOn("sortButton")) << app.focused();
    // The earlier check has already taken "selected.size" from the log, so an empty result means
    // that nothing was added since.
    EXPECT_EQ(events(), "");
    EXPECT_EQ(page->property("current").toString(), "size");
}

} // namespace
} // namespace kestro

/*
 * Tests when a key leaves a text field and when it opens the on-screen keyboard. The key handler
 * has no scene of its own: it asks one callback to move the focus in a direction and another to
 * open the keyboard, and its return value says whether the key was used up. The tests script the
 * first callback and count the second. With the built-in keyboard in use the caret no longer
 * matters and the select key is handled here too.
 */
#include <gtest/gtest.h>
#include <set>
#include <vector>

#include "domain/tv_focus/tv_text_field_keys.h"

namespace kestro {
namespace {

// One key-down with the caret and the free directions around the field. The last member lists the
// directions asked for, in order, including those that failed.
struct LeaveCase {
    const char* name;
    TextEditingValue value;
    bool builtInKeyboard;
    int key;
    std::set<FocusDirection> open; // directions in which a control lies
    bool handled;
    std::vector<FocusDirection> tried;
};

// Left tries left and then up; right tries right and then down; the second is asked only if the
// first fails. With a control only above, left at the start records {left, up} and is handled.
// With none, the same two are tried but the key is not taken, so the field keeps it.
TEST(TVTextFieldKeysTest, ArrowsLeaveTheFieldAtTheCaretEnds) {
    using D = FocusDirection;
    const TextEditingValue middle{QStringLiteral("abc"), 1, 1};
    const TextEditingValue start{QStringLiteral("abc"), 0, 0};
    const TextEditingValue end{QStringLiteral("abc"), 3, 3};
    // A range is at neither end even though it touches both, so the arrow stays with the field,
    // which can then collapse it.
    const TextEditingValue selected{QStringLiteral("abc"), 0, 3};
    const TextEditingValue empty{QString(), 0, 0};
    // An unset selection counts as being at both ends, so arrows can leave a field whose caret was
    // never placed.
    const TextEditingValue never{QStringLiteral("abc"), -1, -1};
    const std::vector<LeaveCase> cases = {
        {"left in the middle moves the caret", middle, false, Qt::Key_Left, {D::left}, false, {}},
        {"right in the middle moves the caret", middle, false, Qt::Key_Right, {D::right}, false, {}},
        {"left at the start leaves left", start, false, Qt::Key_Left, {D::left, D::up}, true, {D::left}},
        {"left at the start goes up when nothing is left", start, false, Qt::Key_Left, {D::up}, true,
         {D::left, D::up}},
        {"left at the start with nowhere to go stays", start, false, Qt::Key_Left, {}, false,
         {D::left, D::up}},
        {"right at the end leaves right", end, false, Qt::Key_Right, {D::right}, true, {D::right}},
        {"right at the end goes down", end, false, Qt::Key_Right, {D::down}, true, {D::right, D::down}},
        {"right at the start moves the caret", start, false, Qt::Key_Right, {D::right}, false, {}},
        {"a selection is at neither end", selected, false, Qt::Key_Left, {D::left}, false, {}},
        {"an empty field always tries left", empty, false, Qt::Key_Left, {D::left}, true, {D::left}},
        {"an empty field always tries right", empty, false, Qt::Key_Right, {D::right}, true, {D::right}},
        {"an unset selection is at both ends", never, false, Qt::Key_Left, {D::left}, true, {D::left}},
        {"up always tries to leave", middle, false, Qt::Key_Up, {D::up}, true, {D::up}},
        {"down with nothing below falls through", middle, false, Qt::Key_Down, {}, false, {D::down}},
        {"with the keyboard in use the caret is at both ends", middle, true, Qt::Key_Right,
         {D::right}, true, {D::right}},
        {"other keys pass", middle, false, Qt::Key_A, {D::left}, false, {}},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FocusDirection> tried;
        TVTextFieldKeys keys(
            [&](FocusDirection d) {
                tried.push_back(d);
                // Returning true means that the focus moved, which ends the search and makes
                // handle() report the key as used.
                return c.open.count(d) > 0;
            },
            [] { ADD_FAILURE() << "no keyboard opens"; });
        EXPECT_EQ(keys.handle(c.key, KeyPhase::down, c.value, c.builtInKeyboard), c.handled);
        EXPECT_EQ(tried, c.tried);
        EXPECT_FALSE(keys.handle(c.key, KeyPhase::up, c.value, c.builtInKeyboard))
            << "only a key-down moves the focus";
    }
}

TEST(TVTextFieldKeysTest, WithTheKeyboardInUseSelectOpensItOnAPairedRelease) {
    int opened = 0;
    // No direction is open in this test, so what handle() returns comes from the select logic
    // alone.
    TVTextFieldKeys keys([](FocusDirection) { return false; }, [&] { ++opened; });
    const TextEditingValue value{QStringLiteral("abc"), 3, 3};
    // Taken although nothing opens; if it were passed on, the field could act on a release whose
    // press happened elsewhere.
    EXPECT_TRUE(keys.handle(Qt::Key_Return, KeyPhase::up, value, true));
    EXPECT_EQ(opened, 0) << "a stray release opens nothing, yet is taken";
    EXPECT_TRUE(keys.handle(Qt::Key_Return, KeyPhase::down, value, true));
    // A repeat is swallowed and keeps the press armed, so holding the key opens the keyboard once,
    // on release.
    EXPECT_TRUE(keys.handle(Qt::Key_Return, KeyPhase::repeat, value, true));
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(keys.handle(Qt::Key_Return, KeyPhase::up, value, true));
    EXPECT_EQ(opened, 1);

    EXPECT_TRUE(keys.handle(Qt::Key_Select, KeyPhase::down, value, true));
    // The focus went away between press and release, so the release that follows is treated like a
    // stray one: taken, with the count still at 1.
    keys.focusLost();
    EXPECT_TRUE(keys.handle(Qt::Key_Select, KeyPhase::up, value, true));
    EXPECT_EQ(opened, 1) << "losing the focus disarms the press";

    EXPECT_FALSE(keys.handle(Qt::Key_Return, KeyPhase::down, value, false))
        << "without the keyboard, select belongs to the field";
}

} // namespace
} // namespace kestro

/*
 * Checks how remote-control keys are sorted and how a stray release of the select key is caught.
 * Key classes and phases are plain functions tested by table. The gate keeps state between events:
 * an accepted select press remembers its item, and a later release passes if it comes on that same
 * item. Each gate case is therefore a script whose steps must run in order on one gate.
 */
#include <QKeyEvent>
#include <QQuickItem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

#include "domain/tv_focus/select_press_gate.h"
#include "domain/tv_focus/tv_remote_keys.h"

namespace kestro {
namespace {

// The three flags are the expected answers for one key; all false means the key belongs to none of
// the sets.
struct KeyRow {
    Qt::Key key;
    bool select;
    bool back;
    bool direction;
};

// Space is no select key and Backspace no back key, although both often act that way on a desktop.
// They have to stay free for typing.
TEST(TVRemoteKeysTest, ClassifiesEveryKeyByItsSet) {
    const std::vector<KeyRow> rows = {
        {Qt::Key_Select, true, false, false},     {Qt::Key_Return, true, false, false},
        {Qt::Key_Enter, true, false, false},      {Qt::Key_Space, false, false, false},
        {Qt::Key_Back, false, true, false},       {Qt::Key_Escape, false, true, false},
        {Qt::Key_Backspace, false, false, false}, {Qt::Key_Up, false, false, true},
        {Qt::Key_Down, false, false, true},       {Qt::Key_Left, false, false, true},
        {Qt::Key_Right, false, false, true},      {Qt::Key_Tab, false, false, false},
        {Qt::Key_MediaPlay, false, false, false}, {Qt::Key_PageDown, false, false, false},
    };
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(QKeySequence(row.key).toString().toStdString());
        EXPECT_EQ(TVRemoteKeys::isSelectKey(row.key), row.select);
        EXPECT_EQ(TVRemoteKeys::isBackKey(row.key), row.back);
        EXPECT_EQ(TVRemoteKeys::isDirectionKey(row.key), row.direction);
        // Holds even for Key_Back, which isBackKey() accepts, so the two functions are not
        // interchangeable.
        EXPECT_FALSE(TVRemoteKeys::isSystemBackKey(row.key));
    }
}

// Qt can send a release with each auto-repeat. Reporting it as "up" would look like the key being
// let go in the middle of a hold, so it has no phase at all.
TEST(TVRemoteKeysTest, AnAutoRepeatReleaseHasNoPhase) {
    EXPECT_EQ(keyPhaseOf(QEvent::KeyPress, false), KeyPhase::down);
    EXPECT_EQ(keyPhaseOf(QEvent::KeyPress, true), KeyPhase::repeat);
    EXPECT_EQ(keyPhaseOf(QEvent::KeyRelease, false), KeyPhase::up);
    EXPECT_EQ(keyPhaseOf(QEvent::KeyRelease, true), std::nullopt);
    EXPECT_EQ(keyPhaseOf(QEvent::ShortcutOverride, false), std::nullopt);
}

// One key event of a gate script: on which item, and whether the gate should reject it.
struct GateStep {
    // Index into the two items of the running case: 0 is A, 1 is B.
    int target;
    QEvent::Type type;
    Qt::Key key;
    bool autoRepeat;
    bool rejected;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct GateCase {
    const char* name;
    std::vector<GateStep> steps;
    // Calls cancel() just before the last step, so the gate forgets a press it had already taken
    // in.
    bool cancelBeforeLast = false;
};

// An accepted release uses up the press, so a second one is rejected. Auto-repeat events and other
// keys neither arm nor disarm: after Return goes down on A, Down may be pressed and released on B
// and the release of Return on A still passes.
TEST(SelectPressGateTest, AcceptsOnlyTheReleaseOfAPressOnTheSameItem) {
    constexpr auto press = QEvent::KeyPress;
    constexpr auto release = QEvent::KeyRelease;
    const std::vector<GateCase> cases = {
        {"press and release on one item", {{0, press, Qt::Key_Return, false, false}, {0, release, Qt::Key_Return, false, false}}},
        {"pressed on A, released on B", {{0, press, Qt::Key_Return, false, false}, {1, release, Qt::Key_Return, false, true}}},
        {"a release with no press", {{0, release, Qt::Key_Enter, false, true}}},
        {"a second release after an accepted one",
         {{0, press, Qt::Key_Select, false, false}, {0, release, Qt::Key_Select, false, false}, {0, release, Qt::Key_Select, false, true}}},
        {"repeats and other keys leave the gate as it is",
         {{0, press, Qt::Key_Return, false, false},
          {0, press, Qt::Key_Return, true, false},
          {0, release, Qt::Key_Return, true, false},
          {1, press, Qt::Key_Down, false, false},
          {1, release, Qt::Key_Down, false, false},
          {0, release, Qt::Key_Return, false, false}}},
        {"modifiers do not matter",
         {{0, press, Qt::Key_Return, false, false, Qt::ShiftModifier}, {1, release, Qt::Key_Return, false, true, Qt::ShiftModifier}}},
        {"cancel rejects the next release even on the pressed item",
         {{0, press, Qt::Key_Return, false, false}, {0, release, Qt::Key_Return, false, true}},
         true},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New items and a new gate for each case, so no press is carried over from the one before.
        QQuickItem items[2];
        SelectPressGate gate;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const GateStep& step = c.steps[i];
            if (c.cancelBeforeLast && i + 1 == c.steps.size())
                gate.cancel();
            QKeyEvent event(step.type, step.key, step.modifiers, QString(), step.autoRepeat);
            // The call is both question and input: for a press it returns false and records the
            // item, so it has to be made for presses too.
            EXPECT_EQ(gate.rejectsStrayRelease(&items[step.target], event), step.rejected) << "step " << i;
        }
    }
}

TEST(SelectPressGateTest, AReleaseAfterThePressedItemWasDeletedIsRejected) {
    SelectPressGate gate;
    auto pressed = std::make_unique<QQuickItem>();
    // The result is not needed; the call is made so that the gate records the press on this item.
    gate.rejectsStrayRelease(pressed.get(), QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    pressed.reset();
    // A new item may take the freed address; it is still not the item that saw the press.
    auto other = std::make_unique<QQuickItem>();
    EXPECT_TRUE(gate.rejectsStrayRelease(other.get(), QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier)));
}

} // namespace
} // namespace kestro

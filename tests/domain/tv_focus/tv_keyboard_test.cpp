/*
 * Tests the on-screen TV keyboard from the inside out: text edits by grapheme cluster, then the
 * panel model that turns key slots into edits, then the press timing of a single key. The editing
 * object and the panel both write into a TextEditingValue owned by the test, so results are read
 * from that value and not from a return. The panel also reports each changed text through a
 * callback. Timing tests run on scripted timers, which makes the repeat intervals exact.
 */
#include <QString>
#include <gtest/gtest.h>
#include <vector>

#include "core/device/device_utils.h"
#include "domain/tv_focus/tv_keyboard.h"
#include "domain/tv_focus/tv_keyboard_editing.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;

// Family (man, woman, girl) joined by zero-width joiners; a thumbs-up with a skin tone.
const QString kFamily =
    QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
// Lengths are in UTF-16 units, which the carets below count: the family is 3 × 2 + 2 joiners = 8,
// the thumb 2 + 2 = 4.
const QString kThumb = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
// "e" with a combining acute and a combining dot below.
const QString kAccented = QStringLiteral("e\u0301\u0323");
// Two regional indicators of two units each, so 4 units that must go together.
const QString kFlag = QString::fromUtf8("\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5");

// One edit on a text with a selection from base to extent. The base may lie after the extent, and
// -1 for both means no selection was set, which the cases treat as a caret at the end of the text.
struct EditCase {
    const char* name;
    QString text;
    int base;
    int extent;
    enum Op { backspace, left, right, insert } op;
    QString inserted;
    QString expectedText;
    int expectedCaret;
};

// Carets are UTF-16 offsets but move by whole clusters. With "a" and the family, the unset caret
// counts as 9, and one backspace or step left lands on 1. With a selection, left starts from its
// lower end: 4 to 6 goes to 4 and then over the three-unit accented letter to 1. Right starts from
// the upper end: 0 to 1 goes to 2. A selection that reaches outside the text, such as 1 to 9 in
// "ab", falls back to the end, so the insertion gives a caret of 3.
TEST(TVKeyboardEditingTest, EditsAndCaretStepsGoByGraphemeClusters) {
    const QString cjk = QStringLiteral("中文字");
    const std::vector<EditCase> cases = {
        {"backspace takes a ZWJ family at once",
         QStringLiteral("a") + kFamily,
         -1,
         -1,
         EditCase::backspace,
         {},
         QStringLiteral("a"),
         1},
        {"backspace takes an emoji with its modifier",
         kThumb + kThumb,
         8,
         8,
         EditCase::backspace,
         {},
         kThumb,
         4},
        {"backspace takes a letter with its combining marks",
         QStringLiteral("x") + kAccented,
         4,
         4,
         EditCase::backspace,
         {},
         QStringLiteral("x"),
         1},
        {"backspace takes one CJK character",
         cjk,
         2,
         2,
         EditCase::backspace,
         {},
         QStringLiteral("中字"),
         1},
        {"backspace takes a flag's two regional indicators",
         kFlag + QStringLiteral("z"),
         4,
         4,
         EditCase::backspace,
         {},
         QStringLiteral("z"),
         0},
        {"backspace at the start changes nothing",
         QStringLiteral("ab"),
         0,
         0,
         EditCase::backspace,
         {},
         QStringLiteral("ab"),
         0},
        {"backspace deletes a reversed selection",
         QStringLiteral("abcd"),
         3,
         1,
         EditCase::backspace,
         {},
         QStringLiteral("ad"),
         1},
        {"left steps over the family",
         QStringLiteral("a") + kFamily,
         -1,
         -1,
         EditCase::left,
         {},
         QStringLiteral("a") + kFamily,
         1},
        {"left collapses a selection before its start",
         QStringLiteral("a") + kAccented + "bc",
         4,
         6,
         EditCase::left,
         {},
         QStringLiteral("a") + kAccented + "bc",
         1},
        {"left at the start stays",
         QStringLiteral("ab"),
         0,
         0,
         EditCase::left,
         {},
         QStringLiteral("ab"),
         0},
        {"right steps over combining marks",
         kAccented + QStringLiteral("b"),
         0,
         0,
         EditCase::right,
         {},
         kAccented + QStringLiteral("b"),
         3},
        {"right past a selection's end", cjk, 0, 1, EditCase::right, {}, cjk, 2},
        {"right at the end stays",
         QStringLiteral("ab"),
         2,
         2,
         EditCase::right,
         {},
         QStringLiteral("ab"),
         2},
        {"an invalid selection inserts at the end", QStringLiteral("ab"), 1, 9, EditCase::insert,
         QStringLiteral("c"), QStringLiteral("abc"), 3},
        {"insert replaces the selection", QStringLiteral("hello"), 1, 4, EditCase::insert,
         QStringLiteral("ipp"), QStringLiteral("hippo"), 4},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextEditingValue value{c.text, c.base, c.extent};
        // The editing object works on the local value itself, which is why the checks below read
        // value after the call.
        TVKeyboardEditing editing(value);
        switch (c.op) {
        case EditCase::backspace:
            editing.backspace();
            break;
        case EditCase::left:
            editing.moveCaret(-1);
            break;
        case EditCase::right:
            editing.moveCaret(1);
            break;
        case EditCase::insert:
            editing.insert(c.inserted);
            break;
        }
        EXPECT_EQ(value.text, c.expectedText);
        // Both ends must equal the caret: an edit or a step leaves a collapsed selection, even
        // when it began with a range.
        EXPECT_EQ(value.selectionBase, c.expectedCaret);
        EXPECT_EQ(value.selectionExtent, c.expectedCaret);
    }
}

// Finds a character key by its unshifted label; action keys are passed over. The slot's own label
// stays lower case while shift is on, so "b" is found under a locked shift and labelOf() gives the
// shown form. A missing key fails the test but still returns an empty slot, so the caller runs on.
TVKeySlot findKey(const TVKeyboardPanelModel& panel, const QString& label) {
    for (const TVKeyRow& row : panel.rows())
        for (const TVKeySlot& slot : row.keys)
            if (!slot.action && slot.label == label)
                return slot;
    ADD_FAILURE() << "no key " << label.toStdString();
    return {};
}

// Builds an action slot by hand, so a test can press, style or label an action without looking it
// up in the rows. The model goes by the action, not by where the slot came from.
TVKeySlot actionKey(TVKeyAction action) {
    return TVKeySlot{action, QString(), 44};
}

// Holds the text and the log of reported changes that a panel works on. A panel keeps using both
// through the fixture, so a test may assign value directly between presses and the panel sees it.
class TVKeyboardPanelTest : public ::testing::Test {
protected:
    TextEditingValue value;
    QStringList changes;
    TVKeyboardPanelModel panel(TVKeyboardKind kind = TVKeyboardKind::text, bool obscure = false) {
        return TVKeyboardPanelModel(value, kind, obscure,
                                    [this](const QString& text) { changes << text; });
    }
};

TEST_F(TVKeyboardPanelTest, EveryFullRowIsAsWideAsTheKeyboardColumn) {
    // A context row is added for a masked field or for a url field. The two reasons do not add up:
    // a masked url field still has one such row, hence 5 rows and not 6.
    const struct {
        TVKeyboardKind kind;
        bool obscure;
        int contextRows;
    } layouts[] = {{TVKeyboardKind::text, false, 0},
                   {TVKeyboardKind::text, true, 1},
                   {TVKeyboardKind::number, true, 1},
                   {TVKeyboardKind::url, false, 1},
                   {TVKeyboardKind::url, true, 1}};
    for (const auto& layout : layouts) {
        TVKeyboardPanelModel model = panel(layout.kind, layout.obscure);
        // One model serves both passes and the layer key is pressed once between them, so the
        // order false, then true decides which layer the rows come from.
        for (bool symbols : {false, true}) {
            if (symbols)
                model.perform(actionKey(TVKeyAction::layer));
            const std::vector<TVKeyRow> rows = model.rows();
            // Fatal on a mismatch, since rows.back() below needs at least one row.
            ASSERT_EQ(static_cast<int>(rows.size()), 4 + layout.contextRows);
            for (const TVKeyRow& row : rows) {
                SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(layout.kind)
                                                  << " row " << row.key << " symbols " << symbols);
                EXPECT_EQ(tvKeyRowWidth(row), 864);
            }
            EXPECT_EQ(rows.back().key, 4) << "rows keep their keys when the context row comes";
        }
    }
    // A masked url field gets no password toggle: its context row holds the url keys.
    for (const TVKeyRow& row : panel(TVKeyboardKind::url, true).rows())
        for (const TVKeySlot& slot : row.keys)
            EXPECT_NE(slot.action, TVKeyAction::togglePassword);
}

// Shift goes off, once, locked, off with successive presses. "Once" is spent by a single-character
// key but survives ".com", so the text grows ".com", ".comA", ".comAB", then ".comAB`".
TEST_F(TVKeyboardPanelTest, ShiftAndLayersFollowTheirSteps) {
    TVKeyboardPanelModel model = panel(TVKeyboardKind::url);
    model.perform(actionKey(TVKeyAction::shift));
    EXPECT_EQ(model.labelOf(findKey(model, "a")), QStringLiteral("A"));
    // Shift changes letters and leaves a key without an upper case as it is.
    EXPECT_EQ(model.labelOf(findKey(model, "@")), QStringLiteral("@"));
    model.perform(findKey(model, ".com"));
    EXPECT_EQ(model.shift(), TVKeyboardShift::once) << "a multi-character key keeps the shift";
    model.perform(findKey(model, "a"));
    EXPECT_EQ(value.text, QStringLiteral(".comA"));
    EXPECT_EQ(model.shift(), TVKeyboardShift::off);

    // The "once" state was used up by the "A", so two presses are needed here to go from off to
    // locked.
    model.perform(actionKey(TVKeyAction::shift));
    model.perform(actionKey(TVKeyAction::shift));
    EXPECT_EQ(model.shift(), TVKeyboardShift::locked);
    model.perform(findKey(model, "b"));
    EXPECT_EQ(model.shift(), TVKeyboardShift::locked);
    EXPECT_TRUE(model.isOn(actionKey(TVKeyAction::shift)));
    model.perform(actionKey(TVKeyAction::shift));
    EXPECT_EQ(model.shift(), TVKeyboardShift::off);

    model.perform(actionKey(TVKeyAction::layer));
    // On the symbols layer the key is labelled with the layer it leads back to.
    EXPECT_EQ(model.labelOf(actionKey(TVKeyAction::layer)), QStringLiteral("abc"));
    EXPECT_TRUE(model.isOn(actionKey(TVKeyAction::layer)));
    model.perform(findKey(model, "`"));
    // Pressed on the symbols layer, shift does two things at once: it goes back to the letters and
    // arms a single capital.
    model.perform(actionKey(TVKeyAction::shift));
    EXPECT_EQ(model.layer(), TVKeyboardLayer::letters);
    EXPECT_EQ(model.shift(), TVKeyboardShift::once);
    EXPECT_EQ(value.text, QStringLiteral(".comAB`"));
    // Four edits, four reports: ".com" counts as one change although it adds four characters.
    EXPECT_EQ(changes.size(), 4);
}

// The clear key has two roles, chosen by undoPending(): it empties the text and remembers it, or
// puts the remembered text back. The style follows the role, so the key looks destructive only
// while it would delete.
TEST_F(TVKeyboardPanelTest, ClearOffersAnUndoUntilTheNextEdit) {
    value = {QStringLiteral("abc"), 3, 3};
    TVKeyboardPanelModel model = panel();
    const TVKeySlot clear = actionKey(TVKeyAction::clear);
    EXPECT_EQ(model.styleOf(clear), TVKeyStyle::destructive);
    model.perform(clear);
    EXPECT_EQ(value.text, QString());
    EXPECT_TRUE(model.undoPending());
    EXPECT_EQ(model.styleOf(clear), TVKeyStyle::action);
    model.perform(actionKey(TVKeyAction::caretLeft));
    EXPECT_TRUE(model.undoPending()) << "a caret move is no edit";
    // The same key now restores "abc", since the caret move in between left the undo pending.
    model.perform(clear);
    EXPECT_EQ(value.text, QStringLiteral("abc"));
    EXPECT_FALSE(model.undoPending());

    model.perform(clear);
    model.perform(findKey(model, "x"));
    EXPECT_EQ(value.text, QStringLiteral("x"));
    EXPECT_FALSE(model.undoPending());
    // Clearing and undoing are reported like typing, so the listener's last entry matches the text
    // after each edit.
    EXPECT_EQ(changes, (QStringList{"", "abc", "", "x"}));

    // Replaces the text behind the panel's back to reach the empty case. Without the guard, clear
    // would offer an undo that restores nothing.
    value = {};
    model.perform(clear);
    EXPECT_FALSE(model.undoPending()) << "clear on an empty text does nothing";
    model.perform(actionKey(TVKeyAction::backspace));
    EXPECT_EQ(changes.size(), 4) << "an edit that changes nothing reports nothing";
}

TEST_F(TVKeyboardPanelTest, OutcomesInitialKeysAndTheMask) {
    TVKeyboardPanelModel model = panel(TVKeyboardKind::text, true);
    EXPECT_EQ(model.perform(actionKey(TVKeyAction::done)), TVKeyboardOutcome::done);
    EXPECT_EQ(model.perform(actionKey(TVKeyAction::systemIme)), TVKeyboardOutcome::useSystemIme);
    EXPECT_TRUE(model.obscured());
    model.perform(actionKey(TVKeyAction::togglePassword));
    EXPECT_FALSE(model.obscured());
    EXPECT_TRUE(model.isOn(actionKey(TVKeyAction::togglePassword)));

    // The second argument of tvKeyboardInitialKey() tells whether the field is empty. An empty url
    // or host field starts on a prefix key, while a filled one starts on a plain key, as a prefix
    // would be of no use there.
    const struct {
        TVKeyboardKind kind;
        const char* empty;
        const char* filled;
    } initial[] = {{TVKeyboardKind::text, "g", "g"},
                   {TVKeyboardKind::url, "http://", "g"},
                   {TVKeyboardKind::host, "192.168.", "5"},
                   {TVKeyboardKind::number, "5", "5"}};
    for (const auto& row : initial) {
        EXPECT_EQ(tvKeyboardInitialKey(row.kind, true), QLatin1String(row.empty));
        EXPECT_EQ(tvKeyboardInitialKey(row.kind, false), QLatin1String(row.filled));
    }
    // Input types share layouts: an email address uses the url keyboard and a phone number the
    // numeric one.
    EXPECT_EQ(tvKeyboardKindFor(TextInputType::emailAddress), TVKeyboardKind::url);
    EXPECT_EQ(tvKeyboardKindFor(TextInputType::phone), TVKeyboardKind::number);
    EXPECT_EQ(tvKeyboardKindFor(TextInputType::multiline), TVKeyboardKind::text);
}

// Typed text comes from the event and not from the panel's layer or shift: with shift armed, "a"
// is still inserted as "a". Down and repeat each insert once, which gives "aa"; the thumbs-up is
// added and Backspace removes its four units together, leaving "aa".
TEST_F(TVKeyboardPanelTest, APhysicalKeyboardTypesPrintableTextOnly) {
    TVKeyboardPanelModel model = panel();
    model.perform(actionKey(TVKeyAction::shift));
    EXPECT_TRUE(model.typeHardwareKey(Qt::Key_A, QStringLiteral("a"), KeyPhase::down));
    EXPECT_TRUE(model.typeHardwareKey(Qt::Key_A, QStringLiteral("a"), KeyPhase::repeat));
    EXPECT_FALSE(model.typeHardwareKey(Qt::Key_A, QStringLiteral("a"), KeyPhase::up));
    EXPECT_EQ(model.shift(), TVKeyboardShift::once) << "typing does not consume the shift";
    // Delete, Tab and Escape arrive with a control character as their text, so a test for
    // non-empty text would insert it. The false result tells the caller that the key was not used.
    EXPECT_FALSE(model.typeHardwareKey(Qt::Key_Delete, QStringLiteral("\x7f"), KeyPhase::down));
    EXPECT_FALSE(model.typeHardwareKey(Qt::Key_Tab, QStringLiteral("\t"), KeyPhase::down));
    EXPECT_FALSE(model.typeHardwareKey(Qt::Key_Escape, QStringLiteral("\x1b"), KeyPhase::down));
    EXPECT_FALSE(model.typeHardwareKey(Qt::Key_Left, QString(), KeyPhase::down));
    EXPECT_TRUE(model.typeHardwareKey(Qt::Key_unknown, kThumb, KeyPhase::down));
    EXPECT_TRUE(model.typeHardwareKey(Qt::Key_Backspace, QString(), KeyPhase::down));
    EXPECT_EQ(value.text, QStringLiteral("aa"));
}

TEST(TVKeyboardDeviceTest, OnlyATVUsesTheBuiltInKeyboard) {
    // Checked before any DeviceFacts is installed: without facts the answer is no. The scoped
    // instance below then changes it for the rest of the test.
    EXPECT_FALSE(useBuiltInTVKeyboard());
    DeviceFacts tv;
    tv.isTV = true;
    ScopedInstance<DeviceFacts> facts{tv};
    EXPECT_TRUE(useBuiltInTVKeyboard());
}

// Runs key presses on scripted time and counts them in presses. The clock is declared before the
// timers because they are built on it. The callback captures the fixture, so a key has to stay
// within the test body.
class TVKeyPressTest : public ::testing::Test {
protected:
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    int presses = 0;
    TVKeyPress key(bool repeats, bool actsOnRelease) {
        return TVKeyPress(
            repeats, actsOnRelease, [this] { ++presses; }, timers.starter());
    }
};

// The key runs its own repeat: presses fall at 0, 400, 470, 540 and 610 ms, which makes five
// before the release.
TEST_F(TVKeyPressTest, AHeldRepeatingKeyPressesAt0Then400ThenEvery70Ms) {
    TVKeyPress backspace = key(true, false);
    backspace.select(KeyPhase::down);
    EXPECT_EQ(presses, 1);
    timers.advance(399ms);
    EXPECT_EQ(presses, 1);
    timers.advance(1ms);
    EXPECT_EQ(presses, 2);
    backspace.select(KeyPhase::repeat);
    timers.advance(69ms);
    EXPECT_EQ(presses, 2) << "the platform's repeats add nothing";
    timers.advance(1ms);
    EXPECT_EQ(presses, 3);
    timers.advance(140ms);
    EXPECT_EQ(presses, 5);
    backspace.select(KeyPhase::up);
    timers.advance(1s);
    EXPECT_EQ(presses, 5);
    // The release cancels the timer instead of letting it fire with no effect, so nothing stays
    // pending.
    EXPECT_EQ(timers.pending(), 0);

    backspace.select(KeyPhase::down);
    // A new hold starts with the long delay again. On top of the 5 presses so far come those at 0,
    // 400 and 470 ms, which makes 8; one advance over 470 ms runs both timers in turn.
    timers.advance(470ms);
    EXPECT_EQ(presses, 8);
    backspace.focusLost();
    timers.advance(1s);
    EXPECT_EQ(presses, 8) << "losing the focus stops the repeat";
    EXPECT_FALSE(backspace.pressed());
}

// A key that acts on release is armed by its down and disarmed by the up that uses it. Without
// this pairing, a release meant for another control would press the key as the focus arrives.
TEST_F(TVKeyPressTest, KeysThatActOnReleaseNeedTheirOwnPress) {
    TVKeyPress done = key(false, true);
    done.select(KeyPhase::down);
    timers.advance(1s);
    EXPECT_EQ(presses, 0);
    done.select(KeyPhase::up);
    EXPECT_EQ(presses, 1);
    done.select(KeyPhase::up);
    EXPECT_EQ(presses, 1) << "a release without its press does nothing";

    // Shares the counter with the first key, so it starts from 1 here: the down adds one, the
    // release and the second of holding add none.
    TVKeyPress letter = key(false, false);
    letter.select(KeyPhase::down);
    timers.advance(1s);
    letter.select(KeyPhase::up);
    EXPECT_EQ(presses, 2) << "a key that does not repeat presses once";
    // A tap counts as a complete press by itself and needs no down or up.
    letter.tap();
    EXPECT_EQ(presses, 3);
}

} // namespace
} // namespace kestro

#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/tv_focus/tv_keyboard_editing.h"
#include "domain/tv_focus/tv_remote_keys.h"
#include "toolkit/async/cancellable_timer.h"

namespace kestro {

// The layout of the context row and the key focused first.
enum class TVKeyboardKind { text, url, host, number };
// How the keyboard closed, as the field that opened it acts on it.
enum class TVKeyboardOutcome { done, dismissed, useSystemIme };
enum class TVKeyboardLayer { letters, symbols };
// Shift steps off → once → locked → off.
enum class TVKeyboardShift { off, once, locked };
enum class TVKeyAction {
    shift,
    layer,
    caretLeft,
    caretRight,
    space,
    backspace,
    clear,
    togglePassword,
    systemIme,
    done
};
enum class TVKeyStyle { character, action, primary, destructive };

// The input types of a text field, as far as they choose the keyboard's layout.
enum class TextInputType { text, url, emailAddress, number, phone, multiline, name };

// Whether text fields open the on-screen keyboard instead of the system input method: on a
// TV device, where a remote is the only input. Desktops type on a keyboard.
bool useBuiltInTVKeyboard();

// url and e-mail give url; number and phone give number; the rest text. Never host: a field
// that wants the host layout asks for it.
TVKeyboardKind tvKeyboardKindFor(TextInputType inputType);

// One slot of a row: a character key (its label is what it inserts), an action key, an empty
// filler (no label, no action, a width) or the gap between blocks (width 0).
struct TVKeySlot {
    std::optional<TVKeyAction> action;
    QString label;
    double width = 44;

    bool isGap() const { return !action && label.isEmpty() && width == 0; }
    bool isKey() const { return action || !label.isEmpty(); }
    bool operator==(const TVKeySlot&) const = default;
};

struct TVKeyRow {
    // 0 for the context row, 1 to 4 for the main rows, whether or not a context row shows, so
    // a row keeps its focus nodes when the context row comes or goes.
    int key = 0;
    std::vector<TVKeySlot> keys;
};

inline constexpr double kTVKeyGapWidth = 24;
inline constexpr double kTVKeySpacing = 12;

// The drawn width of a row: gaps are 24 wide, and 12 lie between two adjacent keys that are
// not gaps.
double tvKeyRowWidth(const TVKeyRow& row);

// The label of the key that takes the focus when the keyboard opens.
QString tvKeyboardInitialKey(TVKeyboardKind kind, bool textEmpty);

// Backspace and the caret keys repeat while held; Done and System IME act on release.
bool tvKeyRepeats(const TVKeySlot& key);
bool tvKeyActsOnRelease(const TVKeySlot& key);

// The state of one open keyboard over the value of the field that opened it: layer, shift,
// masking and the undo of the last Clear. Fresh at each opening.
class TVKeyboardPanelModel {
public:
    TVKeyboardPanelModel(TextEditingValue& value, TVKeyboardKind kind, bool obscureText,
                         std::function<void(const QString&)> onChanged = {});

    std::vector<TVKeyRow> rows() const;
    // What a key shows: upper-case letters while shifted, the action texts of the table.
    QString labelOf(const TVKeySlot& key) const;
    TVKeyStyle styleOf(const TVKeySlot& key) const;
    bool isOn(const TVKeySlot& key) const;
    QString initialKey() const;

    // Presses a key; Done and System IME answer the outcome that closes the keyboard.
    std::optional<TVKeyboardOutcome> perform(const TVKeySlot& key);

    // A key typed on a physical keyboard that the focused key left: Backspace deletes, printable
    // text is inserted (without consuming a one-shot shift). False when it is not taken.
    bool typeHardwareKey(int key, const QString& text, KeyPhase phase);

    TVKeyboardLayer layer() const { return layer_; }
    TVKeyboardShift shift() const { return shift_; }
    bool obscured() const { return obscured_; }
    bool undoPending() const { return undoText_.has_value(); }
    const TextEditingValue& value() const { return value_; }

private:
    std::optional<TVKeyRow> contextRow() const;
    // Applies an edit: ends a pending undo and reports a changed text.
    void edit(const std::function<void(TVKeyboardEditing&)>& change);

    TextEditingValue& value_;
    TVKeyboardEditing editing_;
    TVKeyboardKind kind_;
    bool obscureText_;
    std::function<void(const QString&)> onChanged_;
    TVKeyboardLayer layer_ = TVKeyboardLayer::letters;
    TVKeyboardShift shift_ = TVKeyboardShift::off;
    bool obscured_;
    std::optional<QString> undoText_;
};

// The select key on one on-screen key: presses it on key-down (or on release for keys that act
// on release), and for a repeating key again 400 ms later and then every 70 ms until the key
// is released or loses the focus. The platform's own repeats are swallowed.
class TVKeyPress {
public:
    static constexpr std::chrono::milliseconds kFirstRepeat{400};
    static constexpr std::chrono::milliseconds kRepeat{70};

    TVKeyPress(bool repeats, bool actsOnRelease, std::function<void()> press,
               CancellableTimerStarter timers = {});

    // A select key event on the key; every one is taken.
    void select(KeyPhase phase);
    // A tap or click presses at once.
    void tap() { press_(); }
    void focusLost();
    bool pressed() const { return pressed_; }

private:
    void scheduleRepeat(std::chrono::milliseconds delay);
    void stop();

    bool repeats_;
    bool actsOnRelease_;
    std::function<void()> press_;
    CancellableTimerStarter timers_;
    bool pressed_ = false;
    std::shared_ptr<void> holdTimer_;
};

} // namespace kestro

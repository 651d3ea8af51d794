/*
 * Decides whether a key on a text field opens the on-screen keyboard, moves the focus or stays
 * with the field.
 */
#include "domain/tv_focus/tv_text_field_keys.h"

#include <algorithm>

namespace kestro {

bool TVTextFieldKeys::handle(int key, KeyPhase phase, const TextEditingValue& value,
                             bool builtInKeyboard) {
    // Select is taken in all phases, but the keyboard opens on the release, and only after a press
    // seen here; a release whose press went to another control opens nothing.
    if (builtInKeyboard && TVRemoteKeys::isSelectKey(key)) {
        if (phase == KeyPhase::down) {
            selectArmed_ = true;
        } else if (phase == KeyPhase::up && selectArmed_) {
            selectArmed_ = false;
            openKeyboard_();
        }
        return true;
    }
    if (phase != KeyPhase::down) return false;

    const int length = static_cast<int>(value.text.size());
    const int base = value.selectionBase;
    const int extent = value.selectionExtent;
    const bool valid = std::min(base, extent) >= 0;
    // With the on-screen keyboard both ends count as reached, so left and right try to leave at
    // once.
    const bool atStart = builtInKeyboard || !valid || (base == 0 && extent == 0);
    const bool atEnd = builtInKeyboard || !valid || (base == length && extent == length);
    const bool empty = length == 0;

    switch (key) {
    case Qt::Key_Up:
        return move_(FocusDirection::up);
    case Qt::Key_Down:
        return move_(FocusDirection::down);
    case Qt::Key_Left:
        // Falls back to up when nothing lies to the left.
        return (atStart || empty) && (move_(FocusDirection::left) || move_(FocusDirection::up));
    case Qt::Key_Right:
        return (atEnd || empty) && (move_(FocusDirection::right) || move_(FocusDirection::down));
    default:
        return false;
    }
}

} // namespace kestro

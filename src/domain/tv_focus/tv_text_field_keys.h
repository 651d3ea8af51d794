#pragma once

#include <functional>

#include "domain/tv_focus/directional_focus.h"
#include "domain/tv_focus/tv_keyboard_editing.h"
#include "domain/tv_focus/tv_remote_keys.h"

namespace kestro {

// The key rules of a text field on a TV: the arrows leave the field at the caret's ends (up and
// down always try first), and while the on-screen keyboard serves the field, a select press
// opens it. An arrow that moves no focus is left to the field, which moves its caret.
class TVTextFieldKeys {
public:
    // Tries a focus move; true when the focus moved.
    using Move = std::function<bool(FocusDirection)>;

    TVTextFieldKeys(Move move, std::function<void()> openKeyboard)
        : move_(std::move(move)), openKeyboard_(std::move(openKeyboard)) {}

    // True when the event is taken.
    bool handle(int key, KeyPhase phase, const TextEditingValue& value, bool builtInKeyboard);
    // The next focus starts without an armed select.
    void focusLost() { selectArmed_ = false; }

private:
    Move move_;
    std::function<void()> openKeyboard_;
    bool selectArmed_ = false;
};

} // namespace kestro

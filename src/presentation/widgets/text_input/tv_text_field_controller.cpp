/*
 * Connects a text field's QML to the TV key rules: a key event is given its phase and handed, with
 * the field's text and selection, to the key handler, which calls back to move the focus or to ask
 * for the keyboard. The choice between the built-in keyboard and the system's is worked out again
 * for each key. A second type maps the field's input type name to system input hints and to the
 * built-in keyboard's kind, so both keyboards suit the same field.
 */
#include "presentation/widgets/text_input/tv_text_field_controller.h"

#include <QQuickWindow>

#include "presentation/widgets/text_input/remote_scroll.h"
#include "presentation/widgets/tv_focus_traversal.h"

namespace kestro {

TVTextFieldController::TVTextFieldController(QObject* parent)
    : QObject(parent), keys_([this](FocusDirection d) { return move(d); },
                             [this] { emit openKeyboardRequested(); }) {}

void TVTextFieldController::setField(QQuickItem* field) {
    if (field_ == field) return;
    field_ = field;
    emit changed();
}

bool TVTextFieldController::builtInKeyboard() const {
    // Editing with the system keyboard, or a preference for it, rules the built-in one out before
    // the general setting is asked.
    return !systemImeEditing_ && !preferSystemIme_ && useBuiltInTVKeyboard();
}

bool TVTextFieldController::move(FocusDirection direction) {
    if (!field_ || !field_->window()) return false;
    QQuickItem* from = field_->window()->activeFocusItem();
    // When nothing in the window has the focus, the search starts from the field itself.
    if (!from) from = field_;
    return DirectionalFocus::move(from, direction,
                                  TVFocusTraversal::rootOf(field_, field_->window()->contentItem()));
}

bool TVTextFieldController::handleKey(int key, bool pressed, bool autoRepeat, const QString& text,
                                      int selectionBase, int selectionExtent) {
    const auto phase = qmlKeyPhase(pressed, autoRepeat);
    if (!phase) return false;
    // The text and selection come from the field with every event and are not stored here, so the
    // rules see the caret as it is now.
    return keys_.handle(key, *phase, TextEditingValue{text, selectionBase, selectionExtent},
                        builtInKeyboard());
}

void TVTextFieldController::focusLost() {
    keys_.focusLost();
    // System keyboard editing lasts only while the field has the focus; ending it here lets the
    // next visit choose the keyboard anew. The signal is sent only if the mode was on.
    if (systemImeEditing_) {
        systemImeEditing_ = false;
        emit changed();
    }
}

TextInputType TextFieldInput::typeOf(const QString& inputType) {
    if (inputType == QLatin1String("url")) return TextInputType::url;
    if (inputType == QLatin1String("emailAddress")) return TextInputType::emailAddress;
    if (inputType == QLatin1String("number")) return TextInputType::number;
    if (inputType == QLatin1String("phone")) return TextInputType::phone;
    // An unknown or empty name is treated as plain text.
    return TextInputType::text;
}

int TextFieldInput::hintsFor(const QString& inputType, bool obscureText) const {
    Qt::InputMethodHints hints = Qt::ImhNone;
    switch (typeOf(inputType)) {
    case TextInputType::url:
        hints = Qt::ImhUrlCharactersOnly;
        break;
    case TextInputType::emailAddress:
        hints = Qt::ImhEmailCharactersOnly;
        break;
    case TextInputType::number:
        hints = Qt::ImhFormattedNumbersOnly;
        break;
    case TextInputType::phone:
        hints = Qt::ImhDialableCharactersOnly;
        break;
    default:
        break;
    }
    // The hiding hints are added to those of the type, not put in their place: an obscured number
    // field keeps its numeric input and also hides the text and turns prediction off.
    if (obscureText) hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    return static_cast<int>(hints);
}

QString TextFieldInput::keyboardKindFor(const QString& inputType) const {
    // The names returned are ones that TVKeyboardViewModel::setKind accepts; it ignores a name it
    // does not know, so the two have to agree.
    switch (tvKeyboardKindFor(typeOf(inputType))) {
    case TVKeyboardKind::url:
        return QStringLiteral("url");
    case TVKeyboardKind::number:
        return QStringLiteral("number");
    default:
        return QStringLiteral("text");
    }
}

} // namespace kestro

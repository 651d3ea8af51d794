#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "domain/tv_focus/tv_keyboard.h"
#include "domain/tv_focus/tv_text_field_keys.h"

namespace kestro {

// The TV text field's keys: arrows leave the field at the caret's ends, within the nearest
// traversal root, and while the on-screen keyboard serves the field a select press opens it.
class TVTextFieldController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* field READ field WRITE setField NOTIFY changed)
    Q_PROPERTY(bool preferSystemIme MEMBER preferSystemIme_ NOTIFY changed)
    // The user chose the system input method for this focus.
    Q_PROPERTY(bool systemImeEditing MEMBER systemImeEditing_ NOTIFY changed)
    Q_PROPERTY(bool builtInKeyboard READ builtInKeyboard NOTIFY changed)
public:
    explicit TVTextFieldController(QObject* parent = nullptr);

    QQuickItem* field() const { return field_; }
    void setField(QQuickItem* field);
    bool builtInKeyboard() const;

    // A key event on the field, with its text and selection (anchor and cursor); true when taken.
    Q_INVOKABLE bool handleKey(int key, bool pressed, bool autoRepeat, const QString& text,
                               int selectionBase, int selectionExtent);
    // Losing the focus disarms the select press and returns to the on-screen keyboard.
    Q_INVOKABLE void focusLost();

signals:
    void changed();
    void openKeyboardRequested();

private:
    bool move(FocusDirection direction);

    QPointer<QQuickItem> field_;
    bool preferSystemIme_ = false;
    bool systemImeEditing_ = false;
    TVTextFieldKeys keys_;
};

// A text field's input type ("text", "url", "emailAddress", "number", "phone") as the field's
// input hints and the on-screen keyboard's layout.
class TextFieldInput : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    static TextInputType typeOf(const QString& inputType);
    // Obscured text is never predicted or remembered.
    Q_INVOKABLE int hintsFor(const QString& inputType, bool obscureText) const;
    Q_INVOKABLE QString keyboardKindFor(const QString& inputType) const;
};

} // namespace kestro

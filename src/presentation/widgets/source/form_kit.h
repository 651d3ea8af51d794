#pragma once

#include <QColor>
#include <QJSValue>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "domain/tv_focus/select_press_gate.h"
#include "presentation/widgets/focus_kit/focus_kit_control.h"

namespace kestro {

// The behaviour of the source forms' focus stops that act on a select release: the form
// button, an expandable section's header and a check-box tile. A select key-down on the
// control arms it and its release acts; a release whose press began elsewhere does nothing.
// Every select event is consumed, even while `actionEnabled` is false; other keys pass on, so
// the arrows leave it. A click acts too. On focus the control scrolls itself into view.
class FormPressItem : public FocusKitControl {
    Q_OBJECT
    QML_ELEMENT
    // False: the control keeps the focus and swallows select, but does nothing.
    Q_PROPERTY(bool actionEnabled READ actionEnabled WRITE setActionEnabled NOTIFY actionEnabledChanged)
    Q_PROPERTY(bool hovered READ hovered NOTIFY hoveredChanged)
public:
    explicit FormPressItem(QQuickItem* parent = nullptr);

    bool actionEnabled() const { return actionEnabled_; }
    void setActionEnabled(bool enabled);
    bool hovered() const { return hovered_; }

    // After the owner redrew it (a spinner, a new label): brings it back into view when it slid
    // out of its scrollable while focused.
    Q_INVOKABLE void keepInView();

signals:
    void activated();
    void actionEnabledChanged();
    void hoveredChanged();

protected:
    void handleFocusChange(bool hasFocus) override;
    // The ring is drawn by the control's own look.
    void applyEffect() override {}
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void pointerTap() override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;

private:
    bool handleKey(QKeyEvent* event);

    bool actionEnabled_ = true;
    bool hovered_ = false;
    SelectPressGate gate_;
};

// Whether `item` lies outside the nearest enclosing Flickable's view (false without one).
bool slidOutOfView(QQuickItem* item);

// The behaviour of PremiumTextField.qml. Off a TV device the field is always editing and its
// text input holds the focus. On a TV device it starts in display mode, a focus stop that the
// arrows pass over; a select key-down (not its release or repeat) or a click starts editing,
// and 100 ms later the text input is focused (`editorFocusRequested`). Submitting, completing
// or the input losing the focus ends editing.
// The validator belongs to the field, not to its text input, so a form's validation checks it
// in either mode, also inside a closed section.
class PremiumTextFieldItem : public FocusKitControl {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString hint READ hint WRITE setHint NOTIFY displayChanged)
    Q_PROPERTY(bool obscureText READ obscureText WRITE setObscureText NOTIFY displayChanged)
    // A function (text) -> message, or an empty message when the text passes.
    Q_PROPERTY(QJSValue validator READ validator WRITE setValidator NOTIFY validatorChanged)
    // The message of the last validation, empty when it passed.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY isEditingChanged)
    // What display mode shows: the hint, a bullet per character, or the text.
    Q_PROPERTY(QString shownText READ shownText NOTIFY displayChanged)
    Q_PROPERTY(bool showsHint READ showsHint NOTIFY displayChanged)
public:
    static constexpr std::chrono::milliseconds kEditorFocusDelay{100};

    explicit PremiumTextFieldItem(QQuickItem* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QString hint() const { return hint_; }
    void setHint(const QString& hint);
    bool obscureText() const { return obscureText_; }
    void setObscureText(bool obscure);
    QJSValue validator() const { return validator_; }
    void setValidator(const QJSValue& validator);
    QString errorText() const { return errorText_; }
    bool isEditing() const { return !isTV() || editing_; }
    QString shownText() const;
    bool showsHint() const { return text_.isEmpty(); }

    // Runs the validator over the text, shows its message and answers it (empty: passed).
    Q_INVOKABLE QString validate();
    // A click on the box, or select on a TV.
    Q_INVOKABLE void startEditing();
    // Submit or editing complete: the focus returns to the field itself.
    Q_INVOKABLE void stopEditing();
    // The text input lost the focus.
    Q_INVOKABLE void editorFocusLost();

signals:
    void textChanged();
    void displayChanged();
    void validatorChanged();
    void errorTextChanged();
    void isEditingChanged();
    void editorFocusRequested();

protected:
    void componentComplete() override;
    void handleFocusChange(bool hasFocus) override;
    void applyEffect() override {}
    bool takesAutofocus() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void pointerTap() override;

private:
    void setEditing(bool editing);

    QString text_;
    QString hint_;
    bool obscureText_ = false;
    QJSValue validator_;
    QString errorText_;
    bool editing_ = false;
    std::shared_ptr<void> editorTimer_;
};

// The kit's helpers for QML: the form's validation and the action row's layout.
class FormKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // PremiumFormColors.borderSubtle: white at 8 %.
    Q_PROPERTY(QColor borderSubtle READ borderSubtle CONSTANT)
public:
    using QObject::QObject;
    static QColor borderSubtle() { return QColor::fromRgbF(1, 1, 1, 0.08); }

    // Validates every PremiumTextField at or below `root`, shown or not; true when all pass.
    Q_INVOKABLE bool validate(QQuickItem* root) const;
    // The action row's buttons as {slot, x, y, width} maps (slot "cancel", "test", "save") and
    // the row's whole height as the last entry {height}.
    Q_INVOKABLE QVariantList actionRowLayout(qreal width, const QString& cancelLabel, const QString& testLabel,
                                             const QString& saveLabel, bool hasTest, bool hasSave,
                                             qreal windowWidth, qreal windowHeight) const;
    // The label size of a form button: 16 in the TV layout, else 14.
    Q_INVOKABLE qreal buttonFontSize(qreal windowWidth, qreal windowHeight) const;
};

} // namespace kestro

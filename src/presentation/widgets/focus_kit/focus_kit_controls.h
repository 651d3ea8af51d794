#pragma once

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "domain/tv_focus/select_press_gate.h"
#include "presentation/widgets/focus_kit/focus_kit_control.h"

namespace kestro {

// The behaviour of FocusableListTile.qml, a list row that is one focus stop: it acts on the
// release of a select key whose press it saw (no after-focus guard, no navigation cooldown),
// a hold of 600 ms being a long press, and always centres itself when it gains the focus. A
// disabled row takes neither the focus nor any key or tap.
class FocusableListTileItem : public FocusKitControl {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit FocusableListTileItem(QQuickItem* parent = nullptr);

signals:
    // A tap or a short select press.
    void tap();
    // A long press or a select press held 600 ms or longer; without a handler such a press
    // taps.
    void longPress();

protected:
    void handleFocusChange(bool hasFocus) override;
    void applyEffect() override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void pointerTap() override;
    bool pointerLongPress() override;

private:
    bool hasLongPress() const;

    SelectHold hold_;
};

// The behaviour of FocusableSwitch.qml: a select release toggles it, once for each press made
// on the switch itself; the release of a key pressed elsewhere (the one that moved the focus
// here) is swallowed. The press passes on to the ancestors.
class FocusableSwitchItem : public FocusKitControl {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY valueChanged)
public:
    explicit FocusableSwitchItem(QQuickItem* parent = nullptr);

    bool value() const { return value_; }
    void setValue(bool value);

    // A pointer toggle from the switch's own knob.
    Q_INVOKABLE void toggle() { emit toggled(!value_); }

signals:
    void valueChanged();
    // The new value the user asked for; the owner sets `value`.
    void toggled(bool value);

protected:
    void handleFocusChange(bool hasFocus) override;
    void applyEffect() override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // The knob inside takes the pointer.
    void pointerTap() override {}

private:
    bool handleKey(QKeyEvent* event);

    bool value_ = false;
    SelectPressGate gate_;
};

// The behaviour of DialogActionButton.qml: it acts on a select key-down (held keys fire once;
// repeats and releases pass on), so the press that moved the focus to it from elsewhere never
// reaches it; after its own autofocus a 400 ms guard swallows the press that opened its dialog.
// A pointer tap acts at once. The ring shows while focused on a TV, or elsewhere while the
// focus is moved by keys.
class DialogActionButtonItem : public FocusKitControl {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hovered READ hovered NOTIFY hoveredChanged)
    // The after-autofocus guard runs: a select press now does nothing.
    Q_PROPERTY(bool guarding READ guarding NOTIFY guardingChanged)
public:
    static constexpr std::chrono::milliseconds kAutofocusGuard{400};

    explicit DialogActionButtonItem(QQuickItem* parent = nullptr);

    bool hovered() const { return hovered_; }
    bool guarding() const { return guard_ != nullptr; }

signals:
    void pressed();
    void hoveredChanged();
    void guardingChanged();

protected:
    void componentComplete() override;
    void handleFocusChange(bool hasFocus) override;
    // The ring is drawn by the button's own look, as its kit shadows.
    void applyEffect() override {}
    bool takesAutofocus() const override { return false; }
    void keyPressEvent(QKeyEvent* event) override;
    void pointerTap() override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;

private:
    void setGuard(std::shared_ptr<void> guard);

    bool hovered_ = false;
    bool autofocusPending_ = false;
    std::shared_ptr<void> guard_;
};

} // namespace kestro

#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "presentation/widgets/focus_kit/focus_kit_control.h"

namespace kestro {

// The behaviour of CinemaPillButton.qml: a select key-down activates it (its key-up is taken
// with no further effect, repeats and other keys pass on); a pointer tap activates it on
// release inside. An activation within the focus manager's navigation cooldown does nothing,
// so the key that closed a screen does not press a button on the one below.
class CinemaPillButtonItem : public FocusKitControl {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool primary READ primary WRITE setPrimary NOTIFY primaryChanged)
    Q_PROPERTY(bool pressed READ pressed NOTIFY pressedChanged)
    Q_PROPERTY(bool hovered READ hovered NOTIFY hoveredChanged)
    // Its focus shows (`showsRing`): the ring, the shadow and the zoom show.
    Q_PROPERTY(bool highlighted READ showsRing NOTIFY showsRingChanged)
public:
    explicit CinemaPillButtonItem(QQuickItem* parent = nullptr);

    bool primary() const { return primary_; }
    void setPrimary(bool primary);
    bool pressed() const { return pressed_; }
    bool hovered() const { return hovered_; }

    // Runs the press action unless the navigation cooldown holds.
    Q_INVOKABLE void activate();

signals:
    void activated();
    void primaryChanged();
    void pressedChanged();
    void hoveredChanged();

protected:
    void componentComplete() override;
    void handleFocusChange(bool hasFocus) override;
    void applyEffect() override {}
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void pointerTap() override { activate(); }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;

private:
    void setPressed(bool pressed);
    void setHovered(bool hovered);

    bool primary_ = false;
    bool pressed_ = false;
    bool hovered_ = false;
};

// The behaviour of LandscapeFocusableIconButton.qml: a select key-down or a tap runs the press
// action at once, with no cooldown and no haptic.
class LandscapeIconButtonItem : public FocusKitControl {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool highlighted READ showsRing NOTIFY showsRingChanged)
public:
    explicit LandscapeIconButtonItem(QQuickItem* parent = nullptr);

signals:
    void activated();

protected:
    void handleFocusChange(bool) override {}
    void applyEffect() override {}
    void keyPressEvent(QKeyEvent* event) override;
    void pointerTap() override { emit activated(); }
};

} // namespace kestro

#pragma once

#include <QtQml/qqmlregistration.h>

#include "domain/tv_focus/select_press_gate.h"
#include "presentation/widgets/focus_kit/focus_kit_control.h"

namespace kestro {

// One focus stop of the media-server forms (a protocol tile, the Connect and Login buttons, a
// user chip): a tap or the key-up of a select key runs `tap`, a release whose press it never saw
// is swallowed, and other keys pass on. It draws nothing itself; its QML look follows
// isFocused. Disabled, it passes every key on.
class MediaServerFormStop : public FocusKitControl {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MediaServerFormStop(QQuickItem* parent = nullptr);

signals:
    void tap();

protected:
    void handleFocusChange(bool hasFocus) override;
    void applyEffect() override {}
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void pointerTap() override;

private:
    bool handleKey(QKeyEvent* event);

    SelectPressGate gate_;
};

} // namespace kestro

#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "domain/tv_focus/select_press_gate.h"
#include "presentation/widgets/focus_kit/focus_kit_control.h"

namespace kestro {

// A small control inside a download card (pause all, resume all): its own focus stop that acts
// on the release of a select key pressed on it. The press passes on to the card, which only
// notes it; a release whose press went to another control is dropped.
class DownloadControlButton : public FocusKitControl {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit DownloadControlButton(QQuickItem* parent = nullptr);

signals:
    // A select release or a pointer tap.
    void activated();

protected:
    void handleFocusChange(bool hasFocus) override;
    // The button draws its focus itself (a border and a denser fill).
    void applyEffect() override {}
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void pointerTap() override { emit activated(); }

private:
    bool handleKey(QKeyEvent* event);

    SelectPressGate gate_;
};

} // namespace kestro

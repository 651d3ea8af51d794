/*
 * Presses and releases go through one handler, where the gate looks first and a select release
 * that it lets through emits activated().
 */
#include "presentation/widgets/download/download_control_button.h"

#include <QKeyEvent>

#include "domain/tv_focus/tv_remote_keys.h"

namespace kestro {

DownloadControlButton::DownloadControlButton(QQuickItem* parent) : FocusKitControl(parent) {}

void DownloadControlButton::handleFocusChange(bool hasFocus) {
    // Losing focus cancels the gate.
    if (!hasFocus)
        gate_.cancel();
}

bool DownloadControlButton::handleKey(QKeyEvent* event) {
    if (gate_.rejectsStrayRelease(this, *event))
        return true;
    if (isSelectKeyIn(*event, KeyPhase::up)) {
        emit activated();
        return true;
    }
    return false;
}

void DownloadControlButton::keyPressEvent(QKeyEvent* event) {
    // A false result leaves the event unaccepted, and Qt Quick then offers it to the parent item.
    event->setAccepted(handleKey(event));
}

void DownloadControlButton::keyReleaseEvent(QKeyEvent* event) {
    event->setAccepted(handleKey(event));
}

} // namespace kestro

/*
 * Turns key and pointer input on one focusable item into its tap signal. Presses and releases
 * share handleKey, which consults the gate first and emits on a select key's release. Losing focus
 * resets the gate; gaining it brings the item into view once a frame is drawn.
 */
#include "presentation/pages/source_setup/media_server_form_stop.h"

#include <QKeyEvent>

#include "domain/tv_focus/ensure_focused_visible.h"
#include "domain/tv_focus/tv_remote_keys.h"

namespace kestro {

MediaServerFormStop::MediaServerFormStop(QQuickItem* parent) : FocusKitControl(parent) {}

void MediaServerFormStop::handleFocusChange(bool hasFocus) {
    if (!hasFocus) {
        gate_.cancel();
        return;
    }
    whenFrameDrawn([this] {
        // Focus or visibility may have changed before the frame came, so both are checked again.
        if (isFocused() && isVisible())
            ensureFocusedVisible(this);
    });
}

bool MediaServerFormStop::handleKey(QKeyEvent* event) {
    if (!isEnabled())
        return false;
    // Runs before the key filter, so the gate also sees presses.
    if (gate_.rejectsStrayRelease(this, *event))
        return true;
    if (keyPhaseOf(*event) != KeyPhase::up || !TVRemoteKeys::isSelectKey(event->key()))
        return false;
    emit tap();
    return true;
}

void MediaServerFormStop::keyPressEvent(QKeyEvent* event) {
    event->setAccepted(handleKey(event));
}

void MediaServerFormStop::keyReleaseEvent(QKeyEvent* event) {
    event->setAccepted(handleKey(event));
}

void MediaServerFormStop::pointerTap() {
    if (isEnabled())
        emit tap();
}

} // namespace kestro

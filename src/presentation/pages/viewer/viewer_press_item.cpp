/*
 * Turns select-key downs and left clicks into pressed(); the key fires at once, the pointer only
 * when released inside the item.
 */
#include "presentation/pages/viewer/viewer_press_item.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "domain/tv_focus/tv_remote_keys.h"

namespace kestro {

ViewerPressItem::ViewerPressItem(QQuickItem* parent) : QQuickItem(parent) {
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void ViewerPressItem::keyPressEvent(QKeyEvent* event) {
    if (TVRemoteKeys::isSelectKey(event->key()) && keyPhaseOf(*event) == KeyPhase::down) {
        event->accept();
        emit pressed();
        return;
    }
    event->ignore();
}

void ViewerPressItem::mousePressEvent(QMouseEvent* event) {
    // Accepting makes this item the mouse grabber; an ignored press would not bring its release
    // here.
    event->accept();
}

void ViewerPressItem::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (contains(event->position()))
        emit pressed();
}

} // namespace kestro

/*
 * Turns key, pointer and hover input on two focusable buttons into an activated() signal. On the
 * pill button both a select key-down and a tap end in activate(), which first asks the focus
 * manager about the navigation cooldown, then plays a haptic, then emits. Pressed and hovered are
 * kept apart from activation: the event handlers set them only so that bound visuals can follow.
 * The landscape button has neither step and emits straight from its key handler.
 */
#include "presentation/widgets/media/cinema_controls.h"

#include <QCursor>
#include <QKeyEvent>

#include "core/device/cinema_haptics.h"
#include "domain/tv_focus/tv_focus_manager.h"
#include "domain/tv_focus/tv_focus_providers.h"
#include "domain/tv_focus/tv_remote_keys.h"
#include "presentation/providers/app_providers.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {

namespace {

// The phase test leaves out auto-repeat, so holding the key down activates once, not continuously.
bool isSelectDown(const QKeyEvent& event) {
    return TVRemoteKeys::isSelectKey(event.key()) && keyPhaseOf(event) == KeyPhase::down;
}

bool inNavigationCooldown(const QObject* control) {
    return registryOf(control).read(tvFocusManagerProvider).isInNavigationCooldown();
}

} // namespace

CinemaPillButtonItem::CinemaPillButtonItem(QQuickItem* parent) : FocusKitControl(parent) {
    setAcceptHoverEvents(true);
    setCursor(Qt::PointingHandCursor);
}

void CinemaPillButtonItem::setPrimary(bool primary) {
    if (primary_ == primary)
        return;
    primary_ = primary;
    emit primaryChanged();
}

void CinemaPillButtonItem::activate() {
    if (inNavigationCooldown(this))
        return;
    // The haptic comes after the cooldown check, so a press that is swallowed gives no feedback
    // either.
    if (primary_)
        CinemaHaptics::medium();
    else
        CinemaHaptics::light();
    emit activated();
}

void CinemaPillButtonItem::componentComplete() {
    FocusKitControl::componentComplete();
    if (!autofocus())
        return;
    // The scope around the button may become active only after it was built.
    whenFrameDrawn([this] {
        // Focus may already have arrived by the time the frame is drawn; asking again is then
        // needless.
        if (!hasActiveFocus())
            forceActiveFocus(Qt::OtherFocusReason);
    });
}

void CinemaPillButtonItem::handleFocusChange(bool hasFocus) {
    if (hasFocus)
        CinemaHaptics::selection();
}

void CinemaPillButtonItem::keyPressEvent(QKeyEvent* event) {
    if (!isSelectDown(*event)) {
        // An ignored key event travels on to the parent item, which keeps arrows and back working
        // while the button has focus.
        event->ignore();
        return;
    }
    event->accept();
    activate();
}

void CinemaPillButtonItem::keyReleaseEvent(QKeyEvent* event) {
    // Taking the key-up keeps an ancestor from seeing the second half of a press whose first half
    // ended here.
    if (TVRemoteKeys::isSelectKey(event->key()) && keyPhaseOf(*event) == KeyPhase::up) {
        event->accept();
        return;
    }
    event->ignore();
}

void CinemaPillButtonItem::mousePressEvent(QMouseEvent* event) {
    setPressed(true);
    FocusKitControl::mousePressEvent(event);
}

void CinemaPillButtonItem::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before the base class runs, so a handler it triggers already reads pressed as false.
    setPressed(false);
    FocusKitControl::mouseReleaseEvent(event);
}

void CinemaPillButtonItem::mouseUngrabEvent() {
    // When another item, such as a scrolling Flickable, takes the grab, no release arrives, and
    // pressed would otherwise stay true.
    setPressed(false);
    FocusKitControl::mouseUngrabEvent();
}

void CinemaPillButtonItem::hoverEnterEvent(QHoverEvent* event) {
    setHovered(true);
    event->accept();
}

void CinemaPillButtonItem::hoverLeaveEvent(QHoverEvent* event) {
    setHovered(false);
    event->accept();
}

void CinemaPillButtonItem::setPressed(bool pressed) {
    if (pressed_ == pressed)
        return;
    pressed_ = pressed;
    emit pressedChanged();
}

void CinemaPillButtonItem::setHovered(bool hovered) {
    if (hovered_ == hovered)
        return;
    hovered_ = hovered;
    emit hoveredChanged();
}

LandscapeIconButtonItem::LandscapeIconButtonItem(QQuickItem* parent) : FocusKitControl(parent) {}

void LandscapeIconButtonItem::keyPressEvent(QKeyEvent* event) {
    if (!isSelectDown(*event)) {
        event->ignore();
        return;
    }
    event->accept();
    emit activated();
}

} // namespace kestro

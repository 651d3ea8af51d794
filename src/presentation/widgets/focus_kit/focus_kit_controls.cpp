/*
 * Turns keys, pointer taps and hover into the signals of a list row, a switch and a dialog button.
 * The row measures the time between a select press and its release, the switch sends both key
 * phases through one handler and its gate, and the button fires on the press unless its guard
 * runs. Each drops its pending press or guard when it loses the focus, so nothing begun before
 * carries over to the next visit.
 */
#include "presentation/widgets/focus_kit/focus_kit_controls.h"

#include <QKeyEvent>
#include <QMetaMethod>

#include "domain/tv_focus/ensure_focused_visible.h"
#include "domain/tv_focus/tv_remote_keys.h"
#include "presentation/widgets/focus_kit/view_timers.h"

namespace kestro {

namespace {

// The focus look of a row or switch: a rounded border with a glow, over 150 ms.
constexpr qreal kEffectRadius = 12;
constexpr qreal kEffectBorder = 2;
constexpr int kEffectMillis = 150;

} // namespace

FocusableListTileItem::FocusableListTileItem(QQuickItem* parent) : FocusKitControl(parent) {}

bool FocusableListTileItem::hasLongPress() const {
    static const QMetaMethod signal = QMetaMethod::fromSignal(&FocusableListTileItem::longPress);
    // Connected handlers decide whether a long press exists. It is asked anew at each release or
    // pointer hold, so a handler connected later counts from then on.
    return isSignalConnected(signal);
}

void FocusableListTileItem::handleFocusChange(bool hasFocus) {
    if (!hasFocus) {
        // If the focus leaves while the key is down, a later release finds no stamp and triggers
        // nothing.
        hold_.cancel();
        return;
    }
    // A row always centres: the 85 % rule of taller views does not apply to it.
    whenFrameDrawn([this] {
        // The focus may have moved on before the frame was drawn; a row that lost it must not
        // scroll the view back to itself.
        if (isFocused())
            ensureFocusedVisible(this, 0.5);
    });
}

void FocusableListTileItem::applyEffect() {
    // The look leaves scale at its default of 1, so the row gets a border and glow but no zoom.
    showFocusEffect(showsRing(), {focusColor(), kEffectRadius, kEffectBorder, kEffectMillis});
}

void FocusableListTileItem::keyPressEvent(QKeyEvent* event) {
    // Ignored events go on to the parent item, which lets other keys, such as the arrows, be
    // handled there.
    if (!isEnabled() || !isSelectKeyIn(*event, KeyPhase::down)) {
        event->ignore();
        return;
    }
    hold_.press();
    event->accept();
}

void FocusableListTileItem::keyReleaseEvent(QKeyEvent* event) {
    if (!isEnabled() || !isSelectKeyIn(*event, KeyPhase::up)) {
        event->ignore();
        return;
    }
    switch (hold_.release(hasLongPress())) {
    case SelectHold::Release::none:
        // A release whose press this row never saw belongs to someone else.
        event->ignore();
        return;
    case SelectHold::Release::longPress:
        emit longPress();
        break;
    case SelectHold::Release::tap:
        emit tap();
        break;
    }
    event->accept();
}

void FocusableListTileItem::pointerTap() {
    emit tap();
}

bool FocusableListTileItem::pointerLongPress() {
    // Answering false leaves the hold untaken, so the pointer's release inside the row still
    // counts as a tap.
    if (!hasLongPress())
        return false;
    emit longPress();
    return true;
}

FocusableSwitchItem::FocusableSwitchItem(QQuickItem* parent) : FocusKitControl(parent) {
    // The knob inside takes the pointer.
    setAcceptedMouseButtons(Qt::NoButton);
}

void FocusableSwitchItem::setValue(bool value) {
    if (value_ == value)
        return;
    value_ = value;
    emit valueChanged();
}

void FocusableSwitchItem::handleFocusChange(bool hasFocus) {
    if (!hasFocus)
        gate_.cancel();
}

void FocusableSwitchItem::applyEffect() {
    showFocusEffect(showsRing(), {focusColor(), kEffectRadius, kEffectBorder, kEffectMillis});
}

bool FocusableSwitchItem::handleKey(QKeyEvent* event) {
    // The gate must come before the select test, or the release of a key pressed elsewhere would
    // toggle the switch. Answering true accepts the event and keeps it from the ancestors.
    if (gate_.rejectsStrayRelease(this, *event))
        return true;
    if (isSelectKeyIn(*event, KeyPhase::up)) {
        // Asks for the opposite value but leaves value_ alone; the switch changes only when
        // setValue is called.
        emit toggled(!value_);
        return true;
    }
    return false;
}

void FocusableSwitchItem::keyPressEvent(QKeyEvent* event) {
    event->setAccepted(handleKey(event));
}

void FocusableSwitchItem::keyReleaseEvent(QKeyEvent* event) {
    event->setAccepted(handleKey(event));
}

DialogActionButtonItem::DialogActionButtonItem(QQuickItem* parent) : FocusKitControl(parent) {
    // Without this the item gets no hover events and hovered_ would stay false.
    setAcceptHoverEvents(true);
}

void DialogActionButtonItem::setGuard(std::shared_ptr<void> guard) {
    // guarding() follows from guard_, so its value is taken before the swap. Replacing one guard
    // with another emits nothing.
    const bool was = guarding();
    guard_ = std::move(guard);
    if (was != guarding())
        emit guardingChanged();
}

void DialogActionButtonItem::componentComplete() {
    FocusKitControl::componentComplete();
    if (!autofocus())
        return;
    // The focus may arrive now (an active scope) or when the scope around the button becomes
    // active; either way before the next frame, by which time the button takes it itself.
    autofocusPending_ = true;
    // The pending flag has to be set first: in an active scope the focus arrives during this call,
    // and handleFocusChange uses the flag to start the guard.
    setFocus(true);
    whenFrameDrawn([this] {
        // A flag still set means that no focus has arrived yet. Forcing it also activates the
        // enclosing scopes, and the guard then starts as usual.
        if (autofocusPending_ && !hasActiveFocus())
            forceActiveFocus(Qt::OtherFocusReason);
        // Cleared even if the focus never came, so a later move to the button by keys starts no
        // guard.
        autofocusPending_ = false;
    });
}

void DialogActionButtonItem::handleFocusChange(bool hasFocus) {
    if (!hasFocus) {
        setGuard(nullptr);
        return;
    }
    // The exchange uses the flag up, so only the focus gained through autofocus is guarded. The
    // timer ends the guard through setGuard so that guardingChanged is emitted.
    if (std::exchange(autofocusPending_, false))
        setGuard(ViewTimers::start(kAutofocusGuard, [this] { setGuard(nullptr); }));
}

void DialogActionButtonItem::keyPressEvent(QKeyEvent* event) {
    if (!isSelectKeyIn(*event, KeyPhase::down)) {
        event->ignore();
        return;
    }
    // Accepted even while the guard runs, so a swallowed press does not reach the ancestors
    // either.
    event->accept();
    if (!guarding())
        emit pressed();
}

void DialogActionButtonItem::pointerTap() {
    emit pressed();
}

void DialogActionButtonItem::hoverEnterEvent(QHoverEvent* event) {
    hovered_ = true;
    emit hoveredChanged();
    event->accept();
}

void DialogActionButtonItem::hoverLeaveEvent(QHoverEvent* event) {
    hovered_ = false;
    emit hoveredChanged();
    event->accept();
}

} // namespace kestro

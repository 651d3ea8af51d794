/*
 * Turns select keys and pointer presses into select() and longPress(), and handles what a focus
 * change entails. Gaining the focus records the time, informs the focus manager and requests
 * scrolling; the key handler later checks that time and the manager's cooldown before a press
 * reaches hold_. On release hold_ decides which signal follows, unless selectOnPress_ has already
 * let the press emit select(). Pointer input skips these guards.
 */
#include "presentation/widgets/focus_kit/tv_focusable.h"

#include <QKeyEvent>
#include <QMetaMethod>

#include "domain/tv_focus/ensure_focused_visible.h"
#include "domain/tv_focus/tv_focus_providers.h"
#include "domain/tv_focus/tv_remote_keys.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "toolkit/clock.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {

TVFocusable::TVFocusable(QQuickItem* parent) : FocusKitControl(parent) {}

TVFocusable::~TVFocusable() {
    // Passing false keeps destruction from creating a manager only to unregister from it.
    if (TVFocusManager* manager = focusManager(false))
        manager->unregisterFocusNode(this);
}

TVFocusManager* TVFocusable::focusManager(bool create) const {
    // The storage-failure view's buttons stand before start-up has made the registry.
    ProviderContainer* container = registryIfAny(this);
    // Callers have to expect null: without a registry even `create` yields none.
    if (!container || (!create && !container->exists(tvFocusManagerProvider)))
        return nullptr;
    return &container->read(tvFocusManagerProvider);
}

void TVFocusable::changeLook() {
    applyEffect();
    emit lookChanged();
}

void TVFocusable::setEnableFocusEffect(bool enable) {
    // std::exchange stores the new value and returns the old one, so the look is applied again
    // only after a real change.
    if (std::exchange(enableFocusEffect_, enable) != enable)
        changeLook();
}

void TVFocusable::setFocusScale(qreal scale) {
    if (std::exchange(focusScale_, scale) != scale)
        changeLook();
}

void TVFocusable::setBorderRadius(qreal radius) {
    if (std::exchange(borderRadius_, radius) != radius)
        changeLook();
}

void TVFocusable::setBorderWidth(qreal width) {
    if (std::exchange(borderWidth_, width) != width)
        changeLook();
}

void TVFocusable::setAnimationDuration(int millis) {
    // Unlike the other look setters this does not reapply the effect; the new duration is passed
    // on with the next applyEffect().
    if (std::exchange(animationDuration_, millis) != millis)
        emit lookChanged();
}

void TVFocusable::setCanRequestFocus(bool can) {
    if (canRequestFocus_ == can)
        return;
    canRequestFocus_ = can;
    // Not a stop of the focus chain, so neither arrows nor Tab reach it.
    setActiveFocusOnTab(can);
    emit canRequestFocusChanged();
}

void TVFocusable::setSelectOnPress(bool onPress) {
    if (std::exchange(selectOnPress_, onPress) != onPress)
        emit selectOnPressChanged();
}

void TVFocusable::setScrollsIntoView(bool scrolls) {
    if (std::exchange(scrollsIntoView_, scrolls) != scrolls)
        emit scrollsIntoViewChanged();
}

bool TVFocusable::hasLongPress() const {
    // The signal is looked up once, but its connections are checked on each call, so a handler
    // attached or removed later counts at once.
    static const QMetaMethod signal = QMetaMethod::fromSignal(&TVFocusable::longPress);
    return isSignalConnected(signal);
}

void TVFocusable::itemChange(ItemChange change, const ItemChangeData& value) {
    // Layers that belong to the control itself must not become its content, or its implicit size
    // would follow a decoration.
    if (change == ItemChildAddedChange && !isOwnLayer(value.item))
        adoptWrappedContent(this, content_, value.item);
    FocusKitControl::itemChange(change, value);
}

void TVFocusable::handleFocusChange(bool hasFocus) {
    if (hasFocus) {
        focusedAt_ = Clock::instance().monotonic();
        if (TVFocusManager* manager = focusManager(true))
            manager->updateCurrentFocus(this);
        if (scrollsIntoView_) {
            whenFrameDrawn([this] {
                // The focus may have moved on before this callback runs; scrolling then would pull
                // the view back to an item that has lost it.
                if (isFocused())
                    ensureFocusedVisible(this);
            });
        }
    } else {
        // A press begun here must not stay pending once the focus has left, since its release may
        // go to another item.
        hold_.cancel();
    }
    emit focusChange(hasFocus);
}

void TVFocusable::applyEffect() {
    showFocusEffect(enableFocusEffect_ && showsRing(),
                    {focusColor(), borderRadius_, borderWidth_, animationDuration_, focusScale_});
}

void TVFocusable::keyPressEvent(QKeyEvent* event) {
    if (selectOnPress_ && TVRemoteKeys::isSelectKey(event->key())) {
        event->accept();
        if (keyPhaseOf(*event) == KeyPhase::down)
            emit select();
        return;
    }
    // Only the initial press is taken. Other keys and the repeats of a held select key are
    // ignored, so Qt offers them to the parent item.
    if (!TVRemoteKeys::isSelectKey(event->key()) || keyPhaseOf(*event) != KeyPhase::down) {
        event->ignore();
        return;
    }
    event->accept();
    const TVFocusManager* manager = focusManager(false);
    // Both guards come after accept(), so a rejected press is swallowed rather than passed to the
    // parent, and hold_ does not learn of it.
    if (manager && manager->isInNavigationCooldown())
        return;
    // With the focus gained at 1000 ms, a press at 1399 ms is dropped and one at 1400 ms counts.
    if (focusedAt_ && Clock::instance().monotonic() - *focusedAt_ < kAfterFocusGuard)
        return;
    hold_.press();
}

void TVFocusable::keyReleaseEvent(QKeyEvent* event) {
    if (selectOnPress_ && TVRemoteKeys::isSelectKey(event->key())) {
        event->accept();
        return;
    }
    if (!TVRemoteKeys::isSelectKey(event->key()) || keyPhaseOf(*event) != KeyPhase::up) {
        event->ignore();
        return;
    }
    event->accept();
    // Whether anyone listens for longPress is determined at the release, not when the press began.
    switch (hold_.release(hasLongPress())) {
    case SelectHold::Release::longPress:
        emit longPress();
        break;
    case SelectHold::Release::tap:
        emit select();
        break;
    case SelectHold::Release::none:
        break;
    }
}

void TVFocusable::pointerTap() {
    emit select();
}

// Answers false without emitting anything when longPress has no listener, so the caller can tell
// that the press was not used.
bool TVFocusable::pointerLongPress() {
    if (!hasLongPress())
        return false;
    emit longPress();
    return true;
}

} // namespace kestro

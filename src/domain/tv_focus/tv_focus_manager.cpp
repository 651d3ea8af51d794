/*
 * Keeps the app's focus state in one place: the item made current last, items published by name
 * and the time of the last navigation. A focus request checks the item first, then moves the real
 * focus, records it and tells the listeners, while key events go straight to the router's shortcut
 * table.
 */
#include "domain/tv_focus/tv_focus_manager.h"

#include <QKeyEvent>

#include "domain/tv_focus/tv_remote_keys.h"
#include "toolkit/clock.h"

namespace kestro {

// Visibility and enabled state are the effective ones, so a hidden or disabled parent makes this
// false too.
bool canTakeKeyFocus(const QQuickItem* item) {
    return item && item->isVisible() && item->isEnabled() && item->activeFocusOnTab();
}

bool KeyEventRouter::route(const QKeyEvent& event, QQuickItem* context) const {
    if (keyPhaseOf(event) != KeyPhase::down)
        return false;
    const auto shortcut = shortcuts_.find(event.key());
    if (shortcut == shortcuts_.end())
        return false;
    // An empty std::function throws when called, so a shortcut without an action is skipped here
    // but still counts as handled.
    if (shortcut->second)
        shortcut->second(context);
    return true;
}

void TVFocusManager::markNavigation() {
    lastNavigationAt_ = Clock::instance().monotonic();
}

bool TVFocusManager::isInNavigationCooldown() const {
    if (!lastNavigationAt_)
        return false;
    // The end is exclusive: at 499 ms a select is still within the cooldown, at exactly 500 ms it
    // is not.
    return Clock::instance().monotonic() - *lastNavigationAt_ < kNavigationCooldown;
}

void TVFocusManager::registerNamedFocusNode(const QString& name, QQuickItem* node) {
    namedNodes_.insert(name, node);
}

void TVFocusManager::unregisterNamedFocusNode(const QString& name) {
    namedNodes_.remove(name);
}

bool TVFocusManager::requestFocusByName(const QString& name) {
    // An unknown name and an item deleted since its registration both give null here, which
    // canTakeKeyFocus() refuses.
    QQuickItem* node = namedNodes_.value(name).data();
    if (!canTakeKeyFocus(node))
        return false;
    requestFocus(node);
    return true;
}

void TVFocusManager::requestFocus(QQuickItem* node) {
    if (!canTakeKeyFocus(node))
        return;
    node->forceActiveFocus(Qt::OtherFocusReason);
    currentFocus_ = node;
    notifyFocusListeners(node);
}

// Records a focus change without moving the focus or checking the item, unlike requestFocus().
void TVFocusManager::updateCurrentFocus(QQuickItem* node) {
    currentFocus_ = node;
    notifyFocusListeners(node);
}

void TVFocusManager::unregisterFocusNode(QQuickItem* node) {
    if (currentFocus_ == node)
        currentFocus_.clear();
}

void TVFocusManager::notifyFocusListeners(QQuickItem* node) const {
    for (const FocusListener& listener : focusListeners_)
        listener(node);
}

std::optional<TVFocusContext> TVFocusManager::currentContext() const {
    if (contexts_.empty())
        return std::nullopt;
    return contexts_.back();
}

bool TVFocusManager::handleBackKey() const {
    // No context takes a back key.
    return false;
}

bool TVFocusManager::handleKeyEvent(const QKeyEvent& event, QQuickItem* context) const {
    return router_.route(event, context);
}

void TVFocusManager::reset() {
    contexts_.clear();
    history_.snapshots.clear();
    // The router's shortcuts survive a reset.
    router_.clearInterceptors();
    focusListeners_.clear();
    currentFocus_.clear();
}

} // namespace kestro

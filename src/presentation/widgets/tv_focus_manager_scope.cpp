/*
 * Gives keys that reach the outermost scope to the focus manager before any arrow moves the focus.
 * Both presses and releases pass through handleGlobalKeyEvent, and one it takes ends there. A
 * declined press that is an arrow is then tried in each traversal scope around the focused item,
 * and what is still unused is ignored.
 */
#include "presentation/widgets/tv_focus_manager_scope.h"

#include <QKeyEvent>
#include <QQuickWindow>

#include "domain/tv_focus/directional_focus.h"
#include "domain/tv_focus/tv_focus_providers.h"
#include "domain/tv_focus/tv_remote_keys.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/tv_focus_traversal.h"
#include "presentation/widgets/x11_repeat_pairs.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {

TVFocusManagerScope::TVFocusManagerScope(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemIsFocusScope);
}

// The window is null when the item leaves its scene; installOn returns at once for that.
void TVFocusManagerScope::itemChange(ItemChange change, const ItemChangeData& value) {
    // Every key of the app's window reaches the items with X11's auto-repeat told right.
    if (change == ItemSceneChange)
        X11RepeatPairs::installOn(value.window);
    QQuickItem::itemChange(change, value);
}

bool TVFocusManagerScope::handleGlobalKeyEvent(const QKeyEvent& event) {
    // Before start-up has made the registry (the storage-failure view) there is no manager.
    ProviderContainer* container = registryIfAny(this);
    if (!container)
        return false;
    TVFocusManager& manager = container->read(tvFocusManagerProvider);
    // A non-system back key is offered to handleBackKey on the down phase only. If that declines,
    // the key still goes through handleKeyEvent like any other.
    if (keyPhaseOf(event) == KeyPhase::down && TVRemoteKeys::isBackKey(event.key()) &&
        !TVRemoteKeys::isSystemBackKey(event.key()) && manager.handleBackKey())
        return true;
    return manager.handleKeyEvent(event, this);
}

void TVFocusManagerScope::keyPressEvent(QKeyEvent* event) {
    if (handleGlobalKeyEvent(*event)) {
        event->accept();
        return;
    }
    const std::optional<FocusDirection> direction = focusDirectionOfKey(event->key());
    if (direction && window()) {
        QQuickItem* from = window()->activeFocusItem();
        // Innermost scope first: with the focus in a group inside a root, the root is searched
        // only after the group gave no move.
        for (QQuickItem* scope : TVFocusTraversal::scopesOf(from, this)) {
            if (DirectionalFocus::move(from, *direction, scope)) {
                event->accept();
                return;
            }
        }
    }
    event->ignore();
}

void TVFocusManagerScope::keyReleaseEvent(QKeyEvent* event) {
    event->setAccepted(handleGlobalKeyEvent(*event));
}

} // namespace kestro

/*
 * Remembers the item of the last select key-down and compares it with the item that gets the
 * key-up, so a release counts once and only on the item where it began.
 */
#include "domain/tv_focus/select_press_gate.h"

#include <QKeyEvent>

#include "domain/tv_focus/tv_remote_keys.h"

namespace kestro {

bool SelectPressGate::rejectsStrayRelease(QQuickItem* target, const QKeyEvent& event) {
    if (!TVRemoteKeys::isSelectKey(event.key()))
        return false;
    const std::optional<KeyPhase> phase = keyPhaseOf(event);
    if (phase == KeyPhase::down) {
        pressedTarget_ = target;
        return false;
    }
    if (phase == KeyPhase::up) {
        QQuickItem* pressed = pressedTarget_.data();
        // Cleared before the comparison, so one press cannot vouch for a second release.
        pressedTarget_.clear();
        return pressed == nullptr || pressed != target;
    }
    return false;
}

} // namespace kestro

/*
 * Classifies remote and keyboard events by fixed Qt key sets and by phase, without keeping any
 * state.
 */
#include "domain/tv_focus/tv_remote_keys.h"

#include <QKeyEvent>

namespace kestro {

bool TVRemoteKeys::isSelectKey(int key) {
    return key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool TVRemoteKeys::isBackKey(int key) {
    return key == Qt::Key_Back || key == Qt::Key_Escape;
}

bool TVRemoteKeys::isSystemBackKey(int) {
    // False for every key, so a caller's system-back branch does not run here.
    return false;
}

bool TVRemoteKeys::isDirectionKey(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}

std::optional<KeyPhase> keyPhaseOf(QEvent::Type type, bool autoRepeat) {
    if (type == QEvent::KeyPress)
        return autoRepeat ? KeyPhase::repeat : KeyPhase::down;
    // An auto-repeat release matches neither test and gives none, so a held key does not look
    // released between repeats.
    if (type == QEvent::KeyRelease && !autoRepeat)
        return KeyPhase::up;
    return std::nullopt;
}

std::optional<KeyPhase> keyPhaseOf(const QKeyEvent& event) {
    return keyPhaseOf(event.type(), event.isAutoRepeat());
}

// An event without a phase compares unequal to any phase, so it gives false.
bool isSelectKeyIn(const QKeyEvent& event, KeyPhase phase) {
    return TVRemoteKeys::isSelectKey(event.key()) && keyPhaseOf(event) == phase;
}

} // namespace kestro

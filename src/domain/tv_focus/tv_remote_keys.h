#pragma once

#include <QEvent>
#include <optional>

class QKeyEvent;

namespace kestro {

// The fixed key sets by which every screen classifies a key. A key is its Qt::Key alone:
// modifiers never change its meaning. Qt 6.4 has no game-pad input, so no game button
// reaches these sets; a game pad that a desktop maps to keys arrives as those keys.
class TVRemoteKeys {
public:
    static bool isSelectKey(int key);
    static bool isBackKey(int key);
    // No key is a system back key on the desktop.
    static bool isSystemBackKey(int key);
    static bool isDirectionKey(int key);
};

// The phase of a key event as the focus kit sees it.
enum class KeyPhase { down, repeat, up };

// X11 reports a held key as pairs of an auto-repeat release and an auto-repeat press: the
// press is a repeat, the release is dropped (no phase), so a held key ends in one real up.
std::optional<KeyPhase> keyPhaseOf(QEvent::Type type, bool autoRepeat);
std::optional<KeyPhase> keyPhaseOf(const QKeyEvent& event);

// A select key in that phase.
bool isSelectKeyIn(const QKeyEvent& event, KeyPhase phase);

} // namespace kestro

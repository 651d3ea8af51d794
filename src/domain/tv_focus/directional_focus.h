#pragma once

#include <QQuickItem>
#include <optional>

namespace kestro {

enum class FocusDirection { up, down, left, right };

// The direction of an arrow key; none for any other key.
std::optional<FocusDirection> focusDirectionOfKey(int key);

// Arrow-key focus movement, which Qt Quick lacks: among the focus stops under a root (visible,
// enabled, non-empty, `activeFocusOnTab`), the one nearest in a direction from the focused one.
class DirectionalFocus {
public:
    // The stop that an arrow in `dir` reaches from `from`, or nullptr when there is none. With
    // nothing focused (no item, or the focus on a container that is no stop, as on a page that
    // has just opened) Down and Right reach the first stop, Up and Left the last.
    static QQuickItem* find(QQuickItem* from, FocusDirection dir, QQuickItem* root);
    // Focuses what find() answers; false, with the focus unchanged, when it answers nothing.
    static bool move(QQuickItem* from, FocusDirection dir, QQuickItem* root);
};

} // namespace kestro

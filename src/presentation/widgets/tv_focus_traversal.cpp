#include "presentation/widgets/tv_focus_traversal.h"

#include <QQmlEngine>

namespace kestro {

void TVFocusTraversalAttached::setRoot(bool root) {
    if (root_ == root)
        return;
    root_ = root;
    emit rootChanged();
}

TVFocusTraversalAttached* TVFocusTraversal::qmlAttachedProperties(QObject* object) {
    return new TVFocusTraversalAttached(object);
}

QQuickItem* TVFocusTraversal::rootOf(QQuickItem* item, QQuickItem* fallback) {
    for (QQuickItem* at = item; at && at != fallback; at = at->parentItem()) {
        auto* attached = qobject_cast<TVFocusTraversalAttached*>(
            qmlAttachedPropertiesObject<TVFocusTraversal>(at, false));
        if (attached && attached->root())
            return at;
    }
    return fallback;
}

} // namespace kestro

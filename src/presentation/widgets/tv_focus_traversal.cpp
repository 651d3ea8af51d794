/*
 * Keeps the root and group marks on items and finds, by walking up the parents, where an arrow may
 * search. Both walks stop at the first root, and use the fallback when they meet none.
 */
#include "presentation/widgets/tv_focus_traversal.h"

#include <QQmlEngine>

namespace kestro {

void TVFocusTraversalAttached::setRoot(bool root) {
    if (root_ == root)
        return;
    root_ = root;
    emit rootChanged();
}

void TVFocusTraversalAttached::setGroup(bool group) {
    if (group_ == group)
        return;
    group_ = group;
    emit groupChanged();
}

TVFocusTraversalAttached* TVFocusTraversal::qmlAttachedProperties(QObject* object) {
    return new TVFocusTraversalAttached(object);
}

namespace {

// Passing false keeps the lookup from creating an attached object, so an unmarked item gives null
// and callers must check for it.
TVFocusTraversalAttached* attachedTo(QQuickItem* item) {
    return qobject_cast<TVFocusTraversalAttached*>(
        qmlAttachedPropertiesObject<TVFocusTraversal>(item, false));
}

} // namespace

QQuickItem* TVFocusTraversal::rootOf(QQuickItem* item, QQuickItem* fallback) {
    for (QQuickItem* at = item; at && at != fallback; at = at->parentItem()) {
        TVFocusTraversalAttached* attached = attachedTo(at);
        if (attached && attached->root())
            return at;
    }
    return fallback;
}

QList<QQuickItem*> TVFocusTraversal::scopesOf(QQuickItem* item, QQuickItem* fallback) {
    QList<QQuickItem*> scopes;
    for (QQuickItem* at = item; at && at != fallback; at = at->parentItem()) {
        TVFocusTraversalAttached* attached = attachedTo(at);
        if (attached && attached->root()) {
            // A root closes the list: groups outside it and the fallback stay out. An item marked
            // as both is listed once.
            scopes << at;
            return scopes;
        }
        if (attached && attached->group())
            scopes << at;
    }
    scopes << fallback;
    return scopes;
}

} // namespace kestro

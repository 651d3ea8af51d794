#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kestro {

// `TVFocusTraversal.root: true` marks an item whose stops are all an arrow key may reach from
// inside it: a route host (so a dialog's arrows never reach the page under it), a dialog, a
// card that holds the focus. `TVFocusTraversal.group: true` marks a nested group, a pane of a
// page: an arrow from inside it looks among its own stops first, then among those of the
// group or root around it.
class TVFocusTraversalAttached : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool root READ root WRITE setRoot NOTIFY rootChanged)
    Q_PROPERTY(bool group READ group WRITE setGroup NOTIFY groupChanged)
    QML_ANONYMOUS
public:
    using QObject::QObject;
    bool root() const { return root_; }
    void setRoot(bool root);
    bool group() const { return group_; }
    void setGroup(bool group);

signals:
    void rootChanged();
    void groupChanged();

private:
    bool root_ = false;
    bool group_ = false;
};

class TVFocusTraversal : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("TVFocusTraversal only gives the attached property root.")
    QML_ATTACHED(TVFocusTraversalAttached)
public:
    static TVFocusTraversalAttached* qmlAttachedProperties(QObject* object);

    // The nearest item from `item` upwards (itself included) marked as a root, else `fallback`.
    static QQuickItem* rootOf(QQuickItem* item, QQuickItem* fallback);
    // The items an arrow from `item` searches in turn: its groups from the innermost out, then
    // its root (else `fallback`).
    static QList<QQuickItem*> scopesOf(QQuickItem* item, QQuickItem* fallback);
};

} // namespace kestro

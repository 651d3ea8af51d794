#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kestro {

// The app's outermost focus scope: every key that the focused item and its ancestors left
// unaccepted reaches it. It gives the key to the focus manager first, then moves the focus on
// an arrow within the nearest traversal root (TVFocusTraversal.root, else itself). It takes
// no other key, so back keys stay with the screens.
class TVFocusManagerScope : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit TVFocusManagerScope(QQuickItem* parent = nullptr);

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    bool handleGlobalKeyEvent(const QKeyEvent& event);
};

} // namespace kestro

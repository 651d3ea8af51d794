#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kestro {

// The focus stop behind ViewerCircleButton: a pointer tap or the key-down of a select key
// presses it, once; a held key's repeats and its release are left to the items around it.
class ViewerPressItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ViewerPressItem(QQuickItem* parent = nullptr);

signals:
    void pressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace kestro

#pragma once

#include <QPointer>
#include <QQuickItem>

class QKeyEvent;

namespace kestro {

// Pairs a select press with its release on the same item, so that the release of a select
// key pressed on another control (the one that moved the focus here) does not activate this
// one. Each control owns one.
class SelectPressGate {
public:
    // Called first in the control's key handler with the control's own item. True means: take
    // the event as handled and do nothing else.
    bool rejectsStrayRelease(QQuickItem* target, const QKeyEvent& event);
    // Called when the control loses the focus: the next select release is then rejected.
    void cancel() { pressedTarget_.clear(); }

private:
    // QPointer: a new item at the address of a deleted one is not the same target.
    QPointer<QQuickItem> pressedTarget_;
};

} // namespace kestro

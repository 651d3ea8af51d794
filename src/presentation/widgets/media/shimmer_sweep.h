#pragma once

#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

namespace kestro {

// The one sweep every loading placeholder reads, so that cards shown together shimmer in step:
// -1 to 2 over 1500 ms on an ease-in-out sine, again and again, while a placeholder holds it.
class ShimmerSweep : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal value READ value NOTIFY valueChanged)
public:
    static constexpr int periodMs = 1500;

    explicit ShimmerSweep(QObject* parent = nullptr);

    qreal value() const { return value_; }
    // A shown placeholder holds the sweep; it stops when the last lets go.
    Q_INVOKABLE void hold();
    Q_INVOKABLE void release();

signals:
    void valueChanged();

private:
    QVariantAnimation animation_;
    int holders_ = 0;
    qreal value_ = -1;
};

} // namespace kestro

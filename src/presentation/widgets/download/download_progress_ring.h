#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kestro {

// A small progress ring: an arc of `value` (0..1) over a faint track; a value below 0 draws a
// quarter arc that the view spins, as an indeterminate ring.
class DownloadProgressRing : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
public:
    explicit DownloadProgressRing(QQuickItem* parent = nullptr);

    double value() const { return value_; }
    void setValue(double value);
    QColor color() const { return color_; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    double value_ = -1;
    QColor color_ = Qt::white;
};

} // namespace kestro

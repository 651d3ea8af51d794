#include "presentation/widgets/source/grid_pattern_painter.h"

#include <QPainter>

namespace kestro {

GridPatternPainter::GridPatternPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void GridPatternPainter::setLineColor(const QColor& color) {
    if (lineColor_ == color)
        return;
    lineColor_ = color;
    emit lineColorChanged();
    update();
}

void GridPatternPainter::paint(QPainter* painter) {
    painter->setPen(QPen(lineColor_, 1));
    const qreal w = width();
    const qreal h = height();
    // A line at every multiple of the spacing short of the edge, the vertical ones first.
    for (qreal x = 0; x < w; x += kSpacing)
        painter->drawLine(QPointF(x, 0), QPointF(x, h));
    for (qreal y = 0; y < h; y += kSpacing)
        painter->drawLine(QPointF(0, y), QPointF(w, y));
}

} // namespace kestro

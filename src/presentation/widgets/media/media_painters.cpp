/*
 * Paints two small placeholder graphics, a grid and a play triangle, with QPainter. Each setter
 * ignores an unchanged value, then stores the new one and emits changed(), which the constructor
 * ties to update(). A repaint is thereby scheduled by the signal, so a new property needs only to
 * emit it.
 */
#include "presentation/widgets/media/media_painters.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace kestro {

SubtleGrid::SubtleGrid(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &SubtleGrid::changed, this, [this] { update(); });
}

void SubtleGrid::setColor(const QColor& color) {
    if (color == color_)
        return;
    color_ = color;
    emit changed();
}

void SubtleGrid::setSpacing(qreal spacing) {
    // Spacing must stay above zero: paint() steps by it, and a zero or negative step would never
    // reach the far edge.
    if (qFuzzyCompare(spacing, spacing_) || spacing <= 0.0)
        return;
    spacing_ = spacing;
    emit changed();
}

void SubtleGrid::paint(QPainter* painter) {
    painter->setPen(QPen(color_, 0.5));
    // Starts one step in and stops short of the edge, so the border stays free: a width of 64 with
    // spacing 16 gives lines at 16, 32 and 48.
    for (qreal x = spacing_; x < width(); x += spacing_)
        painter->drawLine(QPointF(x, 0), QPointF(x, height()));
    for (qreal y = spacing_; y < height(); y += spacing_)
        painter->drawLine(QPointF(0, y), QPointF(width(), y));
}

PlayGlyph::PlayGlyph(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &PlayGlyph::changed, this, [this] { update(); });
}

void PlayGlyph::setColor(const QColor& color) {
    if (color == color_)
        return;
    color_ = color;
    emit changed();
}

void PlayGlyph::setOutlined(bool outlined) {
    if (outlined == outlined_)
        return;
    outlined_ = outlined;
    emit changed();
}

void PlayGlyph::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0);
    if (outlined_) {
        // Scales with the size but never drops below 1: a side of 48 gives a stroke of 4 and a
        // radius of 20, which keeps the ring inside the item.
        const qreal stroke = std::max(1.0, side / 12.0);
        painter->setPen(QPen(color_, stroke));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(centre, side / 2.0 - stroke, side / 2.0 - stroke);
    }
    // The triangle's centroid sits on the centre, so it looks centred in a circle.
    const qreal t = outlined_ ? side * 0.36 : side * 0.8;
    // For a side of 48 without outline, t is 38.4 and the corners lie at x -12.8, 25.6 and -12.8
    // from the centre, which average to zero.
    QPainterPath triangle;
    triangle.moveTo(centre + QPointF(-t / 3.0, -t / 2.0));
    triangle.lineTo(centre + QPointF(t * 2.0 / 3.0, 0));
    triangle.lineTo(centre + QPointF(-t / 3.0, t / 2.0));
    triangle.closeSubpath();
    // Drops the outline's pen, which would otherwise thicken the triangle's edges.
    painter->setPen(Qt::NoPen);
    painter->setBrush(color_);
    painter->drawPath(triangle);
}

} // namespace kestro

/*
 * Paints a diagonal gradient, then a grid of circles, then two corner glows, each layer over the
 * one before; a setter that really changes a colour emits changed, which schedules a repaint.
 */
#include "presentation/widgets/continue_watching/hero_gradient_background.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

namespace kestro {

HeroGradientBackground::HeroGradientBackground(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &HeroGradientBackground::changed, this, [this] { update(); });
}

void HeroGradientBackground::setPatternColor(const QColor& color) {
    if (color == patternColor_)
        return;
    patternColor_ = color;
    emit changed();
}

void HeroGradientBackground::setGlowColor(const QColor& color) {
    if (color == glowColor_)
        return;
    glowColor_ = color;
    emit changed();
}

void HeroGradientBackground::paint(QPainter* painter) {
    const QRectF box(0, 0, width(), height());
    painter->setRenderHint(QPainter::Antialiasing);
    QLinearGradient diagonal(box.topLeft(), box.bottomRight());
    diagonal.setColorAt(0.0, QColor(0x1E, 0x3A, 0x8A));
    diagonal.setColorAt(0.55, QColor(0x17, 0x25, 0x54));
    diagonal.setColorAt(1.0, QColor(0x0F, 0x17, 0x2A));
    painter->fillRect(box, diagonal);

    // Rings on a loose grid, larger towards the right.
    painter->setPen(QPen(patternColor_, 1.0));
    painter->setBrush(Qt::NoBrush);
    // A quarter of the height but at least 48: a height of 400 gives 100, a height of 120 gives
    // 48. The minimum also keeps the step above zero, without which the loops would not end.
    const double step = std::max(48.0, height() / 4.0);
    for (double y = step / 2; y < height() + step; y += step) {
        for (double x = step / 2; x < width() + step; x += step) {
            // With a step of 100 and a width of 800, a ring at x = 400 gets a radius of 32.5. The
            // max keeps the divisor from being zero.
            const double r = step * (0.2 + 0.25 * x / std::max(width(), 1.0));
            painter->drawEllipse(QPointF(x, y), r, r);
        }
    }

    // Each glow fades out at half the longer side; beyond that the fill is transparent and leaves
    // the layers below as they are.
    for (const QPointF corner : {box.topRight(), box.bottomLeft()}) {
        const double radius = std::max(width(), height()) * 0.5;
        QRadialGradient glow(corner, radius);
        glow.setColorAt(0.0, glowColor_);
        glow.setColorAt(1.0, Qt::transparent);
        painter->fillRect(box, glow);
    }
}

} // namespace kestro

/*
 * Paints a faint full circle and over it an arc whose length follows the value; a setter repaints
 * only on a real change.
 */
#include "presentation/widgets/download/download_progress_ring.h"

#include <QPainter>
#include <algorithm>

namespace kestro {

DownloadProgressRing::DownloadProgressRing(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void DownloadProgressRing::setValue(double value) {
    if (value == value_)
        return;
    value_ = value;
    emit changed();
    update();
}

void DownloadProgressRing::setColor(const QColor& color) {
    if (color == color_)
        return;
    color_ = color;
    emit changed();
    update();
}

void DownloadProgressRing::paint(QPainter* painter) {
    // Half the stroke falls outside its path, so the box shrinks by half the pen to stay within
    // the item: 24 wide gives a pen of 3 and an inset of 1.5.
    const qreal pen = std::max<qreal>(1.5, width() / 8);
    const QRectF box = boundingRect().adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    painter->setRenderHint(QPainter::Antialiasing);
    QColor track = color_;
    track.setAlphaF(0.2f);
    painter->setPen(QPen(track, pen));
    painter->drawEllipse(box);
    painter->setPen(QPen(color_, pen, Qt::SolidLine, Qt::RoundCap));
    // Angles in sixteenths of a degree, from twelve o'clock clockwise.
    const double span = value_ < 0 ? 0.25 : std::clamp(value_, 0.0, 1.0);
    // Qt draws negative spans clockwise: 0.5 gives -2880, half a turn.
    painter->drawArc(box, 90 * 16, -int(span * 360 * 16));
}

} // namespace kestro

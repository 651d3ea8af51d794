#pragma once

#include <QRectF>
#include <QSizeF>

#include "video/video/video_box_layout.h"

namespace kestro {

// A width x height rectangle centred in `area`.
QRectF centredRect(QSizeF area, double width, double height);
// A picture of shape aspect x 1 fitted into a box of `size`, centred, then scaled about its
// centre; nothing clips it.
QRectF videoRectFor(QSizeF size, velune::BoxFit fit, double aspect, double scale = 1.0);

} // namespace kestro

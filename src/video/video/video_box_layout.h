#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace kestro::velune {

// How the picture is scaled into the view: the toolkit's box fits.
enum class BoxFit { fill, contain, cover, fitWidth, fitHeight, none, scaleDown };

// Where the picture goes in a view. The box (the output rectangle's size; with a forced aspect
// ratio, the rectangle's height by that ratio wide) is placed at `origin` and scaled by `scaleX`
// and `scaleY` about its top-left corner; whatever falls outside the view is clipped.
struct VideoBoxLayout {
    // False: nothing but the backdrop (no output, texture or rectangle yet, or no picture).
    bool visible = false;
    QSizeF box;
    QPointF origin;
    double scaleX = 1.0;
    double scaleY = 1.0;
    // The output is at most 1 x 1 pixel: a black cover hides the stretched pixel.
    bool covered = false;

    bool operator==(const VideoBoxLayout&) const = default;
};

// `alignment` runs from -1 (left/top) to 1 (right/bottom) on each axis, 0 being the centre.
// `rect` is the output's rectangle; without it, or without `picture`, nothing is shown.
VideoBoxLayout layoutVideoBox(QSizeF view, const std::optional<QRectF>& rect,
                              std::optional<double> aspectRatio, BoxFit fit, QPointF alignment,
                              bool picture);

} // namespace kestro::velune

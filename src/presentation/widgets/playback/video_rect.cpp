/*
 * Computes where a picture of a given aspect sits in a box, turning the fit mode into a scale and
 * centring the result.
 */
#include "presentation/widgets/playback/video_rect.h"

#include <algorithm>

namespace kestro {

using velune::BoxFit;

QRectF centredRect(QSizeF area, double width, double height) {
    return {area.width() / 2 - width / 2, area.height() / 2 - height / 2, width, height};
}

QRectF videoRectFor(QSizeF size, BoxFit fit, double aspect, double scale) {
    // Written as !(aspect > 0) so that NaN is rejected too.
    if (size.width() <= 0 || size.height() <= 0 || !(aspect > 0))
        return {};
    // The picture is aspect wide and 1 high, so these are the scales that fill the width and the
    // height. At 16:9 in 1920x1200 they are 1080 and 1200: contain gives 1920x1080.
    const double rw = size.width() / aspect;
    const double rh = size.height();
    double sx = 1;
    double sy = 1;
    switch (fit) {
    case BoxFit::fill:
        sx = rw;
        sy = rh;
        break;
    case BoxFit::contain:
        sx = sy = std::min(rw, rh);
        break;
    case BoxFit::cover:
        sx = sy = std::max(rw, rh);
        break;
    case BoxFit::fitWidth:
        sx = sy = rw;
        break;
    case BoxFit::fitHeight:
        sx = sy = rh;
        break;
    case BoxFit::none:
        break;
    case BoxFit::scaleDown:
        sx = sy = std::min(1.0, std::min(rw, rh));
        break;
    }
    return centredRect(size, aspect * sx * scale, sy * scale);
}

} // namespace kestro

/*
 * Works out which part of the box is shown and which part of the view it covers, then reduces the
 * two to one scale and one origin for the whole box. applyBoxFit picks the two sizes, inscribe
 * places each by the same alignment, and layoutVideoBox combines them. Everything is computed from
 * the arguments, with no state kept between calls.
 */
#include "video/video/video_box_layout.h"

#include <algorithm>

namespace kestro::velune {
namespace {

struct FittedSizes {
    QSizeF source;      // what of the box is shown
    QSizeF destination; // what it covers in the view
};

FittedSizes applyBoxFit(BoxFit fit, QSizeF input, QSizeF output) {
    // True when the view is wider in shape than the box, so height is the tighter side. Both
    // heights are divisors, which is why layoutVideoBox turns away empty sizes first.
    const bool wider = output.width() / output.height() > input.width() / input.height();
    switch (fit) {
    case BoxFit::fill:
        return {input, output};
    case BoxFit::contain:
        return {input,
                wider ? QSizeF(input.width() * output.height() / input.height(), output.height())
                      : QSizeF(output.width(), input.height() * output.width() / input.width())};
    case BoxFit::cover:
        return {wider ? QSizeF(input.width(), input.width() * output.height() / output.width())
                      : QSizeF(input.height() * output.width() / output.height(), input.height()),
                output};
    case BoxFit::fitWidth:
        if (wider)
            return {QSizeF(input.width(), input.width() * output.height() / output.width()),
                    output};
        return {input, QSizeF(output.width(), input.height() * output.width() / input.width())};
    case BoxFit::fitHeight:
        if (wider)
            return {input,
                    QSizeF(input.width() * output.height() / input.height(), output.height())};
        return {QSizeF(input.height() * output.width() / output.height(), input.height()), output};
    case BoxFit::none: {
        const QSizeF shown(std::min(input.width(), output.width()),
                           std::min(input.height(), output.height()));
        return {shown, shown};
    }
    // The height is limited first and the width after it, each keeping the aspect: 400 x 300 in a
    // 200 x 200 view becomes about 267 x 200, then 200 x 150.
    case BoxFit::scaleDown: {
        QSizeF destination = input;
        const double aspect = input.width() / input.height();
        if (destination.height() > output.height())
            destination = QSizeF(output.height() * aspect, output.height());
        if (destination.width() > output.width())
            destination = QSizeF(output.width(), output.width() / aspect);
        return {input, destination};
    }
    }
    return {input, output};
}

// The top-left corner of `size` placed inside `outer` by the alignment.
QPointF inscribe(QSizeF size, QSizeF outer, QPointF alignment) {
    // Half of the spare room, so alignment -1 gives offset 0 and 1 gives all of it: 840 spare
    // gives 0, 420 or 840. A size larger than `outer` gives negative room.
    const double halfWidth = (outer.width() - size.width()) / 2;
    const double halfHeight = (outer.height() - size.height()) / 2;
    return {halfWidth + alignment.x() * halfWidth, halfHeight + alignment.y() * halfHeight};
}

} // namespace

VideoBoxLayout layoutVideoBox(QSizeF view, const std::optional<QRectF>& rect,
                              std::optional<double> aspectRatio, BoxFit fit, QPointF alignment,
                              bool picture) {
    VideoBoxLayout layout;
    if (!rect || !picture)
        return layout;
    const double height = rect->height();
    const double width = aspectRatio ? height * *aspectRatio : rect->width();
    layout.box = QSizeF(width, height);
    // Judged by the output's own rectangle, not by a width forced through the aspect ratio.
    layout.covered = rect->width() <= 1 && rect->height() <= 1;
    // An empty box or view shows nothing, as a fitted empty child paints nothing.
    if (!(width > 0 && height > 0 && view.width() > 0 && view.height() > 0))
        return layout;
    const FittedSizes sizes = applyBoxFit(fit, layout.box, view);
    const QPointF sourceOrigin = inscribe(sizes.source, layout.box, alignment);
    const QPointF destinationOrigin = inscribe(sizes.destination, view, alignment);
    layout.scaleX = sizes.destination.width() / sizes.source.width();
    layout.scaleY = sizes.destination.height() / sizes.source.height();
    // Moves the whole box so that its shown part lands on the destination. Cover, centred, with
    // 1920 x 1080 in 1000 x 1000: the source is 1080 x 1080 at x 420, the scale about 0.926, so
    // the origin's x is about -389.
    layout.origin = QPointF(destinationOrigin.x() - sourceOrigin.x() * layout.scaleX,
                            destinationOrigin.y() - sourceOrigin.y() * layout.scaleY);
    layout.visible = true;
    return layout;
}

} // namespace kestro::velune

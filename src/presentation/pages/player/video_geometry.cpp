/*
 * Pure geometry for the player page: nothing here holds state, so each result depends on the
 * arguments alone. textureCanvasLayout runs the canvas chain in a fixed order: the canvas is
 * placed in the view, the picture is placed in that canvas, and the picture is then clipped to
 * both. Pages without a canvas go through pagePictureRect instead. The subtitle helpers decide
 * which height text is measured by and turn a picture rectangle into font size and insets.
 */
#include "presentation/pages/player/video_geometry.h"

#include <algorithm>
#include <cmath>

namespace kestro {
namespace {

using velune::BoxFit;

bool finiteAbove0(double value) {
    return std::isfinite(value) && value > 0;
}

// The comparisons are negated so that a NaN side counts as empty too; `<= 0` would let it through.
bool isEmptyRect(const QRectF& rect) {
    return !(rect.width() > 0) || !(rect.height() > 0);
}

} // namespace

QRectF textureCanvasRect(QSizeF viewSize, QSizeF canvasSize, BoxFit fit, double aspect) {
    const QRectF fallback(0, 0, viewSize.width(), viewSize.height());
    if (viewSize.width() <= 0 || viewSize.height() <= 0 || !(canvasSize.width() > 0) ||
        !(canvasSize.height() > 0) || !std::isfinite(canvasSize.width()) ||
        !std::isfinite(canvasSize.height()))
        return fallback;
    double s = 1;
    if (fit == BoxFit::contain) {
        // Contain scales by the picture, not by the canvas, so the canvas may overhang the view. A
        // 4:3 picture in a 1600x900 canvas is 1200x900; in an 800x600 view s is 2/3, and the
        // canvas becomes about 1067x600 with its sides outside. Without a usable aspect the whole
        // canvas counts as the picture.
        const QRectF picture = finiteAbove0(aspect)
                                   ? videoRectFor(canvasSize, BoxFit::contain, aspect)
                                   : QRectF(QPointF(0, 0), canvasSize);
        if (isEmptyRect(picture))
            return fallback;
        s = std::min(viewSize.width() / picture.width(), viewSize.height() / picture.height());
    } else {
        const double rx = viewSize.width() / canvasSize.width();
        const double ry = viewSize.height() / canvasSize.height();
        const bool viewWide = viewSize.width() >= viewSize.height();
        const bool canvasWide = canvasSize.width() >= canvasSize.height();
        // With equal orientations the larger ratio covers the view: 1600x900 in 1000x500 gives
        // max(0.625, 0.556), so 1000x562.5. With different ones the smaller fits it: in 500x1000,
        // min(0.3125, 1.11) gives 500x281.25. A square counts as wide on either side.
        s = viewWide == canvasWide ? std::max(rx, ry) : std::min(rx, ry);
    }
    return centredRect(viewSize, canvasSize.width() * s, canvasSize.height() * s);
}

QRectF textureCanvasVideoRect(const QRectF& canvasRect, BoxFit fit, double aspect, double scale) {
    // Fill stretches the picture over the whole canvas, so neither aspect nor scale plays a part.
    if (fit == BoxFit::fill)
        return canvasRect;
    // videoRectFor gets only a size and so answers relative to the canvas's own corner; the
    // translation brings the result into view coordinates, where that corner may be negative.
    return videoRectFor(canvasRect.size(), fit, aspect, scale).translated(canvasRect.topLeft());
}

QRectF textureCanvasVisibleRect(const QRectF& videoRect, const QRectF& canvasRect,
                                QSizeF viewSize) {
    const QRectF visible =
        videoRect.intersected(canvasRect).intersected(QRectF(QPointF(0, 0), viewSize));
    // A null rectangle replaces an empty strip that still has a position, so that empty results
    // compare equal in TextureCanvasLayout.
    return isEmptyRect(visible) ? QRectF() : visible;
}

bool textureCanvasSubtitlesOnCanvas(const QRectF& canvasRect, const QRectF& videoRect) {
    constexpr double slack = 0.5;
    auto unusable = [](const QRectF& rect) {
        return rect.isNull() || !(rect.left() < rect.right()) || !(rect.top() < rect.bottom());
    };
    if (unusable(canvasRect) || unusable(videoRect))
        return false;
    // Both conditions are needed. On a canvas from 0 to 1080, a picture from -100 to 1180 spans
    // and exceeds it; one that matches the canvas exactly spans it but exceeds nowhere, and the
    // answer is false.
    const bool spans = videoRect.top() <= canvasRect.top() + slack &&
                       videoRect.bottom() >= canvasRect.bottom() - slack;
    const bool exceeds = videoRect.top() < canvasRect.top() - slack ||
                         videoRect.bottom() > canvasRect.bottom() + slack ||
                         videoRect.left() < canvasRect.left() - slack ||
                         videoRect.right() > canvasRect.right() + slack;
    return spans && exceeds;
}

// On the canvas, text is measured by the height a picture of this shape has at the canvas's width,
// capped at the canvas height. For a 1920x1080 canvas, a 2592x1080 picture gives 800, and a
// 1920x1440 one gives 1440, cut to 1080. The division relies on the check before it, which is true
// only for a picture with a width above 0.
double textureCanvasTextHeight(const QRectF& canvasRect, const QRectF& videoRect,
                               const QRectF& visibleRect) {
    if (textureCanvasSubtitlesOnCanvas(canvasRect, videoRect))
        return std::min(canvasRect.height(),
                        canvasRect.width() * videoRect.height() / videoRect.width());
    return visibleRect.height();
}

// The forced ratios land in the default: they are contained like the normal picture, and their
// shape comes separately from forcedAspectFor.
BoxFit boxFitFor(VideoFitMode mode) {
    switch (mode) {
    case VideoFitMode::cover:
        return BoxFit::cover;
    case VideoFitMode::fill:
        return BoxFit::fill;
    default:
        return BoxFit::contain;
    }
}

std::optional<double> forcedAspectFor(VideoFitMode mode) {
    if (mode == VideoFitMode::ratio16x9)
        return 16.0 / 9.0;
    if (mode == VideoFitMode::ratio4x3)
        return 4.0 / 3.0;
    return std::nullopt;
}

// A 1440x1080 video in ratio16x9 gives 1.33 with the canvas on and 1.78 with it off.
double layoutAspect(int videoWidth, int videoHeight, VideoFitMode mode, bool canvasActive) {
    const double own = videoWidth > 0 && videoHeight > 0
                           ? static_cast<double>(videoWidth) / videoHeight
                           : 16.0 / 9.0;
    if (canvasActive)
        return own;
    return forcedAspectFor(mode).value_or(own);
}

QRectF pagePictureRect(QSizeF viewSize, VideoFitMode mode, double aspect, int quarterTurns,
                       double scale) {
    // The low bit is set for negative odd turns as well, so -1 swaps the shape just as 1 and 3 do.
    const double shape = (quarterTurns & 1) ? 1.0 / aspect : aspect;
    return videoRectFor(viewSize, boxFitFor(mode), shape, scale);
}

TextureCanvasLayout textureCanvasLayout(QSizeF viewSize, std::optional<QSizeF> canvasSize,
                                        VideoFitMode mode, double aspect, double scale) {
    const BoxFit fit = boxFitFor(mode);
    // Without a canvas size the view stands in for it, which makes the scale 1 and the canvas the
    // view itself.
    const QRectF canvas = textureCanvasRect(viewSize, canvasSize.value_or(viewSize), fit, aspect);
    const QRectF video = textureCanvasVideoRect(canvas, fit, aspect, scale);
    return {canvas, video, textureCanvasVisibleRect(video, canvas, viewSize)};
}

QStringList visibleSubtitleLines(const QStringList& lines) {
    QStringList visible;
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            visible << trimmed;
    }
    return visible;
}

SubtitleOverlayLayout subtitleOverlayLayout(QSizeF overlay, double aspect, double scale,
                                            double restingFraction, double fontFraction,
                                            bool lift, const std::optional<QRectF>& pictureRect,
                                            std::optional<double> textHeight) {
    constexpr double kLift = 160;
    const double w = overlay.width();
    const double h = overlay.height();
    // The default layout has visible false, so an overlay without an area shows no text.
    if (!(w > 0) || !(h > 0))
        return {};
    double left = 0;
    double right = 0;
    double top = 0;
    double pictureWidth = 0;
    double pictureHeight = 0;
    double textArea = 0;
    if (pictureRect && pictureRect->left() < pictureRect->right() &&
        pictureRect->top() < pictureRect->bottom()) {
        left = pictureRect->left();
        // Left and right are insets from the overlay's edges, so they turn negative where the
        // picture reaches past them.
        right = w - pictureRect->right();
        top = pictureRect->top();
        pictureWidth = pictureRect->width();
        pictureHeight = pictureRect->height();
        textArea = textHeight && *textHeight > 0 ? *textHeight : pictureHeight;
    } else {
        // An overlay narrower than the picture's shape limits it by width: 400x800 with aspect 2
        // gives 400x200 and a top of 300. A scale above 1 may make the insets negative.
        if (w / h < aspect) {
            pictureWidth = w * scale;
            pictureHeight = w / aspect * scale;
        } else {
            pictureWidth = h * aspect * scale;
            pictureHeight = h * scale;
        }
        left = right = (w - pictureWidth) / 2;
        top = (h - pictureHeight) / 2;
        textArea = pictureHeight;
    }
    const double below = h - (top + pictureHeight);
    double margin = textArea * restingFraction;
    // The margin counts from the picture's bottom, so the space below it is taken off the lift.
    // With 100 below, the margin is at least 60; with 200 below, the lift adds nothing. A picture
    // 100 past the bottom edge needs at least 260.
    if (lift)
        margin = std::max(margin, kLift - below);
    const double font = textArea * fontFraction;
    return {.visible = true,
            .fontSize = font,
            .strokeWidth = font * 0.04,
            .left = left + 0.03 * pictureWidth,
            .right = right + 0.03 * pictureWidth,
            .bottom = below + margin,
            .areaBottom = below,
            .areaHeight = textArea};
}

} // namespace kestro

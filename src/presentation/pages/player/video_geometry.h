#pragma once

#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <optional>

#include "domain/player/video_fit_mode.h"
#include "presentation/widgets/playback/video_rect.h"
#include "video/video/video_box_layout.h"

namespace kestro {

// Where the picture, the enlarged texture canvas and its visible part lie in a view, in logical
// pixels from the view's top-left. A rectangle with a side not above 0 is empty; the empty
// answer is all zeros.

// Where a canvas of `canvasSize` lies in the view: for contain, so that the picture inside it
// just fits the view; otherwise covering a view of the same orientation and fitting any other.
QRectF textureCanvasRect(QSizeF viewSize, QSizeF canvasSize, velune::BoxFit fit, double aspect);
QRectF textureCanvasVideoRect(const QRectF& canvasRect, velune::BoxFit fit, double aspect,
                              double scale);
QRectF textureCanvasVisibleRect(const QRectF& videoRect, const QRectF& canvasRect,
                                QSizeF viewSize);
// The picture spans the canvas vertically and reaches past it somewhere (0.5 px of slack):
// libass then draws the subtitles on the canvas rather than inside the picture.
bool textureCanvasSubtitlesOnCanvas(const QRectF& canvasRect, const QRectF& videoRect);
double textureCanvasTextHeight(const QRectF& canvasRect, const QRectF& videoRect,
                               const QRectF& visibleRect);

// What the page derives from its fit mode.
velune::BoxFit boxFitFor(VideoFitMode mode);
std::optional<double> forcedAspectFor(VideoFitMode mode);
// The aspect the page lays the picture out with: the video's own (16:9 when unknown) while the
// canvas is on, since the engine applies a forced aspect inside it; otherwise the mode's.
double layoutAspect(int videoWidth, int videoHeight, VideoFitMode mode, bool canvasActive);
// The picture rect without a canvas: an odd number of quarter turns swaps the shape.
QRectF pagePictureRect(QSizeF viewSize, VideoFitMode mode, double aspect, int quarterTurns,
                       double scale);

struct TextureCanvasLayout {
    QRectF canvas;
    QRectF video;
    QRectF visible;
    bool operator==(const TextureCanvasLayout&) const = default;
};
// The canvas layout of one build; `canvasSize` is the applied (else wanted) canvas in view
// units, none before there is one.
TextureCanvasLayout textureCanvasLayout(QSizeF viewSize, std::optional<QSizeF> canvasSize,
                                        VideoFitMode mode, double aspect, double scale);

// The plain-text subtitle overlay: each line trimmed, the blank ones dropped.
QStringList visibleSubtitleLines(const QStringList& lines);

// Where the overlay's text block goes, in the overlay's coordinates: its font, the outline's
// width, the insets from the left and right edges and the block's bottom above the bottom edge;
// and the text area its resting place is measured in: its bottom above the bottom edge and its
// height.
struct SubtitleOverlayLayout {
    bool visible = false;
    double fontSize = 0;
    double strokeWidth = 0;
    double left = 0;
    double right = 0;
    double bottom = 0;
    double areaBottom = 0;
    double areaHeight = 0;
    bool operator==(const SubtitleOverlayLayout&) const = default;
};
// Without a picture rect the picture is `aspect` fitted in the overlay and zoomed by `scale`;
// `lift` keeps the block at least 160 px above the bottom edge, clear of the controls.
SubtitleOverlayLayout subtitleOverlayLayout(QSizeF overlay, double aspect, double scale,
                                            double restingFraction, double fontFraction,
                                            bool lift, const std::optional<QRectF>& pictureRect,
                                            std::optional<double> textHeight);

} // namespace kestro

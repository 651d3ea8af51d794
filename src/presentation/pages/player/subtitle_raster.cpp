/*
 * Draws subtitle text into an image and shows it as a scene graph texture whose pixels line up
 * with the screen's. Text is laid out into glyph outlines in view units, a placement picks the
 * image size and its device pixel grid, and the outline, shadows and fill are painted through one
 * transform. The item measures its height as soon as text, font size or width changes, but leaves
 * the image to the next paint. There it is redrawn when marked stale, or when the pixel ratio or
 * the sub-pixel position differs from the last raster.
 */
#include "presentation/pages/player/subtitle_raster.h"

#include <QFont>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QRawFont>
#include <QSGImageNode>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kestro {
namespace {

// Rounding down rather than towards zero keeps the result in 0 to 1 for negative positions too:
// -0.25 gives 0.75.
double fractionOf(double value) {
    return value - std::floor(value);
}

struct LaidOut {
    QPainterPath path;
    QRectF box;
};

// Centred lines of `width`; the extra line height goes above each line in proportion to its
// ascent, and the last line's descent gets none.
LaidOut layOut(const QString& text, const SubtitleTextStyle& style, double width) {
    QFont sized;
    sized.setWeight(QFont::DemiBold);
    sized.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    // The font takes whole pixels, so 20.4 becomes 20, and at least 1 because Qt rejects a size of
    // zero or less.
    sized.setPixelSize(std::max(1, qRound(style.fontSize)));
    LaidOut out;
    // QTextLayout breaks lines only at the Unicode line separator.
    QString lines = text;
    lines.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(lines, sized);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    double lastDescentExtra = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        const double natural = line.ascent() + line.descent();
        // With ascent 15, descent 5 and line height 1.2, extra is 4: 3 goes above the line and 1
        // below. The next line starts 24 further down, while a single line gives a box 23 high.
        const double extra = natural * (style.lineHeight - 1.0);
        const double above = natural > 0 ? extra * line.ascent() / natural : 0;
        line.setPosition(QPointF(0, y + above));
        lastDescentExtra = extra - above;
        y += natural + extra;
    }
    layout.endLayout();
    const double height = std::max(0.0, y - lastDescentExtra);
    // Glyph outlines start at their own origin; the run's positions already include the line
    // offsets set above, so one translation puts each glyph in place.
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            out.path.addPath(raw.pathForGlyph(glyphs[i]).translated(positions[i]));
    }
    out.box = QRectF(0, 0, std::max(0.0, width), height);
    return out;
}

// A separable box blur run three times, close to a Gaussian of `sigma` pixels, over the
// alpha channel of a premultiplied image.
void blurAlpha(QImage& image, double sigma) {
    if (sigma <= 0 || image.isNull())
        return;
    // Three boxes of width w spread as a Gaussian of sigma^2 = 3 (w^2 - 1) / 12.
    const int radius = std::max(1, qRound((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    const int w = image.width();
    const int h = image.height();
    std::vector<int> alpha(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * w + x] = qAlpha(row[x]);
    }
    std::vector<int> scratch(alpha.size());
    auto pass = [&](bool horizontal) {
        const int lines = horizontal ? h : w;
        const int length = horizontal ? w : h;
        // An odd window stays centred on its pixel. A sigma of 2 gives radius 2 and a window of 5.
        const int window = 2 * radius + 1;
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) -> int& {
                return horizontal ? alpha[size_t(l) * w + i] : alpha[size_t(i) * w + l];
            };
            auto out = [&](int i) -> int& {
                return horizontal ? scratch[size_t(l) * w + i] : scratch[size_t(i) * w + l];
            };
            // The sum slides along the line: one pixel leaves and one enters at each step, so the
            // cost doesn't grow with the radius. Positions outside the image count as transparent,
            // yet the divisor stays the full window, so alpha fades towards the borders.
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < length) ? at(i) : 0;
            for (int i = 0; i < length; ++i) {
                out(i) = sum / window;
                const int leaving = i - radius;
                const int entering = i + radius + 1;
                sum -= (leaving >= 0 && leaving < length) ? at(leaving) : 0;
                sum += (entering >= 0 && entering < length) ? at(entering) : 0;
            }
        }
        // Each pass reads alpha and writes every cell of scratch, so after the swap the old values
        // can be overwritten by the next pass.
        alpha.swap(scratch);
    };
    for (int round = 0; round < 3; ++round) {
        pass(true);
        pass(false);
    }
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Black has zero colour channels whatever its alpha, so this value is also valid in
            // the premultiplied format.
            row[x] = qRgba(0, 0, 0, alpha[size_t(y) * w + x]);
        }
    }
}

// The shadow of `path` in black at `opacity`, blurred by `radius` view units.
void paintShadow(QPainter& target, const QPainterPath& path, const QSize& pixels,
                 const QTransform& toPixels, QPointF offset, double radius, double opacity) {
    QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the blur reads and rewrites the mask's pixels.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        // Qt applies the left transform first, so the offset is in view units and grows with the
        // pixel ratio.
        painter.setTransform(QTransform::fromTranslate(offset.x(), offset.y()) * toPixels);
        painter.fillPath(path, Qt::black);
    }
    // m11 is the horizontal scale, here pixels per view unit, which turns the sigma into pixels.
    blurAlpha(mask, subtitleBlurSigma(radius) * toPixels.m11());
    target.save();
    // The mask is already in image pixels; the target's view transform would scale and shift it a
    // second time.
    target.resetTransform();
    target.setOpacity(opacity);
    target.drawImage(0, 0, mask);
    target.restore();
}

} // namespace

double subtitleBlurSigma(double radius) {
    return radius > 0 ? radius * 0.57735 + 0.5 : 0;
}

// The margin must cover the widest shadow, whose radius of 6 stroke widths matches the one
// rasterizeSubtitle() paints; change both together. For stroke 2 and font size 50 it is 2 + 4 *
// 7.43 + 25 + 1, about 57.7.
double subtitleRasterOverflow(double strokeWidth, double fontSize) {
    return strokeWidth + 4 * subtitleBlurSigma(6 * strokeWidth) + 0.5 * fontSize + 1;
}

SubtitleRasterPlacement placeSubtitleRaster(const QRectF& bounds, QPointF phase, double ratio,
                                            int limit) {
    SubtitleRasterPlacement placement;
    if (bounds.isEmpty() || ratio <= 0)
        return placement;
    const double longer = std::max(bounds.width(), bounds.height());
    // Rounding outwards below can add almost two pixels to a side, so the test leaves room for it.
    // With limit 2048, a side of 1500 at ratio 2 is too long: the ratio drops to 2047 / 1500 and
    // the side becomes 2047 pixels. The phase is ignored here, since the stretched image can't
    // match device pixels.
    if (longer * ratio + 3 > limit) {
        const double reduced = (limit - 1) / longer;
        placement.pixels = QSize(std::max(1, qRound(bounds.width() * reduced)),
                                 std::max(1, qRound(bounds.height() * reduced)));
        placement.ratio = reduced;
        placement.scaled = true;
        placement.destination =
            QRectF(bounds.topLeft(), QSizeF(placement.pixels.width() / reduced,
                                            placement.pixels.height() / reduced));
        return placement;
    }
    const double fx = phase.x();
    const double fy = phase.y();
    // Edges move outwards to whole device pixels, counted from the pixel that holds the item's
    // origin. At ratio 2 and phase 0.25, a left edge of -10.1 lies at -19.95 and becomes -20; the
    // destination's left is then (-20 - 0.25) / 2 = -10.125.
    const double left = std::floor(fx + bounds.left() * ratio);
    const double top = std::floor(fy + bounds.top() * ratio);
    const double right = std::ceil(fx + bounds.right() * ratio);
    const double bottom = std::ceil(fy + bounds.bottom() * ratio);
    placement.pixels = QSize(int(right - left), int(bottom - top));
    placement.ratio = ratio;
    placement.destination = QRectF(QPointF((left - fx) / ratio, (top - fy) / ratio),
                                   QPointF((right - fx) / ratio, (bottom - fy) / ratio));
    return placement;
}

SubtitleRaster rasterizeSubtitle(const QString& text, const SubtitleTextStyle& style,
                                 double width, double ratio, QPointF phase) {
    SubtitleRaster raster;
    const LaidOut laid = layOut(text, style, width);
    // Set before the early returns, so text without outlines still reports its box.
    raster.box = laid.box;
    if (laid.path.isEmpty())
        return raster;
    const double overflow = subtitleRasterOverflow(style.strokeWidth, style.fontSize);
    raster.bounds = laid.box.adjusted(-overflow, -overflow, overflow, overflow);
    raster.placement = placeSubtitleRaster(raster.bounds, phase, ratio);
    const SubtitleRasterPlacement& at = raster.placement;
    if (at.pixels.isEmpty())
        return raster;
    raster.image = QImage(at.pixels, QImage::Format_ARGB32_Premultiplied);
    raster.image.fill(Qt::transparent);
    // View units to the image's pixels.
    const QTransform toPixels = QTransform::fromTranslate(-at.destination.left(),
                                                          -at.destination.top()) *
                                QTransform::fromScale(at.ratio, at.ratio);
    QPainter painter(&raster.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(toPixels);
    const double s = style.strokeWidth;
    if (s > 0) {
        QPen pen(QColor(0, 0, 0, 230), s);
        pen.setJoinStyle(Qt::RoundJoin);
        // The stroke is centred on the outline, so its inner half lies under the white fill. The
        // fill must therefore come last, which also keeps the shadows off the letters.
        painter.strokePath(laid.path, pen);
        paintShadow(painter, laid.path, at.pixels, toPixels, QPointF(0, 0.5 * s), 3 * s, 0.6);
        paintShadow(painter, laid.path, at.pixels, toPixels, QPointF(), 6 * s, 0.4);
    }
    painter.fillPath(laid.path, Qt::white);
    return raster;
}

// Without this flag Qt Quick doesn't call updatePaintNode().
SubtitleRasterText::SubtitleRasterText(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

void SubtitleRasterText::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    invalidate();
    emit styleChanged();
}

void SubtitleRasterText::setFontSize(double size) {
    if (size == style_.fontSize)
        return;
    style_.fontSize = size;
    style_.strokeWidth = size * 0.04;
    invalidate();
    emit styleChanged();
}

void SubtitleRasterText::invalidate() {
    stale_ = true;
    // Measured now, not at paint time, so bindings on the block height can settle before the next
    // frame.
    measure();
    update();
}

void SubtitleRasterText::measure() {
    const double height = text_.isEmpty() ? 0 : layOut(text_, style_, width()).box.height();
    if (height == blockHeight_)
        return;
    blockHeight_ = height;
    emit blockHeightChanged();
}

void SubtitleRasterText::geometryChange(const QRectF& next, const QRectF& previous) {
    QQuickItem::geometryChange(next, previous);
    // A new width can wrap the lines differently, so a resize needs a new layout, while a move at
    // most needs a new raster.
    if (next.size() != previous.size())
        invalidate();
    else if (next.topLeft() != previous.topLeft())
        update(); // checks the sub-pixel phase
}

void SubtitleRasterText::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        invalidate();
    QQuickItem::itemChange(change, value);
}

QSGNode* SubtitleRasterText::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    QQuickWindow* shown = window();
    if (text_.isEmpty() || width() <= 0 || !shown) {
        // Qt leaves the old node to this method when null is returned, so it is deleted here.
        // Clearing the raster makes the next visible text draw afresh.
        delete node;
        raster_ = {};
        return nullptr;
    }
    const double ratio = shown->effectiveDevicePixelRatio();
    bool translationOnly = true;
    const QTransform transform = itemTransform(nullptr, &translationOnly);
    // The flag from itemTransform() tells whether a mapping exists, not its kind; the type check
    // rules out scaling and rotation. Under those the phase stays zero, so an animated turn
    // doesn't redraw the text each frame.
    translationOnly = translationOnly && transform.type() <= QTransform::TxTranslate;
    const QPointF origin = mapToScene(QPointF()) * ratio;
    const QPointF phase = translationOnly ? QPointF(fractionOf(origin.x()), fractionOf(origin.y()))
                                          : QPointF();
    // A move by whole device pixels keeps the phase and reuses the image. At ratio 1.5, x 10.3
    // lies at 15.45, phase 0.45; x 12.3 lies at 18.45, the same phase.
    const bool phaseMoved = !raster_.placement.scaled &&
                            (std::abs(phase.x() - rasterPhase_.x()) >= 0.001 ||
                             std::abs(phase.y() - rasterPhase_.y()) >= 0.001);
    if (stale_ || raster_.image.isNull() || ratio != rasterRatio_ || phaseMoved) {
        raster_ = rasterizeSubtitle(text_, style_, width(), ratio, phase);
        rasterPhase_ = phase;
        rasterRatio_ = ratio;
        stale_ = false;
        textureStale_ = true;
        ++rasterCount_;
        emit rastered();
    }
    // Text without outlines, such as spaces, yields no image and so needs no node.
    if (raster_.image.isNull()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = shown->createImageNode();
        // The node then frees its texture when it is replaced or the node is deleted.
        node->setOwnsTexture(true);
        // A new node has no texture, so the image is uploaded even if the raster itself is
        // unchanged.
        textureStale_ = true;
    }
    if (textureStale_) {
        node->setTexture(shown->createTextureFromImage(raster_.image));
        textureStale_ = false;
    }
    // An aligned image maps one texel to one device pixel, and nearest sampling keeps it sharp; a
    // reduced one is stretched and needs smoothing.
    node->setFiltering(raster_.placement.scaled ? QSGTexture::Linear : QSGTexture::Nearest);
    node->setRect(raster_.placement.destination);
    return node;
}

} // namespace kestro

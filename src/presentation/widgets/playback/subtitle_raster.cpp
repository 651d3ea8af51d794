#include "presentation/widgets/playback/subtitle_raster.h"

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

#include "presentation/widgets/playback/glyph_shapes.h"

namespace kestro {
namespace {

double fractionOf(double value) {
    return value - std::floor(value);
}

// One glyph of a laid-out text: its font, its index there, where it sits, and its shape there.
struct LaidGlyph {
    QRawFont font;
    quint32 index = 0;
    QPointF position;
    QPainterPath path;
};

struct LaidOut {
    std::vector<LaidGlyph> glyphs;
    // The glyphs' bounds together; null when no glyph has a shape (spaces only).
    QRectF ink;
    QRectF box;
};

// Centred lines of `width`; the extra line height goes above each line in proportion to its
// ascent, and the last line's descent gets none.
LaidOut layOut(const QString& text, const SubtitleTextStyle& style, double width) {
    QFont sized;
    sized.setWeight(QFont::DemiBold);
    sized.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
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
        const double extra = natural * (style.lineHeight - 1.0);
        const double above = natural > 0 ? extra * line.ascent() / natural : 0;
        line.setPosition(QPointF(0, y + above));
        lastDescentExtra = extra - above;
        y += natural + extra;
    }
    layout.endLayout();
    const double height = std::max(0.0, y - lastDescentExtra);
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            out.glyphs.push_back({raw, glyphs[i], positions[i],
                                  glyphShape(raw, glyphs[i]).translated(positions[i])});
            if (!out.glyphs.back().path.isEmpty())
                out.ink |= out.glyphs.back().path.boundingRect();
        }
    }
    out.box = QRectF(0, 0, std::max(0.0, width), height);
    return out;
}

// Three box blurs each way over a plane of w × h alpha values, close to a Gaussian of
// `sigma` pixels; outside the plane counts as clear. Rows and columns are both swept row by
// row, so the pass over the columns reads memory in order too.
void blurAlphaPlane(std::vector<int>& plane, int w, int h, double sigma) {
    if (sigma <= 0 || w <= 0 || h <= 0)
        return;
    // Three boxes of width 2r + 1 spread as a Gaussian of sigma^2 = 3 ((2r + 1)^2 - 1) / 12.
    const int radius = std::max(1, qRound((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    const int window = 2 * radius + 1;
    // The mean of a window as a multiply and a shift: a division per pixel costs more than the
    // rest of the pass.
    const int reciprocal = ((1 << 16) + window / 2) / window;
    const auto mean = [reciprocal](int sum) { return (sum * reciprocal + (1 << 15)) >> 16; };
    std::vector<int> scratch(plane.size());
    std::vector<int> sums(static_cast<size_t>(w));
    const auto rowPass = [&] {
        for (int y = 0; y < h; ++y) {
            const int* in = plane.data() + size_t(y) * w;
            int* out = scratch.data() + size_t(y) * w;
            int sum = 0;
            for (int i = 0; i <= radius && i < w; ++i)
                sum += in[i];
            for (int x = 0; x < w; ++x) {
                out[x] = mean(sum);
                if (x - radius >= 0)
                    sum -= in[x - radius];
                if (x + radius + 1 < w)
                    sum += in[x + radius + 1];
            }
        }
        plane.swap(scratch);
    };
    const auto columnPass = [&] {
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = 0; y <= radius && y < h; ++y) {
            const int* in = plane.data() + size_t(y) * w;
            for (int x = 0; x < w; ++x)
                sums[x] += in[x];
        }
        for (int y = 0; y < h; ++y) {
            int* out = scratch.data() + size_t(y) * w;
            for (int x = 0; x < w; ++x)
                out[x] = mean(sums[x]);
            if (y - radius >= 0) {
                const int* leaving = plane.data() + size_t(y - radius) * w;
                for (int x = 0; x < w; ++x)
                    sums[x] -= leaving[x];
            }
            if (y + radius + 1 < h) {
                const int* entering = plane.data() + size_t(y + radius + 1) * w;
                for (int x = 0; x < w; ++x)
                    sums[x] += entering[x];
            }
        }
        plane.swap(scratch);
    };
    for (int round = 0; round < 3; ++round) {
        rowPass();
        columnPass();
    }
}

// Fills glyph by glyph: Qt's rasteriser fills one path of many glyphs far more slowly than
// the glyphs one at a time.
void fillGlyphs(QPainter& painter, const std::vector<LaidGlyph>& glyphs, const QBrush& brush) {
    for (const LaidGlyph& glyph : glyphs)
        painter.fillPath(glyph.path, brush);
}

// One soft shadow of the text: black at `opacity`, moved by `offset` and blurred by `radius`
// view units.
struct SubtitleShadowLook {
    QPointF offset;
    double radius = 0;
    double opacity = 0;
};

// The shadows of the text, made together as one black layer. They are blurred at a reduced
// scale (at least 1.5 pixels of sigma left) over only the area the ink and its blur reach, then
// stretched back smoothly: a wide blur at full size would cost far more than the whole text.
void paintShadows(QPainter& target, const LaidOut& laid, const QSize& pixels,
                  const QTransform& toPixels, const std::vector<SubtitleShadowLook>& looks) {
    const double scale = toPixels.m11();
    const QRectF& ink = laid.ink;
    QRectF reach;
    double smallestSigma = -1;
    for (const SubtitleShadowLook& look : looks) {
        const double sigma = subtitleBlurSigma(look.radius) * scale;
        const double spread = 3 * sigma + 1;
        reach |= (QTransform::fromTranslate(look.offset.x(), look.offset.y()) * toPixels)
                     .mapRect(ink)
                     .adjusted(-spread, -spread, spread, spread);
        smallestSigma = smallestSigma < 0 ? sigma : std::min(smallestSigma, sigma);
    }
    const QRect region = reach.toAlignedRect().intersected(QRect(QPoint(), pixels));
    if (region.isEmpty())
        return;
    const int step = std::max(1, int(smallestSigma / 1.5));
    const QSize small((region.width() + step - 1) / step, (region.height() + step - 1) / step);
    const size_t count = size_t(small.width()) * small.height();
    // What each pixel lets through of what lies under the shadows, 1 at first.
    std::vector<float> through(count, 1.0f);
    QImage mask(small, QImage::Format_ARGB32_Premultiplied);
    std::vector<int> plane(count);
    const QTransform toSmall = QTransform::fromTranslate(-region.left(), -region.top()) *
                               QTransform::fromScale(1.0 / step, 1.0 / step);
    for (const SubtitleShadowLook& look : looks) {
        mask.fill(Qt::transparent);
        {
            QPainter painter(&mask);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setTransform(QTransform::fromTranslate(look.offset.x(), look.offset.y()) *
                                 toPixels * toSmall);
            fillGlyphs(painter, laid.glyphs, Qt::black);
        }
        for (int y = 0; y < small.height(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            for (int x = 0; x < small.width(); ++x)
                plane[size_t(y) * small.width() + x] = qAlpha(row[x]);
        }
        blurAlphaPlane(plane, small.width(), small.height(),
                       subtitleBlurSigma(look.radius) * scale / step);
        const float opacity = float(look.opacity) / 255.0f;
        for (size_t i = 0; i < count; ++i)
            through[i] *= 1.0f - opacity * float(plane[i]);
    }
    for (int y = 0; y < small.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < small.width(); ++x)
            row[x] = qRgba(0, 0, 0, qRound(255 * (1.0f - through[size_t(y) * small.width() + x])));
    }
    target.save();
    target.resetTransform();
    target.setRenderHint(QPainter::SmoothPixmapTransform);
    target.drawImage(QRectF(region.topLeft(), QSizeF(small) * step), mask);
    target.restore();
}

} // namespace

double subtitleBlurSigma(double radius) {
    return radius > 0 ? radius * 0.57735 + 0.5 : 0;
}

double subtitleRasterOverflow(double strokeWidth, double fontSize) {
    return strokeWidth + 4 * subtitleBlurSigma(6 * strokeWidth) + 0.5 * fontSize + 1;
}

SubtitleRasterPlacement placeSubtitleRaster(const QRectF& bounds, QPointF phase, double ratio,
                                            int limit) {
    SubtitleRasterPlacement placement;
    if (bounds.isEmpty() || ratio <= 0)
        return placement;
    const double longer = std::max(bounds.width(), bounds.height());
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
    raster.box = laid.box;
    if (laid.ink.isNull())
        return raster;
    // Only the ink and what its outline and shadows reach: the lines are centred in the box,
    // and the box's empty sides would only be cleared, painted over and uploaded.
    const double overflow = subtitleRasterOverflow(style.strokeWidth, style.fontSize);
    const QRectF& ink = laid.ink;
    raster.bounds = QRectF(QPointF(ink.left(), laid.box.top()),
                           QPointF(ink.right(), laid.box.bottom()))
                        .united(ink)
                        .adjusted(-overflow, -overflow, overflow, overflow);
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
        // The outline glyph by glyph (one stroke of all of them costs several times as much to
        // fill), in opaque black onto the clear image, then taken to 90 % at once, so that
        // where two glyphs' outlines meet they are not darker.
        for (const LaidGlyph& glyph : laid.glyphs) {
            painter.fillPath(
                glyphOutline(glyph.font, glyph.index, s).translated(glyph.position),
                Qt::black);
        }
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(laid.ink.adjusted(-s, -s, s, s), QColor(0, 0, 0, 230));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        paintShadows(painter, laid, at.pixels, toPixels,
                     {{QPointF(0, 0.5 * s), 3 * s, 0.6}, {QPointF(), 6 * s, 0.4}});
    }
    fillGlyphs(painter, laid.glyphs, Qt::white);
    return raster;
}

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
        delete node;
        raster_ = {};
        return nullptr;
    }
    const double ratio = shown->effectiveDevicePixelRatio();
    bool translationOnly = true;
    const QTransform transform = itemTransform(nullptr, &translationOnly);
    translationOnly = translationOnly && transform.type() <= QTransform::TxTranslate;
    const QPointF origin = mapToScene(QPointF()) * ratio;
    const QPointF phase = translationOnly ? QPointF(fractionOf(origin.x()), fractionOf(origin.y()))
                                          : QPointF();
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
    if (raster_.image.isNull()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = shown->createImageNode();
        node->setOwnsTexture(true);
        textureStale_ = true;
    }
    if (textureStale_) {
        node->setTexture(shown->createTextureFromImage(raster_.image));
        textureStale_ = false;
    }
    node->setFiltering(raster_.placement.scaled ? QSGTexture::Linear : QSGTexture::Nearest);
    node->setRect(raster_.placement.destination);
    return node;
}

} // namespace kestro

/*
 * Paints a focus ring out of two vector bands and a blurred glow image, and supplies the items
 * that lay it over a box. A BoxLayer keeps itself larger than its parent by its reach on each side
 * and repaints when the parent's size changes; the ring painter turns that area back into the box
 * and hands it to paintTVFocusRing. That function draws the glow first, from an image cache shared
 * by its callers, then the white and dark bands. TVFocusRing shows or hides the painter and takes
 * its implicit size from the first child that is not a BoxLayer.
 */
#include "presentation/widgets/focus_kit/tv_focus_ring.h"

#include <QCache>
#include <QPainter>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kestro {

namespace {

// The ring's sigma is that of a 16 px blur radius: 16 × 0.57735 + 0.5.
constexpr qreal kRingGlowSigma = 9.7376;
// Three sigma: how far the blurred glow reaches beyond the shape it blurs.
constexpr qreal kRingGlowReach = 3 * kRingGlowSigma;
constexpr QRgb kInnerLine = 0xFF0B1020;
// 77 of 255: the glow is at most about 30 % opaque, before the ring's own opacity is applied.
constexpr int kRingGlowAlpha = 0x4D;

QRectF grown(const QRectF& rect, qreal by) {
    return rect.adjusted(-by, -by, by, by);
}

// A one-dimensional Gaussian kernel over [-3σ, 3σ], summing to 1.
std::vector<float> gaussianKernel(qreal sigma) {
    // For the ring's sigma of 9.7376 this is ceil(29.2) = 30, so the kernel has 61 weights with
    // the centre at index 30. blurMask gets the same radius back as 61 / 2.
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> kernel(2 * radius + 1);
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const float weight = float(std::exp(-(i * i) / (2 * sigma * sigma)));
        kernel[i + radius] = weight;
        sum += weight;
    }
    // Without this division, a fully covered area wider than the kernel would not keep its value
    // of 255.
    for (float& weight : kernel)
        weight /= sum;
    return kernel;
}

// Separable Gaussian blur of an 8-bit coverage mask, in place.
void blurMask(QImage& mask, qreal sigma) {
    // A Gaussian blur splits into a pass along the rows and one down the columns. With radius 30 a
    // pixel costs 2 × 61 samples instead of 61 × 61.
    const std::vector<float> kernel = gaussianKernel(sigma);
    const int radius = int(kernel.size() / 2);
    const int w = mask.width();
    const int h = mask.height();
    // Both passes share this buffer, hence the longer side. Results wait here until the line is
    // complete, because its later pixels still need the unblurred values of their neighbours.
    std::vector<float> line(std::max(w, h));
    for (int y = 0; y < h; ++y) {
        uchar* row = mask.scanLine(y);
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int at = x + k;
                // Samples beyond the edge count as zero, so coverage fades towards the border of
                // the image. The caller leaves a margin of 3 sigma around its shape for the blur
                // to run out in.
                if (at >= 0 && at < w)
                    sum += kernel[k + radius] * row[at];
            }
            line[x] = sum;
        }
        for (int x = 0; x < w; ++x)
            row[x] = uchar(std::clamp(int(std::lround(line[x])), 0, 255));
    }
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            float sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int at = y + k;
                if (at >= 0 && at < h)
                    sum += kernel[k + radius] * mask.constScanLine(at)[x];
            }
            line[y] = sum;
        }
        for (int y = 0; y < h; ++y)
            mask.scanLine(y)[x] = uchar(std::clamp(int(std::lround(line[y])), 0, 255));
    }
}

// Whatever changes the pixels of the glow has to be part of this key, or the cache would hand out
// an image made for other parameters.
QString glowKey(QSizeF size, const CornerRadii& radii, qreal sigma, QColor color, qreal ratio) {
    return QStringLiteral("%1x%2 %3/%4/%5/%6 %7 %8 %9")
        .arg(size.width())
        .arg(size.height())
        .arg(radii.topLeft)
        .arg(radii.topRight)
        .arg(radii.bottomRight)
        .arg(radii.bottomLeft)
        .arg(sigma)
        .arg(color.rgba())
        .arg(ratio);
}

// Filled area between two closed outlines.
QPainterPath band(const QPainterPath& outer, const QPainterPath& inner) {
    // A point within `inner` lies inside both outlines, an even count, and stays empty; a point
    // between the two lies in one and is filled. This needs `inner` to lie within `outer`.
    QPainterPath path = outer;
    path.addPath(inner);
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

QColor colorWithOpacity(QRgb color, qreal opacity) {
    QColor result = QColor::fromRgba(color);
    result.setAlphaF(result.alphaF() * opacity);
    return result;
}

} // namespace

QPainterPath roundedRectPath(const QRectF& rect, const CornerRadii& radii) {
    // A 100 × 20 rectangle with radius 12 gets corners of 10. Negative radii become 0, and the
    // inner max keeps the upper bound of the clamp from falling below its lower one when a side is
    // negative.
    const qreal cap = std::min(rect.width(), rect.height()) / 2;
    auto capped = [cap](qreal r) { return std::clamp(r, 0.0, std::max(cap, 0.0)); };
    const qreal tl = capped(radii.topLeft);
    const qreal tr = capped(radii.topRight);
    const qreal br = capped(radii.bottomRight);
    const qreal bl = capped(radii.bottomLeft);
    QPainterPath path;
    // The outline runs clockwise from the end of the top left corner. arcTo counts angles
    // counter-clockwise from three o'clock, so each corner sweeps by -90: the top right one goes
    // from 90 to 0.
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    path.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    path.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

QImage blurredRoundedRect(QSizeF size, const CornerRadii& radii, qreal sigma, QColor color,
                          qreal devicePixelRatio) {
    // Holds up to 64 images, since each is inserted at the default cost of 1 whatever its size.
    // The cache owns its entries; callers get a QImage by value that shares the pixels and
    // outlives an eviction.
    static QCache<QString, QImage> cache(64);
    const QString key = glowKey(size, radii, sigma, color, devicePixelRatio);
    if (const QImage* cached = cache.object(key))
        return *cached;
    const qreal reach = 3 * sigma;
    // A 100 × 50 rectangle with sigma 9.7376 at ratio 2 gives 158.43 × 108.43 logical units, thus
    // 317 × 217 pixels. The 1 × 1 minimum keeps the image from being null for QPainter.
    const QSize pixels((QSizeF(size.width() + 2 * reach, size.height() + 2 * reach) * devicePixelRatio)
                           .toSize()
                           .expandedTo(QSize(1, 1)));
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawing is in logical units from here, with the shape set in by the reach. The block
        // ends the painter before blurMask writes to the same pixels.
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.fillPath(roundedRectPath(QRectF(QPointF(reach, reach), size), radii), Qt::black);
    }
    // The mask is in device pixels, so sigma grows with the ratio: 9.7376 becomes 19.4752 at ratio
    // 2 and spreads equally far on screen.
    blurMask(mask, sigma * devicePixelRatio);
    QImage glow(pixels, QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    {
        QPainter painter(&glow);
        // DestinationIn scales the flat colour by the alpha of the mask. Alpha 77 under a coverage
        // of 128 comes out at about 39.
        painter.fillRect(glow.rect(), color);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, mask);
    }
    // Set only after painting, since a painter on an image with a ratio would scale the raw pixel
    // coordinates used above. The cached copy made next carries the ratio too.
    glow.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, new QImage(glow));
    return glow;
}

void paintTVFocusRing(QPainter& painter, const QRectF& rect, const CornerRadii& radii,
                      qreal opacity, const std::optional<QRectF>& cutout) {
    if (opacity <= 0)
        return;
    opacity = std::min(opacity, 1.0);
    // Measured from `rect`, the dark line covers 0 to 2 px, the white ring 2 to 5 px, and the glow
    // is the blur of a shape that ends at 6 px.
    const QRectF r2 = grown(rect, 2);
    const QRectF r5 = grown(rect, 5);
    const QRectF r6 = grown(rect, 6);
    const QPainterPath inner = roundedRectPath(rect, radii);
    const QPainterPath p2 = roundedRectPath(r2, radii);
    const QPainterPath p5 = roundedRectPath(r5, radii);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Clips the glow to the area outside the white ring; otherwise it would also tint the
    // decorated item and show through a translucent ring. IntersectClip respects a clip the caller
    // has set.
    QPainterPath outsideRing;
    outsideRing.addRect(grown(r6, kRingGlowReach));
    outsideRing.addPath(p5);
    outsideRing.setFillRule(Qt::OddEvenFill);
    painter.setClipPath(outsideRing, Qt::IntersectClip);
    painter.setOpacity(painter.opacity() * opacity);
    const QImage glow =
        blurredRoundedRect(r6.size(), radii, kRingGlowSigma,
                           QColor::fromRgba(qRgba(255, 255, 255, kRingGlowAlpha)), ratio);
    painter.drawImage(r6.topLeft() - QPointF(kRingGlowReach, kRingGlowReach), glow);
    painter.restore();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The cutout lies inside the larger rectangle, so odd-even filling makes it a hole in the
    // clip. The extra pixel around r5 leaves room for the antialiased edge of the ring.
    if (cutout) {
        QPainterPath keep;
        keep.addRect(grown(r5, 1));
        keep.addRect(*cutout);
        keep.setFillRule(Qt::OddEvenFill);
        painter.setClipPath(keep, Qt::IntersectClip);
    }
    // The restore above dropped the painter opacity set for the glow, so the bands carry the
    // opacity in their colours.
    painter.fillPath(band(p5, p2), colorWithOpacity(0xFFFFFFFF, opacity));
    painter.fillPath(band(p2, inner), colorWithOpacity(kInnerLine, opacity));
    painter.restore();
}

// 6 + 29.2128 rounds up to 36 whole pixels, enough for the glow image drawn 35.2128 px outside the
// box.
qreal tvFocusRingReach() {
    return std::ceil(6 + kRingGlowReach);
}

BoxLayer::BoxLayer(QQuickItem* box, qreal reach) : QQuickPaintedItem(nullptr), reach_(reach) {
    // Parented here, once it is a layer, so the wrapper does not take it for its content.
    setParentItem(box);
    setAntialiasing(true);
    connect(box, &QQuickItem::widthChanged, this, &BoxLayer::follow);
    connect(box, &QQuickItem::heightChanged, this, &BoxLayer::follow);
    follow();
}

QRectF BoxLayer::boxRect() const {
    return QRectF(reach_, reach_, width() - 2 * reach_, height() - 2 * reach_);
}

// The counterpart of boxRect(): a box 100 wide with a reach of 36 gives a layer 172 wide, from
// which boxRect() takes 72 off again. Both must change together.
void BoxLayer::follow() {
    QQuickItem* box = parentItem();
    setPosition(QPointF(-reach_, -reach_));
    setSize(QSizeF(box->width() + 2 * reach_, box->height() + 2 * reach_));
    update();
}

TVFocusRingPainter::TVFocusRingPainter(QQuickItem* box) : BoxLayer(box, tvFocusRingReach()) {}

void TVFocusRingPainter::setRadius(qreal radius) {
    if (radius_ == radius)
        return;
    radius_ = radius;
    update();
}

void TVFocusRingPainter::paint(QPainter* painter) {
    const QRectF box = boxRect();
    if (!box.isEmpty())
        paintTVFocusRing(*painter, box, CornerRadii::all(radius_));
}

// Creating the painter already triggers itemChange on this item, before content_ is constructed.
// The BoxLayer test there keeps the painter from being adopted.
TVFocusRing::TVFocusRing(QQuickItem* parent) : QQuickItem(parent), painter_(new TVFocusRingPainter(this)) {
    painter_->setZ(1e6);
    painter_->setVisible(false);
}

void TVFocusRing::setFocused(bool focused) {
    if (focused_ == focused)
        return;
    focused_ = focused;
    painter_->setVisible(focused);
    emit focusedChanged();
}

void TVFocusRing::setBorderRadius(qreal radius) {
    if (borderRadius_ == radius)
        return;
    borderRadius_ = radius;
    painter_->setRadius(radius);
    emit borderRadiusChanged();
}

void TVFocusRing::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemChildAddedChange && !qobject_cast<BoxLayer*>(value.item))
        adoptWrappedContent(this, content_, value.item);
    QQuickItem::itemChange(change, value);
}

// Once `content` is set, further children are refused. It is a QPointer, so it clears itself when
// the child is destroyed, and the connections end with the child, which keeps the captured pointer
// valid whenever they fire.
bool adoptWrappedContent(QQuickItem* wrapper, QPointer<QQuickItem>& content, QQuickItem* child) {
    if (content || !child)
        return false;
    content = child;
    auto follow = [wrapper, child] {
        wrapper->setImplicitWidth(child->width());
        wrapper->setImplicitHeight(child->height());
    };
    QObject::connect(child, &QQuickItem::widthChanged, wrapper, follow);
    QObject::connect(child, &QQuickItem::heightChanged, wrapper, follow);
    // The child may already have its size, in which case no change signal would announce it.
    follow();
    return true;
}

} // namespace kestro

/*
 * Draws a text field's border and a focus ring that fades with the focus. Most setters go through
 * change(), whose borderChanged signal repaints the layer; setFocused starts an animation that
 * feeds setRingOpacity, which repaints by itself. On each paint the layer asks the border object
 * for ring radii, opacity and label cutout, draws the ring and then the border over it. Both take
 * their gap from labelCutout, so they open at the same place.
 */
#include "presentation/widgets/focus_kit/tv_focus_ring_input_border.h"

#include <QPainter>
#include <algorithm>

namespace kestro {

namespace {

// The cutout runs from 6 px above the top edge to 1 px below it.
constexpr qreal kCutoutAbove = 6;
// With the box's top at 36 the cutout spans 30 to 37. Its upper edge meets the clip in
// paintTVFocusRing, which ends 5 + 1 px outside the box.
constexpr qreal kCutoutBelow = 1;
constexpr qreal kUnderlineTopRadius = 4;

} // namespace

InputBorderPainter::InputBorderPainter(TVFocusRingInputBorder* border)
    : BoxLayer(border, tvFocusRingReach()), border_(border) {}

void InputBorderPainter::paint(QPainter* painter) {
    const QRectF box = boxRect();
    if (box.isEmpty())
        return;
    paintTVFocusRing(*painter, box, border_->ringRadii(), border_->ringOpacity(), border_->labelCutout(box));
    border_->paintBorder(*painter, box);
}

TVFocusRingInputBorder::TVFocusRingInputBorder(QQuickItem* parent)
    : QQuickItem(parent), painter_(new InputBorderPainter(this)) {
    fade_.setDuration(kFadeMillis);
    connect(&fade_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setRingOpacity(value.toDouble()); });
    connect(this, &TVFocusRingInputBorder::borderChanged, painter_, [this] { painter_->update(); });
}

// Setting an equal value neither signals nor repaints. The inset properties notify through
// borderChanged as well, so a new width or kind also makes bindings on them update.
template <typename T> void TVFocusRingInputBorder::change(T& field, const T& value) {
    if (field == value)
        return;
    field = value;
    emit borderChanged();
}

void TVFocusRingInputBorder::setKind(Kind kind) {
    change(kind_, kind);
}
void TVFocusRingInputBorder::setBorderWidth(qreal width) {
    change(borderWidth_, width);
}
void TVFocusRingInputBorder::setBorderColor(const QColor& color) {
    change(borderColor_, color);
}
void TVFocusRingInputBorder::setBorderRadius(qreal radius) {
    change(borderRadius_, radius);
}
void TVFocusRingInputBorder::setGapPadding(qreal padding) {
    change(gapPadding_, padding);
}
void TVFocusRingInputBorder::setGapStart(qreal start) {
    change(gapStart_, start);
}
void TVFocusRingInputBorder::setGapExtent(qreal extent) {
    change(gapExtent_, extent);
}
void TVFocusRingInputBorder::setGapPercentage(qreal percentage) {
    change(gapPercentage_, percentage);
}
void TVFocusRingInputBorder::setRightToLeft(bool rtl) {
    change(rightToLeft_, rtl);
}

void TVFocusRingInputBorder::setFocused(bool focused) {
    if (focused_ == focused)
        return;
    focused_ = focused;
    // From wherever the ring stands, so a quick focus change turns it back smoothly.
    fade_.stop();
    fade_.setStartValue(ringOpacity_);
    fade_.setEndValue(focused ? 1.0 : 0.0);
    // The time shrinks with the distance left, which keeps the speed constant: losing the focus at
    // opacity 0.4 takes int(167 × 0.4) = 66 ms.
    fade_.setDuration(int(kFadeMillis * std::abs((focused ? 1.0 : 0.0) - ringOpacity_)));
    fade_.start();
    emit focusedChanged();
}

void TVFocusRingInputBorder::setRingOpacity(qreal opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (ringOpacity_ == opacity)
        return;
    ringOpacity_ = opacity;
    painter_->update();
    emit ringOpacityChanged();
}

std::optional<QRectF> TVFocusRingInputBorder::labelCutout(const QRectF& box) const {
    if (kind_ != Outline || gapStart_ < 0 || gapPercentage_ <= 0 || gapExtent_ <= 0)
        return std::nullopt;
    // With gapStart 12, gapExtent 60 and gapPadding 4 the full gap is 68 wide and starts at 8. At
    // half the percentage it is 34 wide, still from 8, so it opens rightwards.
    const qreal extent = (gapExtent_ + 2 * gapPadding_) * gapPercentage_;
    // From right to left gapStart marks the label's right end: 200 with the same extent gives 136
    // to 204, and the gap opens leftwards from 204.
    const qreal start = rightToLeft_ ? gapStart_ + gapPadding_ - extent : gapStart_ - gapPadding_;
    // A start left of the box moves to its edge while the width stays.
    return QRectF(box.left() + std::max(0.0, start), box.top() - kCutoutAbove, extent,
                  kCutoutAbove + kCutoutBelow);
}

CornerRadii TVFocusRingInputBorder::ringRadii() const {
    switch (kind_) {
    case Outline:
        return CornerRadii::all(borderRadius_);
    case Underline:
        return CornerRadii{kUnderlineTopRadius, kUnderlineTopRadius, 0, 0};
    case None:
        break;
    }
    return CornerRadii::all(12);
}

void TVFocusRingInputBorder::paintBorder(QPainter& painter, const QRectF& box) const {
    if (kind_ == None || borderWidth_ <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (kind_ == Underline) {
        painter.fillRect(QRectF(box.left(), box.bottom() - borderWidth_, box.width(), borderWidth_), borderColor_);
        painter.restore();
        return;
    }
    // The gap becomes a hole in the clip through odd-even filling. It is deepened by the border
    // width because the line lies inside the box: at width 3 it covers the top 3 px, more than the
    // cutout's own 1 px.
    if (const std::optional<QRectF> gap = labelCutout(box)) {
        QPainterPath keep;
        keep.addRect(box.adjusted(-borderWidth_, -borderWidth_, borderWidth_, borderWidth_));
        keep.addRect(gap->adjusted(0, 0, 0, borderWidth_));
        keep.setFillRule(Qt::OddEvenFill);
        painter.setClipPath(keep, Qt::IntersectClip);
    }
    // A pen straddles its path, so the path moves in by half the width to keep the line inside the
    // box. At width 2 and radius 4 the path has radius 3, and the outer edge of the line keeps 4.
    const qreal half = borderWidth_ / 2;
    painter.setPen(QPen(borderColor_, borderWidth_));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedRectPath(box.adjusted(half, half, -half, -half), CornerRadii::all(std::max(0.0, borderRadius_ - half))));
    painter.restore();
}

} // namespace kestro

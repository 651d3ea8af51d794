/*
 * Fades its wrapped content in while sliding it up, after a wait that grows with its index.
 * componentComplete puts everything at progress 0 and starts the wait; start then runs animation_,
 * and each of its values passes through show, which sets the opacity and the content's offset.
 */
#include "presentation/widgets/focus_kit/staggered_fade_slide.h"

#include <QEasingCurve>
#include <algorithm>

#include "presentation/widgets/focus_kit/tv_focus_ring.h"
#include "presentation/widgets/focus_kit/view_timers.h"

namespace kestro {

namespace {

constexpr double kSlideShare = 0.08;

// The toolkit's ease-out: a cubic Bézier through (0, 0), (0, 0), (0.58, 1), (1, 1).
QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The spline starts at (0, 0) by itself, so only the two control points and the end point are
    // given.
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

StaggeredFadeSlide::StaggeredFadeSlide(QQuickItem* parent) : QQuickItem(parent) {
    setOpacity(0);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    connect(&animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { show(value.toDouble()); });
}

void StaggeredFadeSlide::setIndex(int index) {
    if (std::exchange(index_, index) != index)
        emit configChanged();
}

void StaggeredFadeSlide::setDelay(int millis) {
    if (std::exchange(delay_, millis) != millis)
        emit configChanged();
}

void StaggeredFadeSlide::setDuration(int millis) {
    if (std::exchange(duration_, millis) != millis)
        emit configChanged();
}

void StaggeredFadeSlide::itemChange(ItemChange change, const ItemChangeData& value) {
    // Newly adopted content is moved to the start position at once.
    if (change == ItemChildAddedChange && adoptWrappedContent(this, content_, value.item))
        show(0);
    QQuickItem::itemChange(change, value);
}

void StaggeredFadeSlide::componentComplete() {
    QQuickItem::componentComplete();
    show(0);
    // A negative index waits as 0, and one above kMaxStaggeredIndex waits no longer than that
    // maximum. Index and delay are read just here, so later changes do not move the wait.
    const int steps = std::clamp(index_, 0, kMaxStaggeredIndex);
    delayTimer_ = ViewTimers::start(std::chrono::milliseconds(delay_ * steps), [this] { start(); });
}

void StaggeredFadeSlide::start() {
    delayTimer_.reset();
    started_ = true;
    emit startedChanged();
    // Read when the wait ends, so a duration set during the wait still counts.
    animation_.setDuration(duration_);
    animation_.start();
}

void StaggeredFadeSlide::show(double progress) {
    static const QEasingCurve fade = easeOut();
    static const QEasingCurve slide(QEasingCurve::OutCubic);
    setOpacity(fade.valueForProgress(progress));
    // Content 200 px high starts 16 px low. At progress 0.5 the cubic curve gives 0.875, which
    // leaves 200 * 0.08 * 0.125 = 2 px. The height is read at each step, so a change of size is
    // followed.
    if (content_)
        content_->setY(kSlideShare * content_->height() * (1 - slide.valueForProgress(progress)));
}

} // namespace kestro

/*
 * Provides the shared focus, pointer and effect handling of focusable controls. A focus change
 * enters through itemChange, which stores it in focused_ and then calls the subclass's
 * handleFocusChange and applyEffect; showFocusEffect creates the two painted layers when first
 * shown and animates them. Mouse events go through PointerPress, whose timer offers the hold to
 * pointerLongPress while the button is still down, whereas SelectHold judges a key's hold only at
 * its release.
 */
#include "presentation/widgets/focus_kit/focus_kit_control.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQuickWindow>
#include <cmath>

#include "core/device/device_utils.h"
#include "presentation/theme/focus_highlight.h"
#include "toolkit/async/after_next_frame.h"
#include "toolkit/async/await_signal.h"
#include "toolkit/async/spawn.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

// The glow of a focused control: its colour at 40 %, a 16 px blur radius, spread 2.
constexpr qreal kGlowSigma = 16 * 0.57735 + 0.5;
constexpr qreal kGlowSpread = 2;
constexpr qreal kGlowAlpha = 0.4;

qreal effectReach() {
    // Sigma is 16 * 0.57735 + 0.5 = 9.7376, so the reach is 2 + 29.2128 = 31.2128, rounded up to
    // 32. The layer needs this margin around the box, or the blur would be cut off at its edge.
    return std::ceil(kGlowSpread + 3 * kGlowSigma);
}

// Bounds each of the two waits below separately. Their results are not looked at, so a timeout
// delays the work but does not drop it.
constexpr std::chrono::seconds kFrameWait{1};

QCoro::Task<> runAfterNextFrame(QPointer<QQuickItem> item, std::function<void()> work) {
    // A control made by QML joins its window only after it is complete.
    if (!item->window()) {
        QCoro::Task<bool> placed = awaitSignalOrTimeout(item.data(), &QQuickItem::windowChanged, kFrameWait);
        co_await std::move(placed);
        // The item may have been destroyed while the coroutine was suspended, so the pointer is
        // tested after each wait before it is used again.
        if (!item)
            co_return;
    }
    QCoro::Task<bool> drawn = afterNextFrame(item->window(), kFrameWait);
    co_await std::move(drawn);
    if (item)
        work();
}

} // namespace

void SelectHold::press() {
    // A monotonic clock keeps the measured hold free of changes to the system time. A second press
    // before the release replaces the stamp, and the hold then counts from the later one.
    startedAt_ = Clock::instance().monotonic();
}

SelectHold::Release SelectHold::release(bool hasLongPress) {
    // Taking the stamp out also clears it, so a second release without a new press gives none.
    const std::optional<std::chrono::microseconds> startedAt = std::exchange(startedAt_, std::nullopt);
    if (!startedAt)
        return Release::none;
    // With a long-press action, a hold of 599 ms is a tap and one of exactly 600 ms a long press.
    // Without one, any length is a tap.
    if (hasLongPress && Clock::instance().monotonic() - *startedAt >= kLongPress)
        return Release::longPress;
    return Release::tap;
}

void PointerPress::press(std::function<bool()> longPress) {
    tookLongPress_ = false;
    // The callback captures this, so the object must stay at its address while the timer runs.
    timer_ = ViewTimers::start(kLongPress, [this, longPress = std::move(longPress)] {
        timer_.reset();
        tookLongPress_ = longPress();
    });
}

bool PointerPress::release(bool inside) {
    // Worked out before cancel, which resets tookLongPress_ and would turn a hold already taken
    // into a tap as well.
    const bool tap = inside && !tookLongPress_;
    cancel();
    return tap;
}

void PointerPress::cancel() {
    timer_.reset();
    tookLongPress_ = false;
}

// Just the glow paints outside the box and needs the extra margin; the border lies within it.
TVFocusEffectLayer::TVFocusEffectLayer(Kind kind, QQuickItem* box)
    : BoxLayer(box, kind == Kind::glow ? effectReach() : 0), kind_(kind) {
    setObjectName(kind == Kind::glow ? QStringLiteral("focusEffectGlow") : QStringLiteral("focusEffectBorder"));
    setOpacity(0);
    // A negative z puts the glow beneath the control's own content, and the large one keeps the
    // border above its other children.
    setZ(kind == Kind::glow ? -1 : 1e6);
}

void TVFocusEffectLayer::setLook(QColor color, qreal radius, qreal borderWidth) {
    color_ = color;
    radius_ = radius;
    borderWidth_ = borderWidth;
    update();
}

void TVFocusEffectLayer::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    if (kind_ == Kind::border) {
        const QRectF box = boxRect();
        const QRectF inner = box.adjusted(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
        QPainterPath ring = roundedRectPath(box, CornerRadii::all(radius_));
        ring.addPath(roundedRectPath(inner, CornerRadii::all(std::max(0.0, radius_ - borderWidth_))));
        // The odd-even rule leaves the area inside both paths unpainted, so just the ring is
        // filled. With radius 12 and width 3 the inner corners get radius 9; a border wider than
        // the radius gives square inner corners.
        ring.setFillRule(Qt::OddEvenFill);
        painter->fillPath(ring, color_);
        return;
    }
    const QRectF spread = boxRect().adjusted(-kGlowSpread, -kGlowSpread, kGlowSpread, kGlowSpread);
    QColor color = color_;
    // Scales the colour's own alpha instead of replacing it: a colour at 0.5 glows at 0.2.
    color.setAlphaF(color.alphaF() * kGlowAlpha);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QImage glow = blurredRoundedRect(spread.size(), CornerRadii::all(radius_ + kGlowSpread), kGlowSigma,
                                           color, ratio);
    // The image starts 3 sigma, about 29.2 px, above and left of the spread rectangle to leave
    // room for the blur on each side.
    painter->drawImage(spread.topLeft() - QPointF(3 * kGlowSigma, 3 * kGlowSigma), glow);
}

FocusKitControl::FocusKitControl(QQuickItem* parent) : QQuickItem(parent) {
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    // A change of highlight mode can show or hide the ring with no change of focus, so a focused
    // control has to refresh here.
    connect(&FocusHighlight::instance(), &FocusHighlight::modeChanged, this, [this] {
        if (!focused_)
            return;
        applyEffect();
        emit showsRingChanged();
    });
}

void FocusKitControl::setAutofocus(bool autofocus) {
    if (autofocus_ == autofocus)
        return;
    autofocus_ = autofocus;
    emit autofocusChanged();
}

void FocusKitControl::setFocusColor(const QColor& color) {
    if (focusColor_ == color)
        return;
    focusColor_ = color;
    applyEffect();
    emit focusColorChanged();
}

bool FocusKitControl::isTV() const {
    return DeviceUtils::isTV(window() ? QSizeF(window()->size()) : QSizeF());
}

bool FocusKitControl::showsRing() const {
    return focused_ && TVFocusTokens::showRing(isTV());
}

bool FocusKitControl::isOwnLayer(QQuickItem* child) {
    return qobject_cast<BoxLayer*>(child) != nullptr;
}

void FocusKitControl::componentComplete() {
    QQuickItem::componentComplete();
    // Waits for completion because QML has assigned autofocus by then. This asks for the focus
    // within the enclosing scope; active focus follows only once that scope is active.
    if (takesAutofocus())
        setFocus(true);
}

void FocusKitControl::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemActiveFocusHasChanged && focused_ != hasActiveFocus()) {
        // Must come before the two hooks and the signals, since isFocused and showsRing read this
        // field.
        focused_ = hasActiveFocus();
        handleFocusChange(focused_);
        applyEffect();
        emit isFocusedChanged();
        emit showsRingChanged();
    }
    QQuickItem::itemChange(change, value);
}

void FocusKitControl::whenFrameDrawn(std::function<void()> work) {
    spawn(runAfterNextFrame(QPointer<QQuickItem>(this), std::move(work)), QStringLiteral("FocusKitControl.whenFrameDrawn"));
}

void FocusKitControl::mousePressEvent(QMouseEvent* event) {
    // Accepting the press makes this item the mouse grabber, which is what brings the release
    // here.
    event->accept();
    pointer_.press([this] { return pointerLongPress(); });
}

void FocusKitControl::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (pointer_.release(contains(event->position())))
        pointerTap();
}

void FocusKitControl::mouseUngrabEvent() {
    // The grab was lost, for instance to a Flickable that began to scroll, so the press must end
    // without a tap.
    pointer_.cancel();
}

void FocusKitControl::animate(QObject* target, const QByteArray& property, qreal to, int millis) {
    const QString name = QStringLiteral("tvFocusEffect.") + QString::fromLatin1(property);
    // Removes a running animation of the same property, so that two never drive it at once;
    // deleting null does nothing. With no start value set, the new one begins at the present
    // value, so a fade turned round at 0.4 goes on from 0.4.
    delete target->findChild<QPropertyAnimation*>(name, Qt::FindDirectChildrenOnly);
    auto* animation = new QPropertyAnimation(target, property, target);
    animation->setObjectName(name);
    animation->setDuration(millis);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FocusKitControl::showFocusEffect(bool shown, const EffectLook& look) {
    // A control whose effect was never shown has nothing to hide and creates no layers.
    if (!shown && !glow_)
        return;
    if (!glow_) {
        glow_ = new TVFocusEffectLayer(TVFocusEffectLayer::Kind::glow, this);
        border_ = new TVFocusEffectLayer(TVFocusEffectLayer::Kind::border, this);
    }
    // Hidden, the border keeps its width but shows nothing, so the layout never moves.
    glow_->setLook(look.color, look.radius, look.borderWidth);
    border_->setLook(look.color, look.radius, look.borderWidth);
    animate(glow_, "opacity", shown ? 1 : 0, look.durationMillis);
    animate(border_, "opacity", shown ? 1 : 0, look.durationMillis);
    // The zoom is applied to the control itself, so both layers, being its children, grow with it.
    animate(this, "scale", shown ? look.scale : 1, look.durationMillis);
}

} // namespace kestro

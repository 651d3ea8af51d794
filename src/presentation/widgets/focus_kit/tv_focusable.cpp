#include "presentation/widgets/focus_kit/tv_focusable.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QPropertyAnimation>
#include <QQuickWindow>

#include "core/device/device_utils.h"
#include "domain/tv_focus/ensure_focused_visible.h"
#include "domain/tv_focus/tv_focus_providers.h"
#include "domain/tv_focus/tv_remote_keys.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/focus_kit/tv_focus_ring.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

// The glow of a focused wrapper: the focus colour at 40 %, a 16 px blur radius, spread 2.
constexpr qreal kGlowSigma = 16 * 0.57735 + 0.5;
constexpr qreal kGlowSpread = 2;
constexpr qreal kGlowAlpha = 0.4;

qreal effectReach() {
    return std::ceil(kGlowSpread + 3 * kGlowSigma);
}

} // namespace

TVFocusEffectLayer::TVFocusEffectLayer(Kind kind, QQuickItem* box)
    : BoxLayer(box, kind == Kind::glow ? effectReach() : 0), kind_(kind) {
    setOpacity(0);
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
        ring.setFillRule(Qt::OddEvenFill);
        painter->fillPath(ring, color_);
        return;
    }
    const QRectF spread = boxRect().adjusted(-kGlowSpread, -kGlowSpread, kGlowSpread, kGlowSpread);
    QColor color = color_;
    color.setAlphaF(color.alphaF() * kGlowAlpha);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QImage glow = blurredRoundedRect(spread.size(), CornerRadii::all(radius_ + kGlowSpread), kGlowSigma,
                                           color, ratio);
    painter->drawImage(spread.topLeft() - QPointF(3 * kGlowSigma, 3 * kGlowSigma), glow);
}

TVFocusable::TVFocusable(QQuickItem* parent) : QQuickItem(parent) {
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

TVFocusable::~TVFocusable() {
    QObject::disconnect(scrollAfterFrame_);
    if (TVFocusManager* manager = focusManager(false))
        manager->unregisterFocusNode(this);
}

TVFocusManager* TVFocusable::focusManager(bool create) const {
    ProviderContainer* container = appProviderContainer();
    if (!container || (!create && !container->exists(tvFocusManagerProvider)))
        return nullptr;
    return &container->read(tvFocusManagerProvider);
}

void TVFocusable::setAutofocus(bool autofocus) {
    if (autofocus_ == autofocus)
        return;
    autofocus_ = autofocus;
    emit autofocusChanged();
}

void TVFocusable::setEnableFocusEffect(bool enable) {
    if (enableFocusEffect_ == enable)
        return;
    enableFocusEffect_ = enable;
    applyEffect();
    emit lookChanged();
}

void TVFocusable::setFocusScale(qreal scale) {
    if (focusScale_ == scale)
        return;
    focusScale_ = scale;
    applyEffect();
    emit lookChanged();
}

void TVFocusable::setBorderRadius(qreal radius) {
    if (borderRadius_ == radius)
        return;
    borderRadius_ = radius;
    applyEffect();
    emit lookChanged();
}

void TVFocusable::setFocusColor(const QColor& color) {
    if (focusColor_ == color)
        return;
    focusColor_ = color;
    applyEffect();
    emit lookChanged();
}

void TVFocusable::setBorderWidth(qreal width) {
    if (borderWidth_ == width)
        return;
    borderWidth_ = width;
    applyEffect();
    emit lookChanged();
}

void TVFocusable::setAnimationDuration(int millis) {
    if (animationDuration_ == millis)
        return;
    animationDuration_ = millis;
    emit lookChanged();
}

void TVFocusable::setCanRequestFocus(bool can) {
    if (canRequestFocus_ == can)
        return;
    canRequestFocus_ = can;
    // Not a stop of the focus chain, so neither arrows nor Tab reach it.
    setActiveFocusOnTab(can);
    emit canRequestFocusChanged();
}

bool TVFocusable::showsFocusEffect() const {
    if (!enableFocusEffect_)
        return false;
    const QSizeF viewSize = window() ? QSizeF(window()->size()) : QSizeF();
    return DeviceUtils::isTV(viewSize);
}

bool TVFocusable::hasLongPress() const {
    static const QMetaMethod signal = QMetaMethod::fromSignal(&TVFocusable::longPress);
    return isSignalConnected(signal);
}

void TVFocusable::componentComplete() {
    QQuickItem::componentComplete();
    if (autofocus_ && canRequestFocus_)
        setFocus(true);
}

void TVFocusable::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemChildAddedChange && !qobject_cast<BoxLayer*>(value.item))
        adoptWrappedContent(this, content_, value.item);
    if (change == ItemActiveFocusHasChanged && focused_ != hasActiveFocus())
        handleFocusChange(hasActiveFocus());
    QQuickItem::itemChange(change, value);
}

void TVFocusable::handleFocusChange(bool hasFocus) {
    focused_ = hasFocus;
    if (hasFocus) {
        focusedAt_ = Clock::instance().monotonic();
        if (TVFocusManager* manager = focusManager(true))
            manager->updateCurrentFocus(this);
        afterNextFrame(this, scrollAfterFrame_, [this] { ensureFocusedVisible(this); });
    } else {
        pressStartedAt_.reset();
    }
    applyEffect();
    emit isFocusedChanged();
    emit focusChange(hasFocus);
}

void TVFocusable::animate(QObject* target, const QByteArray& property, qreal to) {
    const QString name = QStringLiteral("tvFocusEffect.") + QString::fromLatin1(property);
    delete target->findChild<QPropertyAnimation*>(name, Qt::FindDirectChildrenOnly);
    auto* animation = new QPropertyAnimation(target, property, target);
    animation->setObjectName(name);
    animation->setDuration(animationDuration_);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TVFocusable::applyEffect() {
    const bool effect = showsFocusEffect();
    if (!effect && !glow_)
        return;
    if (!glow_) {
        glow_ = new TVFocusEffectLayer(TVFocusEffectLayer::Kind::glow, this);
        border_ = new TVFocusEffectLayer(TVFocusEffectLayer::Kind::border, this);
    }
    // Unfocused, the border stays as wide but transparent, so the layout never moves.
    glow_->setLook(focusColor_, borderRadius_, borderWidth_);
    border_->setLook(focusColor_, borderRadius_, borderWidth_);
    const bool on = effect && focused_;
    animate(glow_, "opacity", on ? 1 : 0);
    animate(border_, "opacity", on ? 1 : 0);
    animate(this, "scale", on ? focusScale_ : 1);
}

void TVFocusable::keyPressEvent(QKeyEvent* event) {
    if (!TVRemoteKeys::isSelectKey(event->key()) || keyPhaseOf(*event) != KeyPhase::down) {
        event->ignore();
        return;
    }
    event->accept();
    const TVFocusManager* manager = focusManager(false);
    if (manager && manager->isInNavigationCooldown())
        return;
    const std::chrono::microseconds now = Clock::instance().monotonic();
    if (focusedAt_ && now - *focusedAt_ < kAfterFocusGuard)
        return;
    pressStartedAt_ = now;
}

void TVFocusable::keyReleaseEvent(QKeyEvent* event) {
    if (!TVRemoteKeys::isSelectKey(event->key()) || keyPhaseOf(*event) != KeyPhase::up) {
        event->ignore();
        return;
    }
    event->accept();
    const std::optional<std::chrono::microseconds> startedAt = std::exchange(pressStartedAt_, std::nullopt);
    if (!startedAt)
        return;
    if (Clock::instance().monotonic() - *startedAt >= kLongPress && hasLongPress())
        emit longPress();
    else
        emit select();
}

void TVFocusable::mousePressEvent(QMouseEvent* event) {
    event->accept();
    pointerLongPressFired_ = false;
    pointerLongPress_ = ViewTimers::start(kPointerLongPress, [this] {
        pointerLongPress_.reset();
        // Without a long-press handler a long hold stays a tap.
        if (!hasLongPress())
            return;
        pointerLongPressFired_ = true;
        emit longPress();
    });
}

void TVFocusable::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    pointerLongPress_.reset();
    if (!pointerLongPressFired_ && contains(event->position()))
        emit select();
    pointerLongPressFired_ = false;
}

void TVFocusable::mouseUngrabEvent() {
    pointerLongPress_.reset();
    pointerLongPressFired_ = false;
}

} // namespace kestro

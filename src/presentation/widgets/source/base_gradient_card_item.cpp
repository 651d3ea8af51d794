/*
 * Adds hover, selection and a sort mode to a focusable list tile, and hands brand data and card
 * sizes to QML. Hover, selection, sort mode and focus all report through one signal, so bindings
 * on the combined active state stay current. While sort mode is on, input handlers stop short of
 * the base class, which otherwise does the select handling.
 */
#include "presentation/widgets/source/base_gradient_card_item.h"

#include <QColor>
#include <QHoverEvent>
#include <QKeyEvent>

#include "core/constants/source_brand_config.h"
#include "presentation/theme/layout_tokens.h"

namespace kestro {

BaseGradientCardItem::BaseGradientCardItem(QQuickItem* parent) : FocusableListTileItem(parent) {
    setAcceptHoverEvents(true);
    // isActive() also reads the focus, which the base announces with its own signal; without this
    // link, bindings on isActive would miss focus changes.
    connect(this, &FocusKitControl::isFocusedChanged, this, &BaseGradientCardItem::stateChanged);
}

void BaseGradientCardItem::setInSortMode(bool sortMode) {
    if (sortMode_ == sortMode)
        return;
    sortMode_ = sortMode;
    emit stateChanged();
}

void BaseGradientCardItem::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    emit stateChanged();
}

// In sort mode the keys belong to the sorting.
void BaseGradientCardItem::keyPressEvent(QKeyEvent* event) {
    if (sortMode_) {
        // An ignored key event is offered to the parent item, so an ancestor can handle it.
        event->ignore();
        return;
    }
    FocusableListTileItem::keyPressEvent(event);
}

// The release is withheld too, so a press begun before sort mode was turned on does not reach the
// base when it ends.
void BaseGradientCardItem::keyReleaseEvent(QKeyEvent* event) {
    if (sortMode_) {
        event->ignore();
        return;
    }
    FocusableListTileItem::keyReleaseEvent(event);
}

void BaseGradientCardItem::pointerTap() {
    if (!sortMode_)
        FocusableListTileItem::pointerTap();
}

// In sort mode this answers false without asking the base.
bool BaseGradientCardItem::pointerLongPress() {
    return !sortMode_ && FocusableListTileItem::pointerLongPress();
}

void BaseGradientCardItem::hoverEnterEvent(QHoverEvent* event) {
    // Hover is followed in sort mode as well, so the card can still turn active under the pointer.
    hovered_ = true;
    emit stateChanged();
    event->accept();
}

void BaseGradientCardItem::hoverLeaveEvent(QHoverEvent* event) {
    hovered_ = false;
    emit stateChanged();
    event->accept();
}

QVariantMap SourceBrands::brand(const QString& key) const {
    const SourceBrandConfig& brand = SourceBrandConfig::of(key);
    return {{QStringLiteral("key"), brand.key},
            {QStringLiteral("label"), brand.label},
            {QStringLiteral("logo"), brand.logoAsset.value_or(QString())},
            {QStringLiteral("icon"), brand.icon},
            {QStringLiteral("start"), QColor::fromRgba(brand.gradientStart)},
            {QStringLiteral("end"), QColor::fromRgba(brand.gradientEnd)}};
}

// TV is tested before the 600 limit, so a wide TV window does not get tablet sizes. A window 700
// wide outside the TV layout gives radius 18, icon 56 and title 15.
QVariantMap SourceBrands::cardSizes(qreal windowWidth, qreal windowHeight) const {
    const bool tv = UIConstants::isTVLayout(QSizeF(windowWidth, windowHeight));
    const bool tablet = !tv && windowWidth >= 600;
    const auto pick = [&](qreal forTV, qreal forTablet, qreal forPhone) {
        return tv ? forTV : tablet ? forTablet : forPhone;
    };
    return {{QStringLiteral("borderRadius"), pick(20, 18, 16)},
            {QStringLiteral("iconSize"), pick(64, 56, 48)},
            {QStringLiteral("titleFontSize"), pick(16, 15, 14)},
            {QStringLiteral("subtitleFontSize"), pick(12, 11, 10)},
            {QStringLiteral("contentPadding"), pick(20, 16, 14)},
            {QStringLiteral("iconSpacing"), pick(16, 12, 12)},
            {QStringLiteral("activeBorderWidth"), pick(3.5, 2.5, 2.5)}};
}

} // namespace kestro

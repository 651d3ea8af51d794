/*
 * Works out how far each Flickable around an item must scroll to show it, then animates those
 * scrolls. focusedVisibleScrolls() only reads geometry and returns the steps;
 * ensureFocusedVisible() starts them together. Nothing moves during the calculation, so the effect
 * of inner scrolls is carried outward as an offset.
 */
#include "domain/tv_focus/ensure_focused_visible.h"

#include <QPropertyAnimation>
#include <algorithm>
#include <optional>

namespace kestro {

namespace {

constexpr double kLeadingEdgeShare = 0.85;
constexpr int kScrollMillis = 200;

// Qt's Flickable type is private API: it is found by class name and read by its properties.
bool isFlickable(const QQuickItem* item) {
    return item->inherits("QQuickFlickable");
}

// A property that does not exist reads as 0 instead of failing.
double number(const QQuickItem* item, const char* name) {
    return item->property(name).toDouble();
}

// The property names of one scroll direction, so the same code serves both.
struct Axis {
    const char* position;
    const char* origin;
    const char* content;
    bool vertical;
};

constexpr Axis kVertical{"contentY", "originY", "contentHeight", true};
constexpr Axis kHorizontal{"contentX", "originX", "contentWidth", false};

double viewportExtent(const QQuickItem* flickable, const Axis& axis) {
    return axis.vertical ? flickable->height() : flickable->width();
}

bool scrolls(const QQuickItem* flickable, const Axis& axis) {
    return number(flickable, axis.content) > viewportExtent(flickable, axis);
}

} // namespace

std::vector<FocusScroll> focusedVisibleScrolls(QQuickItem* item, std::optional<double> alignment) {
    std::vector<FocusScroll> steps;
    if (!item)
        return steps;
    // How far the inner scrolls will move the item, so the outer ones aim at where it will be.
    QPointF shift;
    for (QQuickItem* ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (!isFlickable(ancestor))
            continue;
        auto* contentItem = ancestor->property("contentItem").value<QQuickItem*>();
        if (!contentItem)
            continue;
        const QRectF box = item->mapRectToItem(contentItem, QRectF(0, 0, item->width(), item->height()))
                               .translated(shift);
        // Decided once, at the innermost Flickable with a content item, then kept for the outer
        // ones. In a viewport 800 high the limit is 680: an item 700 high goes to the leading
        // edge, one 300 high to the centre.
        if (!alignment) {
            const Axis& axis = scrolls(ancestor, kHorizontal) && !scrolls(ancestor, kVertical) ? kHorizontal
                                                                                              : kVertical;
            const double extent = axis.vertical ? box.height() : box.width();
            const double viewport = viewportExtent(ancestor, axis);
            alignment = viewport > 0 && extent >= kLeadingEdgeShare * viewport ? 0.0 : 0.5;
        }
        for (const Axis* axis : {&kVertical, &kHorizontal}) {
            if (!scrolls(ancestor, *axis))
                continue;
            const double viewport = viewportExtent(ancestor, *axis);
            const double start = axis->vertical ? box.top() : box.left();
            const double extent = axis->vertical ? box.height() : box.width();
            const double origin = number(ancestor, axis->origin);
            // scrolls() has held here, so the content exceeds the viewport and `last` lies above
            // `origin`, as std::clamp requires.
            const double last = origin + number(ancestor, axis->content) - viewport;
            // An item 300 high at 1000, centred in a viewport of 800: 1000 - 0.5 * 500 = 750, then
            // clamped.
            const double to = std::clamp(start - *alignment * (viewport - extent), origin, last);
            const double from = number(ancestor, axis->position);
            if (std::abs(to - from) < 0.5)
                continue;
            // Scrolling forward by some amount moves the item back by as much in the outer
            // Flickables' content.
            steps.push_back(FocusScroll{ancestor, axis->position, from, to});
            (axis->vertical ? shift.ry() : shift.rx()) -= to - from;
        }
    }
    return steps;
}

void ensureFocusedVisible(QQuickItem* item, std::optional<double> alignment) {
    for (const FocusScroll& step : focusedVisibleScrolls(item, alignment)) {
        const QString name = QStringLiteral("ensureFocusedVisible.") + QString::fromLatin1(step.property);
        // The name holds the property, so vertical and horizontal animations of one Flickable do
        // not replace each other.
        if (auto* running = step.flickable->findChild<QPropertyAnimation*>(name, Qt::FindDirectChildrenOnly)) {
            running->stop();
            delete running;
        }
        // No start value is set: the animation begins at the property's current value, wherever a
        // replaced one stopped.
        auto* animation = new QPropertyAnimation(step.flickable, step.property, step.flickable);
        animation->setObjectName(name);
        animation->setDuration(kScrollMillis);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setEndValue(step.to);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

} // namespace kestro

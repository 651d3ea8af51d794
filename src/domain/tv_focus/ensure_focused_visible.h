#pragma once

#include <QByteArray>
#include <QPointer>
#include <QQuickItem>
#include <optional>
#include <vector>

namespace kestro {

// One scroll that brings an item into view: a Flickable ancestor's contentX or contentY.
struct FocusScroll {
    QPointer<QQuickItem> flickable;
    QByteArray property;
    double from = 0;
    double to = 0;
};

// The scrolls of every Flickable ancestor, innermost first, that show `item`: centred, or at
// the viewport's leading edge when the item takes 85 % or more of the nearest Flickable's
// viewport along its scroll axis; a given `alignment` (0 leading edge, 0.5 centre) replaces
// that rule. Clamped to each Flickable's content; scrolls that would not move are left out.
std::vector<FocusScroll> focusedVisibleScrolls(QQuickItem* item,
                                               std::optional<double> alignment = std::nullopt);

// Runs focusedVisibleScrolls() as 200 ms ease-out-cubic animations; a new call replaces the
// running animation of the same Flickable and axis.
void ensureFocusedVisible(QQuickItem* item, std::optional<double> alignment = std::nullopt);

} // namespace kestro

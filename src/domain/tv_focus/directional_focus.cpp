#include "domain/tv_focus/directional_focus.h"

#include <QRectF>
#include <limits>
#include <vector>

#include "domain/tv_focus/tv_focus_manager.h"

namespace kestro {

namespace {

// Pre-order over the item tree is the focus chain's order; a hidden or disabled item hides or
// disables everything under it.
void collectStops(QQuickItem* item, std::vector<QQuickItem*>& stops) {
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (!child->isVisible() || !child->isEnabled())
            continue;
        if (child->activeFocusOnTab() && child->width() > 0 && child->height() > 0)
            stops.push_back(child);
        collectStops(child, stops);
    }
}

QRectF sceneRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The rectangles turned so that the direction is Down: one rule then serves all four.
QRectF facingDown(const QRectF& r, FocusDirection dir) {
    switch (dir) {
    case FocusDirection::down:
        return r;
    case FocusDirection::up:
        return QRectF(QPointF(r.left(), -r.bottom()), QPointF(r.right(), -r.top()));
    case FocusDirection::right:
        return QRectF(QPointF(r.top(), r.left()), QPointF(r.bottom(), r.right()));
    case FocusDirection::left:
        return QRectF(QPointF(r.top(), -r.right()), QPointF(r.bottom(), -r.left()));
    }
    return r;
}

struct Score {
    bool overlaps = false;
    double distance = 0;
};

// Whether C lies ahead of S going down, and how near: overlap across the axis first, then
// 13·major² + minor².
std::optional<Score> scoreDown(const QRectF& s, const QRectF& c) {
    const bool ahead = (s.top() < c.top() || s.bottom() <= c.top()) && s.bottom() < c.bottom();
    if (!ahead)
        return std::nullopt;
    const double major = std::max(0.0, c.top() - s.bottom());
    const double minor = c.center().x() - s.center().x();
    return Score{c.left() < s.right() && c.right() > s.left(), 13 * major * major + minor * minor};
}

bool better(const Score& a, const Score& b) {
    if (a.overlaps != b.overlaps)
        return a.overlaps;
    return a.distance < b.distance;
}

} // namespace

std::optional<FocusDirection> focusDirectionOfKey(int key) {
    switch (key) {
    case Qt::Key_Up:
        return FocusDirection::up;
    case Qt::Key_Down:
        return FocusDirection::down;
    case Qt::Key_Left:
        return FocusDirection::left;
    case Qt::Key_Right:
        return FocusDirection::right;
    default:
        return std::nullopt;
    }
}

QQuickItem* DirectionalFocus::find(QQuickItem* from, FocusDirection dir, QQuickItem* root) {
    if (!root)
        return nullptr;
    std::vector<QQuickItem*> stops;
    collectStops(root, stops);
    if (stops.empty())
        return nullptr;
    const bool focused = from && from != root && from->activeFocusOnTab() && root->isAncestorOf(from);
    if (!focused)
        return dir == FocusDirection::down || dir == FocusDirection::right ? stops.front() : stops.back();

    const QRectF s = facingDown(sceneRect(from), dir);
    QQuickItem* best = nullptr;
    Score bestScore;
    for (QQuickItem* candidate : stops) {
        if (candidate == from)
            continue;
        const std::optional<Score> score = scoreDown(s, facingDown(sceneRect(candidate), dir));
        // Strictly better only: on a tie the earlier stop of the chain stays.
        if (score && (!best || better(*score, bestScore))) {
            best = candidate;
            bestScore = *score;
        }
    }
    return best;
}

bool DirectionalFocus::move(QQuickItem* from, FocusDirection dir, QQuickItem* root) {
    QQuickItem* target = find(from, dir, root);
    if (!target)
        return false;
    // The Tab reason: the focus came by keys, so Controls items inside show it.
    target->forceActiveFocus(Qt::TabFocusReason);
    return true;
}

} // namespace kestro

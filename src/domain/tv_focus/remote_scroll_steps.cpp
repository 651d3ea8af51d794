/*
 * Turns a key press and a scroll position into a ScrollStep, with one function for each kind of
 * scrollable area. The functions move nothing themselves; the result carries the clamped target
 * offset, if there is one. They differ in step size and in what a key does at an edge. Key
 * releases give the default result in all three.
 */
#include "domain/tv_focus/remote_scroll_steps.h"

#include <algorithm>

namespace kestro {

namespace {

constexpr double kLineStep = 100;
constexpr double kPageStep = 500;
constexpr double kViewportShare = 0.6;
// Content less than this beyond the viewport counts as none: layouts round.
constexpr double kEdgeSlack = 0.5;

// With min 0, max 1000 and offset 900, a delta of 480 gives 1000.
ScrollStep scrollBy(const ScrollPosition& position, double delta) {
    return {true, std::clamp(position.offset + delta, position.min, position.max), false};
}

} // namespace

ScrollStep scrollableTextStep(int key, KeyPhase phase, std::optional<ScrollPosition> position) {
    if (phase == KeyPhase::up) return {};
    // A missing position counts as the top, so Up and PageUp then give the default result.
    const bool atTop = !position || position->offset <= 0;
    double delta = 0;
    switch (key) {
    case Qt::Key_Up:
        delta = -kLineStep;
        break;
    case Qt::Key_PageUp:
        delta = -kPageStep;
        break;
    case Qt::Key_Down:
        delta = kLineStep;
        break;
    case Qt::Key_PageDown:
        delta = kPageStep;
        break;
    default:
        return {};
    }
    if (delta < 0 && atTop) return {};
    // Down and PageDown still give true without a position, but no target offset.
    if (!position) return {true, std::nullopt, false};
    // At the bottom the target equals the current maximum, and the result is still true.
    return {true, std::clamp(position->offset + delta, 0.0, position->max), false};
}

ScrollStep scrollableBodyStep(int key, KeyPhase phase, std::optional<ScrollPosition> position) {
    if (phase == KeyPhase::up || !position) return {};
    // The last flag is set on the first press only; auto-repeat gives true without it, so holding
    // a key does not raise it.
    const ScrollStep leave{true, std::nullopt, phase == KeyPhase::down};
    switch (key) {
    case Qt::Key_Up:
        if (position->extentBefore() > kEdgeSlack)
            return scrollBy(*position, -kViewportShare * position->viewport);
        // At the top a held Up gives true with no target, while a fresh press gives false.
        return {phase == KeyPhase::repeat, std::nullopt, false};
    case Qt::Key_Down:
        if (position->extentAfter() > kEdgeSlack)
            return scrollBy(*position, kViewportShare * position->viewport);
        return leave;
    case Qt::Key_Left:
    case Qt::Key_Right:
        return leave;
    default:
        return {};
    }
}

ScrollStep scrollableNotesStep(int key, KeyPhase phase, std::optional<ScrollPosition> position) {
    if (phase == KeyPhase::up || !position) return {};
    if (key == Qt::Key_Down && position->extentAfter() > kEdgeSlack)
        return scrollBy(*position, kViewportShare * position->viewport);
    if (key == Qt::Key_Up && position->extentBefore() > kEdgeSlack)
        return scrollBy(*position, -kViewportShare * position->viewport);
    // Unlike the body, an edge gives the default result here, for repeats too.
    return {};
}

} // namespace kestro

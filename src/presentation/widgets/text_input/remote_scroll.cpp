/*
 * Turns remote-control key events from QML into scroll steps over a Flickable. Each step method
 * first finds the key's phase, then reads the Flickable's position and range, lets a rule function
 * decide, and returns the decision as a map; the QML does the scrolling itself. The only step with
 * an effect of its own is the body's, which moves the focus on when the rule says to leave. No
 * state is kept between calls, so the position is read afresh each time.
 */
#include "presentation/widgets/text_input/remote_scroll.h"

#include <QQuickWindow>
#include <algorithm>

#include "domain/tv_focus/ensure_focused_visible.h"
#include "domain/tv_focus/remote_scroll_steps.h"

namespace kestro {

namespace {

std::optional<ScrollPosition> positionOf(QQuickItem* flickable) {
    if (!flickable) return std::nullopt;
    const double origin = flickable->property("originY").toDouble();
    const double content = flickable->property("contentHeight").toDouble();
    const double top = flickable->property("topMargin").toDouble();
    const double bottom = flickable->property("bottomMargin").toDouble();
    // The top margin lets contentY go below the origin. With origin 0, content 1000, margins of 20
    // and a height of 400, the range runs from -20 to 0 + 1000 + 20 - 400 = 620.
    const double min = origin - top;
    // Content shorter than the viewport would put the end before the start; the clamp makes them
    // equal, which is how overflows() recognises that nothing can scroll.
    const double max = std::max(min, origin + content + bottom - flickable->height());
    return ScrollPosition{flickable->property("contentY").toDouble(), min, max, flickable->height()};
}

QVariantMap answer(const ScrollStep& step) {
    QVariantMap map{{QStringLiteral("handled"), step.handled}};
    // The key is left out when there is nothing to scroll to, so the QML has to test for it before
    // animating.
    if (step.target) map.insert(QStringLiteral("target"), *step.target);
    return map;
}

} // namespace

std::optional<KeyPhase> qmlKeyPhase(bool pressed, bool autoRepeat) {
    return keyPhaseOf(pressed ? QEvent::KeyPress : QEvent::KeyRelease, autoRepeat);
}

QVariantMap RemoteScroll::textStep(int key, bool pressed, bool autoRepeat,
                                   QQuickItem* flickable) const {
    const auto phase = qmlKeyPhase(pressed, autoRepeat);
    if (!phase) return answer({});
    return answer(scrollableTextStep(key, *phase, positionOf(flickable)));
}

QVariantMap RemoteScroll::bodyStep(int key, bool pressed, bool autoRepeat, QQuickItem* flickable,
                                   QQuickItem* body) const {
    const auto phase = qmlKeyPhase(pressed, autoRepeat);
    if (!phase) return answer({});
    const ScrollStep step = scrollableBodyStep(key, *phase, positionOf(flickable));
    // The focus moves before the answer is returned, and whether a next control was found does not
    // alter that answer.
    if (step.leave) focusNextAfter(body);
    return answer(step);
}

QVariantMap RemoteScroll::notesStep(int key, bool pressed, bool autoRepeat,
                                    QQuickItem* flickable) const {
    const auto phase = qmlKeyPhase(pressed, autoRepeat);
    if (!phase) return answer({});
    return answer(scrollableNotesStep(key, *phase, positionOf(flickable)));
}

bool RemoteScroll::overflows(QQuickItem* flickable) const {
    const auto position = positionOf(flickable);
    return position && position->max > position->min;
}

bool RemoteScroll::atEnd(QQuickItem* flickable) const {
    const auto position = positionOf(flickable);
    return position && scrolledToEnd(*position);
}

QStringList RemoteScroll::lineBlocks(const QString& text) const {
    constexpr int kBlockLines = 40;
    QStringList blocks;
    qsizetype start = 0;
    int lines = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        // The counter goes up only at a line break, as the second test runs only then. A text of
        // 100 lines is cut at its 40th and 80th breaks, giving blocks of 40, 40 and 20 lines.
        if (text.at(at) != QLatin1Char('\n') || ++lines < kBlockLines)
            continue;
        // The break that ends a block belongs to neither side, which is why joining the blocks
        // with breaks restores the text.
        blocks << text.mid(start, at - start);
        start = at + 1;
        lines = 0;
    }
    // The remainder is added even when empty: an empty text gives one empty block, and a text
    // ending in its 40th break gives a last empty one.
    blocks << text.mid(start);
    return blocks;
}

void RemoteScroll::ensureVisible(QQuickItem* item) const { ensureFocusedVisible(item); }

bool RemoteScroll::focusNextAfter(QQuickItem* container) {
    if (!container || !container->window()) return false;
    QQuickItem* from = container->window()->activeFocusItem();
    // The focus has to be on a descendant; when it is elsewhere, or on the container itself,
    // nothing moves.
    if (!from || !container->isAncestorOf(from)) return false;
    // The chain wraps: stop once it comes back round.
    QQuickItem* next = from->nextItemInFocusChain(true);
    while (next && next != from && (next == container || container->isAncestorOf(next)))
        next = next->nextItemInFocusChain(true);
    // Coming back to the start means that the chain has no stop outside the container, so the
    // focus stays put.
    if (!next || next == from) return false;
    next->forceActiveFocus(Qt::TabFocusReason);
    return true;
}

} // namespace kestro

/*
 * Turns start and stop calls into closed spans of observed and stalled time, and measures on
 * request how much of each falls inside the sliding window. At most one span of each kind is open
 * at a time, and an open one counts up to the moment of sampling. Closing a span also prunes the
 * lists; sampling changes nothing.
 */
#include "domain/live/failover/live_qoe_window.h"

#include <algorithm>

namespace kestro {

namespace {

// Intervals that don't meet give a negative length, which counts as zero.
LiveDuration overlap(LiveDuration a, LiveDuration b, LiveDuration lo, LiveDuration hi) {
    const LiveDuration length = std::min(b, hi) - std::max(a, lo);
    return length > LiveDuration::zero() ? length : LiveDuration::zero();
}

} // namespace

double QoeSample::ratio() const {
    if (observed <= LiveDuration::zero())
        return 0.0;
    return double(stalled.count()) / double(observed.count());
}

QString QoeSample::toString() const {
    return QStringLiteral("QoeSample(observed: %1ms, stalled: %2ms, events: %3, ratio: %4)")
        .arg(observed.count() / 1000)
        .arg(stalled.count() / 1000)
        .arg(events)
        .arg(ratio(), 0, 'f', 3);
}

void LiveQoeWindow::startObserving(LiveDuration t) {
    if (!observingSince_)
        observingSince_ = t;
}

void LiveQoeWindow::startStall(LiveDuration t) {
    startObserving(t);
    if (!stallSince_)
        stallSince_ = t;
}

void LiveQoeWindow::endStall(LiveDuration t) {
    if (!stallSince_)
        return;
    if (t > *stallSince_)
        stalls_.push_back({*stallSince_, t});
    stallSince_.reset();
    prune(t);
}

void LiveQoeWindow::stopObserving(LiveDuration t) {
    // The stall is closed first, so that none stays open once observation has ended.
    endStall(t);
    if (!observingSince_)
        return;
    if (t > *observingSince_)
        observed_.push_back({*observingSince_, t});
    observingSince_.reset();
    prune(t);
}

void LiveQoeWindow::reset() {
    observed_.clear();
    stalls_.clear();
    observingSince_.reset();
    stallSince_.reset();
}

void LiveQoeWindow::discardSince(LiveDuration t) {
    const auto closeAt = [t](std::optional<LiveDuration>& since, std::vector<Span>& spans) {
        if (since && *since < t)
            spans.push_back({*since, t});
        since.reset();
    };
    closeAt(stallSince_, stalls_);
    closeAt(observingSince_, observed_);
    for (std::vector<Span>* spans : {&observed_, &stalls_}) {
        // With t at 15 s, a span of 10 to 20 s shrinks to 10 to 15 s and one of 18 to 22 s goes.
        std::erase_if(*spans, [t](const Span& s) { return s.start >= t; });
        for (Span& s : *spans)
            s.end = std::min(s.end, t);
    }
}

void LiveQoeWindow::prune(LiveDuration t) {
    // A span that straddles the horizon stays whole here; sample() clips it.
    const LiveDuration horizon = t - policy_->qoeWindow;
    for (std::vector<Span>* spans : {&observed_, &stalls_})
        std::erase_if(*spans, [horizon](const Span& s) { return s.end <= horizon; });
}

QoeSample LiveQoeWindow::sample(LiveDuration now, std::optional<LiveDuration> excludeFrom) const {
    const LiveDuration lo = now - policy_->qoeWindow;
    const LiveDuration end = excludeFrom && *excludeFrom < now ? *excludeFrom : now;
    QoeSample s;
    for (const Span& span : observed_)
        s.observed += overlap(span.start, span.end, lo, end);
    if (observingSince_)
        s.observed += overlap(*observingSince_, now, lo, end);
    const auto addStall = [&](LiveDuration start, LiveDuration stop) {
        const LiveDuration part = overlap(start, stop, lo, end);
        if (part <= LiveDuration::zero())
            return;
        s.stalled += part;
        // The event's length runs from the stall's real start, not from the window's edge: with
        // the window opening at 10 s, a stall of 9.5 to 10.1 s adds 0.1 s of stalled time yet
        // counts as an event, being 0.6 s long.
        if (std::min(stop, end) - start >= policy_->minStallEvent)
            ++s.events;
    };
    for (const Span& span : stalls_)
        addStall(span.start, span.end);
    if (stallSince_)
        addStall(*stallSince_, now);
    return s;
}

bool LiveQoeWindow::isPoorSample(const QoeSample& s) const {
    if (s.observed < policy_->minObserved)
        return false;
    const double ratio = s.ratio();
    // By the default policy, 2.5 s stalled of 40 s (0.0625) is poor with three events; with two it
    // takes 10 s (0.25).
    if (ratio >= policy_->poorRatioWithEvents && s.events >= policy_->poorMinEvents)
        return true;
    return ratio >= policy_->poorRatio;
}

} // namespace kestro

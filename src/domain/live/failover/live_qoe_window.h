#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/live/failover/live_failover_policy.h"

namespace kestro {

// How one line stalled over the sliding window.
struct QoeSample {
    LiveDuration observed{0};
    LiveDuration stalled{0};
    int events = 0;

    // stalled ÷ observed, 0 when nothing was observed.
    double ratio() const;
    bool operator==(const QoeSample&) const = default;
    // "QoeSample(observed: 40000ms, stalled: 2500ms, events: 3, ratio: 0.063)".
    QString toString() const;
};

// Sums, over the last 60 s, the time one line was observed playing and the time it stalled,
// and counts its stall events. Spans older than the window are pruned whenever one closes, so
// the lists stay a few entries long.
class LiveQoeWindow {
public:
    explicit LiveQoeWindow(const LiveFailoverPolicy& policy = kLiveFailoverPolicy)
        : policy_(&policy) {}

    void startObserving(LiveDuration t);
    // Opens observation too.
    void startStall(LiveDuration t);
    void endStall(LiveDuration t);
    // Ends an open stall first.
    void stopObserving(LiveDuration t);
    void reset();
    // Forgets everything from t on; nothing stays open.
    void discardSince(LiveDuration t);

    // Over [now − 60 s, end], end being excludeFrom when it is earlier than now.
    QoeSample sample(LiveDuration now, std::optional<LiveDuration> excludeFrom = {}) const;
    bool isPoor(LiveDuration now, std::optional<LiveDuration> excludeFrom) const {
        return isPoorSample(sample(now, excludeFrom));
    }
    bool isPoorSample(const QoeSample& sample) const;

private:
    struct Span {
        LiveDuration start;
        LiveDuration end;
    };
    void prune(LiveDuration t);

    const LiveFailoverPolicy* policy_;
    std::vector<Span> observed_;
    std::vector<Span> stalls_;
    std::optional<LiveDuration> observingSince_;
    std::optional<LiveDuration> stallSince_;
};

} // namespace kestro

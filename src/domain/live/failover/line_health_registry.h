#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "domain/live/failover/live_failover_policy.h"

namespace kestro {

// How bad a line is, least bad first: it played but stalled too much; it had played in this
// tune and then failed; it failed without ever playing in this tune.
enum class PenaltyKind { poor, dropped, unreachable };
QString toString(PenaltyKind kind);

struct Penalty {
    PenaltyKind kind = PenaltyKind::poor;
    LiveDuration expiresAt{0};
    LiveDuration ttl{0};
    int strikes = 0;
    std::optional<double> stallRatio; // given for poor

    LiveDuration remaining(LiveDuration now) const {
        return expiresAt > now ? expiresAt - now : LiveDuration::zero();
    }
    bool operator==(const Penalty&) const = default;
    // "Penalty(dropped, expiresAt: 60000000, strikes: 1)", ", ratio: 0.30" for poor.
    QString toString() const;
};

// What the page shows of a penalty.
struct PenaltyView {
    PenaltyKind kind = PenaltyKind::poor;
    LiveDuration remaining{0};
    bool operator==(const PenaltyView&) const = default;
    // "PenaltyView(dropped, 60s)".
    QString toString() const;
};

// Remembers per line URL how it failed recently: a cooling penalty, a strike counter that
// lengthens repeated drops, and a mark that its picture cannot be decoded. One serves the whole
// run (liveLineHealthProvider), so a line penalised on one visit is still avoided on the next;
// nothing is stored. Expiry is lazy: an entry read after its end is removed.
class LineHealthRegistry {
public:
    using ClockFunction = std::function<LiveDuration()>;

    explicit LineHealthRegistry(ClockFunction clock,
                                const LiveFailoverPolicy& policy = kLiveFailoverPolicy);

    LiveDuration now() const { return clock_(); }
    const ClockFunction& clock() const { return clock_; }
    const LiveFailoverPolicy& policy() const { return *policy_; }

    std::optional<Penalty> penaltyOf(const QString& url);
    bool isPenalized(const QString& url) { return penaltyOf(url).has_value(); }
    Penalty penalize(const QString& url, PenaltyKind kind,
                     std::optional<double> stallRatio = std::nullopt);
    LiveDuration durationFor(PenaltyKind kind, int strikes) const;
    // Forgets the strike counter; the current penalty stays.
    void resetStrikes(const QString& url) { strikes_.remove(url); }

    bool isUndecodable(const QString& url);
    // True when the URL was not actively marked before (a new finding).
    bool markUndecodable(const QString& url);
    // Whether the removed mark was active.
    bool clearUndecodable(const QString& url);

    std::optional<PenaltyView> viewOf(const QString& url);
    // Removes the penalties and strikes of the URLs; undecodable marks stay.
    void clear(const QStringList& urls);

private:
    ClockFunction clock_;
    const LiveFailoverPolicy* policy_;
    QHash<QString, Penalty> penalties_;
    QHash<QString, int> strikes_;
    QHash<QString, LiveDuration> undecodableUntil_;
};

// The URL's host, with ":" and the port when it names one; none when it does not parse or has
// no host. User, password, path, query and fragment never appear.
std::optional<QString> lineAuthority(const QString& url);
// The authority, "#" and the first 6 hex digits of the URL's MD5, so that two lines of one host
// stay apart in logs that show no path, query or credentials; "<url>" without an authority.
QString lineHostForLog(const QString& url);

} // namespace kestro

/*
 * Keeps a timed penalty, a strike count and a timed undecodable mark for each line URL, and turns
 * a URL into a short name for logs. penalize counts a strike, derives the cooling time from it and
 * stores the result; later reads compare the stored end with the clock and erase an entry that has
 * run out. Strikes have no end time: they last until resetStrikes or clear, so a line that fails
 * again after cooling down cools for longer.
 */
#include "domain/live/failover/line_health_registry.h"

#include <QCryptographicHash>
#include <QUrl>
#include <algorithm>

namespace kestro {

QString toString(PenaltyKind kind) {
    switch (kind) {
    case PenaltyKind::poor:
        return QStringLiteral("poor");
    case PenaltyKind::dropped:
        return QStringLiteral("dropped");
    case PenaltyKind::unreachable:
        return QStringLiteral("unreachable");
    }
    return {};
}

QString Penalty::toString() const {
    QString text = QStringLiteral("Penalty(%1, expiresAt: %2, strikes: %3")
                       .arg(kestro::toString(kind))
                       .arg(expiresAt.count())
                       .arg(strikes);
    if (stallRatio)
        text += QStringLiteral(", ratio: %1").arg(*stallRatio, 0, 'f', 2);
    return text + u')';
}

QString PenaltyView::toString() const {
    return QStringLiteral("PenaltyView(%1, %2s)")
        .arg(kestro::toString(kind))
        .arg(std::chrono::duration_cast<std::chrono::seconds>(remaining).count());
}

// The policy is held by address, so it must outlive the registry.
LineHealthRegistry::LineHealthRegistry(ClockFunction clock, const LiveFailoverPolicy& policy)
    : clock_(std::move(clock)), policy_(&policy) {}

std::optional<Penalty> LineHealthRegistry::penaltyOf(const QString& url) {
    const auto it = penalties_.find(url);
    if (it == penalties_.end())
        return std::nullopt;
    // A penalty is already over at the exact moment it expires. Erasing it leaves the strike count
    // alone.
    if (now() >= it->expiresAt) {
        penalties_.erase(it);
        return std::nullopt;
    }
    return *it;
}

LiveDuration LineHealthRegistry::durationFor(PenaltyKind kind, int strikes) const {
    const LiveDuration base = kind == PenaltyKind::dropped ? policy_->droppedPenaltyStep
                              : kind == PenaltyKind::poor  ? policy_->poorPenalty
                                                           : policy_->unreachablePenalty;
    // Strikes multiply the base for each kind, up to the cap. With a base of 60 s and a cap of 150
    // s, strikes 1, 2 and 3 would give 60, 120 and 150 s.
    return std::min(base * std::max(strikes, 1), policy_->penaltyCap);
}

// Replaces a running penalty, even a longer or worse one. The strike count is shared by the kinds:
// poor and then dropped makes two strikes.
Penalty LineHealthRegistry::penalize(const QString& url, PenaltyKind kind,
                                     std::optional<double> stallRatio) {
    const int strikes = strikes_.value(url, 0) + 1;
    strikes_.insert(url, strikes);
    const LiveDuration ttl = durationFor(kind, strikes);
    const Penalty penalty{kind, now() + ttl, ttl, strikes, stallRatio};
    penalties_.insert(url, penalty);
    return penalty;
}

bool LineHealthRegistry::isUndecodable(const QString& url) {
    const auto it = undecodableUntil_.find(url);
    if (it == undecodableUntil_.end())
        return false;
    if (now() >= *it) {
        undecodableUntil_.erase(it);
        return false;
    }
    return true;
}

bool LineHealthRegistry::markUndecodable(const QString& url) {
    // Asked before the insert, so that an expired mark counts as a new finding. Marking again
    // restarts the full time.
    const bool known = isUndecodable(url);
    undecodableUntil_.insert(url, now() + policy_->undecodableFor);
    return !known;
}

bool LineHealthRegistry::clearUndecodable(const QString& url) {
    const bool active = isUndecodable(url);
    undecodableUntil_.remove(url);
    return active;
}

std::optional<PenaltyView> LineHealthRegistry::viewOf(const QString& url) {
    const std::optional<Penalty> penalty = penaltyOf(url);
    if (!penalty)
        return std::nullopt;
    return PenaltyView{penalty->kind, penalty->remaining(now())};
}

void LineHealthRegistry::clear(const QStringList& urls) {
    for (const QString& url : urls) {
        penalties_.remove(url);
        strikes_.remove(url);
    }
}

std::optional<QString> lineAuthority(const QString& url) {
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid())
        return std::nullopt;
    QString host = parsed.host(QUrl::FullyEncoded);
    if (host.isEmpty())
        return std::nullopt;
    // An IPv6 host contains colons itself; the brackets keep it apart from the port, as in
    // [::1]:8080.
    if (host.contains(u':'))
        host = u'[' + host + u']';
    if (parsed.port() != -1)
        host += u':' + QString::number(parsed.port());
    return host;
}

QString lineHostForLog(const QString& url) {
    const std::optional<QString> authority = lineAuthority(url);
    if (!authority)
        return QStringLiteral("<url>");
    const QByteArray digest =
        QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex();
    return *authority + u'#' + QString::fromLatin1(digest.left(6));
}

} // namespace kestro

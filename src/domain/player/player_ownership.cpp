/*
 * Tracks which lease holds the player session and numbers its operations. Each operation let
 * through adds one to a shared epoch and so outdates the number returned before it; a refused one
 * changes nothing.
 */
#include "domain/player/player_ownership.h"

namespace kestro {

PlayerLease::PlayerLease(qint64 serial) : token_(std::make_shared<const Token>(Token{serial})) {}

QString PlayerLease::toString() const {
    return QStringLiteral("PlayerLease#") + QString::number(serial());
}

QString toString(const std::optional<PlayerLease>& lease) {
    return lease ? lease->toString() : QStringLiteral("null");
}

PlayerLease PlayerOwnership::acquire() {
    ++epoch_;
    ++leaseCounter_;
    // The previous lease loses its hold here without a release: its later opens, stops and
    // releases are refused.
    holder_ = PlayerLease(leaseCounter_);
    return *holder_;
}

bool PlayerOwnership::admits(const std::optional<PlayerLease>& lease) const {
    // With no holder, a given lease is refused.
    return !lease || lease == holder_;
}

std::optional<qint64> PlayerOwnership::beginOpen(const std::optional<PlayerLease>& lease) {
    if (!admits(lease))
        return std::nullopt;
    if (!lease)
        holder_.reset();
    return ++epoch_;
}

std::optional<qint64> PlayerOwnership::beginStop(const std::optional<PlayerLease>& lease) {
    if (!admits(lease))
        return std::nullopt;
    return ++epoch_;
}

qint64 PlayerOwnership::beginWarmUp() {
    return ++epoch_;
}

std::optional<qint64> PlayerOwnership::release(const PlayerLease& lease) {
    if (lease != holder_)
        return std::nullopt;
    holder_.reset();
    return ++epoch_;
}

} // namespace kestro

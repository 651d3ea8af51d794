#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

namespace kestro {

// A page's hold on the player session. Copies of a lease are that lease; two leases made by
// separate acquire calls are never equal, whatever their serials.
class PlayerLease {
public:
    explicit PlayerLease(qint64 serial);

    qint64 serial() const { return token_->serial; }
    bool operator==(const PlayerLease& other) const { return token_ == other.token_; }
    // "PlayerLease#3"
    QString toString() const;

private:
    struct Token {
        qint64 serial;
    };
    std::shared_ptr<const Token> token_;
};

// "PlayerLease#3", or "null" without a lease.
QString toString(const std::optional<PlayerLease>& lease);

// Who holds the session and which epoch is current. Every operation that may change what the
// engine has loaded takes a new epoch; work begun under an older one gives up at its next
// check. An operation without a lease is always admitted (the app shell stops that way).
class PlayerOwnership {
public:
    PlayerLease acquire();
    bool admits(const std::optional<PlayerLease>& lease) const;
    // Without a lease the holder is dropped. None when not admitted.
    std::optional<qint64> beginOpen(const std::optional<PlayerLease>& lease);
    std::optional<qint64> beginStop(const std::optional<PlayerLease>& lease);
    qint64 beginWarmUp();
    // Only the holder may release.
    std::optional<qint64> release(const PlayerLease& lease);
    bool isCurrent(qint64 epoch) const { return epoch == epoch_; }

    const std::optional<PlayerLease>& holder() const { return holder_; }
    qint64 epoch() const { return epoch_; }

private:
    std::optional<PlayerLease> holder_;
    qint64 leaseCounter_ = 0;
    qint64 epoch_ = 0;
};

} // namespace kestro

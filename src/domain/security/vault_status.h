#pragma once

#include <QMetaType>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

#include "data/models/secret_class.h"
#include "kestro_keystore/types.h"

namespace kestro {

// ready: read and checked; lost: will not come back (not found, corrupted, check failed);
// unavailable: the key store cannot answer now and may later. When keys compete, ready is
// preferred to unavailable and unavailable to lost.
enum class VaultKeyHealth { ready, lost, unavailable };

enum class VaultLostReason { notFound, corrupted, checkFailed, unknownKid };

// opening until the first open ends; failed after a failed open or retry, or when another
// instance changed the key table (reads answer unavailable until an open succeeds).
enum class VaultPhase { opening, open, failed };

enum class VaultSummaryState { checking, empty, ok, unavailable, lost };

// The value names ("ready", "unknownKid", "open", "checking").
QString nameOf(VaultKeyHealth health);
QString nameOf(VaultLostReason reason);
QString nameOf(VaultPhase phase);
QString nameOf(VaultSummaryState state);
// "VaultKeyHealth.ready", "VaultLostReason.unknownKid", ...
QString toString(VaultKeyHealth health);
QString toString(VaultLostReason reason);
QString toString(VaultPhase phase);
QString toString(VaultSummaryState state);

// The public view of one key: never its bytes, its kid or its key check.
struct VaultKeyView {
    SecretClass secretClass = SecretClass::portable;
    std::optional<KeyProtection> protection;
    bool isCurrent = false;
    VaultKeyHealth health = VaultKeyHealth::unavailable;
    std::optional<VaultLostReason> lostReason;
    qint64 secretRows = 0;

    bool operator==(const VaultKeyView&) const = default;
    // "VaultKeyView(portable, linux.file, current, ready)"
    QString toString() const;
};

// The vault's overall state for screens and reports.
struct VaultSummary {
    VaultSummaryState state = VaultSummaryState::checking;
    std::optional<KeyProtection> protection;
    std::optional<VaultLostReason> lostReason;

    bool operator==(const VaultSummary&) const = default;
    // "VaultSummary(ok, linux.file, null)"
    QString toString() const;
};

// A snapshot of the vault, published after every change.
struct VaultStatus {
    VaultPhase phase = VaultPhase::opening;
    std::vector<VaultKeyView> keys; // key-table order
    int orphanSecretKids = 0;
    bool keyCreatedThisProcess = false;
    std::optional<int> lastOpenReads;
    std::optional<std::chrono::microseconds> lastOpenDuration;

    VaultSummary summary() const;

    bool operator==(const VaultStatus&) const = default;
    // "VaultStatus(open, VaultSummary(...), [VaultKeyView(...), ...])"
    QString toString() const;
};

} // namespace kestro

Q_DECLARE_METATYPE(kestro::VaultStatus)

#include "domain/security/vault_status.h"

#include <QStringList>

namespace kestro {

QString nameOf(VaultKeyHealth health) {
    switch (health) {
    case VaultKeyHealth::ready:
        return QStringLiteral("ready");
    case VaultKeyHealth::lost:
        return QStringLiteral("lost");
    case VaultKeyHealth::unavailable:
        return QStringLiteral("unavailable");
    }
    return {};
}

QString nameOf(VaultLostReason reason) {
    switch (reason) {
    case VaultLostReason::notFound:
        return QStringLiteral("notFound");
    case VaultLostReason::corrupted:
        return QStringLiteral("corrupted");
    case VaultLostReason::checkFailed:
        return QStringLiteral("checkFailed");
    case VaultLostReason::unknownKid:
        return QStringLiteral("unknownKid");
    }
    return {};
}

QString nameOf(VaultPhase phase) {
    switch (phase) {
    case VaultPhase::opening:
        return QStringLiteral("opening");
    case VaultPhase::open:
        return QStringLiteral("open");
    case VaultPhase::failed:
        return QStringLiteral("failed");
    }
    return {};
}

QString nameOf(VaultSummaryState state) {
    switch (state) {
    case VaultSummaryState::checking:
        return QStringLiteral("checking");
    case VaultSummaryState::empty:
        return QStringLiteral("empty");
    case VaultSummaryState::ok:
        return QStringLiteral("ok");
    case VaultSummaryState::unavailable:
        return QStringLiteral("unavailable");
    case VaultSummaryState::lost:
        return QStringLiteral("lost");
    }
    return {};
}

QString toString(VaultKeyHealth health) {
    return QStringLiteral("VaultKeyHealth.") + nameOf(health);
}
QString toString(VaultLostReason reason) {
    return QStringLiteral("VaultLostReason.") + nameOf(reason);
}
QString toString(VaultPhase phase) {
    return QStringLiteral("VaultPhase.") + nameOf(phase);
}
QString toString(VaultSummaryState state) {
    return QStringLiteral("VaultSummaryState.") + nameOf(state);
}

namespace {
QString wireOrNull(const std::optional<KeyProtection>& protection) {
    return protection ? toWire(*protection) : QStringLiteral("null");
}
} // namespace

QString VaultKeyView::toString() const {
    QString text = QStringLiteral("VaultKeyView(%1, %2, %3, %4")
                       .arg(toWire(secretClass), wireOrNull(protection),
                            isCurrent ? QStringLiteral("current") : QStringLiteral("retiring"),
                            nameOf(health));
    if (lostReason)
        text += QStringLiteral(", ") + nameOf(*lostReason);
    return text + QLatin1Char(')');
}

QString VaultSummary::toString() const {
    return QStringLiteral("VaultSummary(%1, %2, %3)")
        .arg(nameOf(state), wireOrNull(protection),
             lostReason ? nameOf(*lostReason) : QStringLiteral("null"));
}

VaultSummary VaultStatus::summary() const {
    if (phase == VaultPhase::failed)
        return {VaultSummaryState::unavailable, std::nullopt, std::nullopt};
    if (phase == VaultPhase::opening)
        return {VaultSummaryState::checking, std::nullopt, std::nullopt};

    // The keys that matter: every current key, then the older keys that still hold secrets.
    std::vector<const VaultKeyView*> relevant;
    for (const VaultKeyView& key : keys) {
        if (key.isCurrent)
            relevant.push_back(&key);
    }
    for (const VaultKeyView& key : keys) {
        if (!key.isCurrent && key.secretRows >= 1)
            relevant.push_back(&key);
    }

    std::optional<KeyProtection> protection;
    bool usable = false;
    bool anyUnavailable = false;
    for (const VaultKeyView* key : relevant) {
        if (key->health == VaultKeyHealth::lost)
            continue;
        usable = true;
        if (key->health == VaultKeyHealth::unavailable)
            anyUnavailable = true;
        if (key->protection && (!protection || rankOf(*key->protection) < rankOf(*protection)))
            protection = key->protection;
    }

    std::optional<VaultLostReason> reason;
    for (const VaultKeyView& key : keys) {
        if (key.secretRows >= 1 && key.health == VaultKeyHealth::lost) {
            reason = key.lostReason;
            break;
        }
    }
    if (!reason && orphanSecretKids > 0)
        reason = VaultLostReason::unknownKid;

    if (reason)
        return {VaultSummaryState::lost, protection, reason};
    if (anyUnavailable)
        return {VaultSummaryState::unavailable, protection, std::nullopt};
    if (!usable)
        return {VaultSummaryState::empty, std::nullopt, std::nullopt};
    return {VaultSummaryState::ok, protection, std::nullopt};
}

QString VaultStatus::toString() const {
    QStringList views;
    for (const VaultKeyView& key : keys)
        views.append(key.toString());
    return QStringLiteral("VaultStatus(%1, %2, [%3])")
        .arg(nameOf(phase), summary().toString(), views.join(QStringLiteral(", ")));
}

} // namespace kestro

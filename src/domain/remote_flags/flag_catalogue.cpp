/*
 * Gives flags, reasons and verdicts their text forms and settles whether a switch is on. The
 * decision is a fixed ladder of tests in which the first match returns, so the order of the tests
 * is the policy. A decision carries a rule id just when a remote verdict caused it.
 */
#include "domain/remote_flags/flag_catalogue.h"

namespace kestro {

namespace {
// flagReasonFromWire searches this list, so a reason left out of it could be written but not read
// back.
constexpr std::array kReasons{FlagReason::unsupported, FlagReason::userOff,
                              FlagReason::remoteHard,  FlagReason::selfHeal,
                              FlagReason::userOn,      FlagReason::remoteBlock,
                              FlagReason::remoteOn,    FlagReason::compiledDefault};
} // namespace

QString RemoteFlag::toString() const {
    return QStringLiteral("RemoteFlag(") + name() + QLatin1Char(')');
}

QString toWire(FlagReason reason) {
    switch (reason) {
    case FlagReason::unsupported:
        return QStringLiteral("unsupported");
    case FlagReason::userOff:
        return QStringLiteral("user_off");
    case FlagReason::remoteHard:
        return QStringLiteral("remote_hard");
    case FlagReason::selfHeal:
        return QStringLiteral("self_heal");
    case FlagReason::userOn:
        return QStringLiteral("user_on");
    case FlagReason::remoteBlock:
        return QStringLiteral("remote_block");
    case FlagReason::remoteOn:
        return QStringLiteral("remote_on");
    case FlagReason::compiledDefault:
        return QStringLiteral("default");
    }
    // Reached only by a value outside the enum; the switch has no default label, so a compiler can
    // warn when a new reason lacks a case.
    return {};
}

std::optional<FlagReason> flagReasonFromWire(const QString& wire) {
    for (const FlagReason reason : kReasons) {
        if (toWire(reason) == wire)
            return reason;
    }
    return std::nullopt;
}

bool isRemoteReason(FlagReason reason) {
    // These are the reasons for which decideFlag passes on the verdict's rule id.
    return reason == FlagReason::remoteHard || reason == FlagReason::remoteBlock ||
           reason == FlagReason::remoteOn;
}

QString FlagDecision::toString() const {
    QString text = QStringLiteral("FlagDecision(") +
                   (on ? QStringLiteral("on") : QStringLiteral("off")) + QStringLiteral(", ") +
                   toWire(reason);
    if (ruleId)
        text += QStringLiteral(", ") + *ruleId;
    return text + QLatin1Char(')');
}

QString toName(RemoteVerdictKind kind) {
    switch (kind) {
    case RemoteVerdictKind::none:
        return QStringLiteral("none");
    case RemoteVerdictKind::enable:
        return QStringLiteral("enable");
    case RemoteVerdictKind::softBlock:
        return QStringLiteral("softBlock");
    case RemoteVerdictKind::hardBlock:
        return QStringLiteral("hardBlock");
    }
    return {};
}

QString RemoteVerdict::toString() const {
    QString text = QStringLiteral("RemoteVerdict(") + toName(kind);
    if (ruleId)
        text += QStringLiteral(", ") + *ruleId;
    return text + QLatin1Char(')');
}

// Example: a soft block with the user's "on" gives on/userOn, the same block with no choice gives
// off/remoteBlock, and a hard block gives off/remoteHard in both cases.
FlagDecision decideFlag(bool compiledDefault, const RemoteVerdict& verdict, bool supported,
                        FlagChoices choices) {
    if (!supported)
        return {false, FlagReason::unsupported, std::nullopt};
    // Tested before the hard block, so a switch that is both turned off and blocked reports the
    // user's choice as the reason.
    if (choices.user == UserChoice::off)
        return {false, FlagReason::userOff, std::nullopt};
    if (verdict.kind == RemoteVerdictKind::hardBlock)
        return {false, FlagReason::remoteHard, verdict.ruleId};
    if (choices.user == UserChoice::on) {
        // Only a revert that happened while the user had it on defeats "on". After a plain revert,
        // an explicit "on" switches the feature back on.
        if (choices.selfHeal == SelfHealState::revertedAfterUserOn)
            return {false, FlagReason::selfHeal, std::nullopt};
        return {true, FlagReason::userOn, std::nullopt};
    }
    if (verdict.kind == RemoteVerdictKind::softBlock)
        return {false, FlagReason::remoteBlock, verdict.ruleId};
    // Standing above the enable test, a revert keeps a remote rule from turning a failed feature
    // on again.
    if (choices.selfHeal != SelfHealState::none)
        return {false, FlagReason::selfHeal, std::nullopt};
    if (verdict.kind == RemoteVerdictKind::enable)
        return {true, FlagReason::remoteOn, verdict.ruleId};
    return {compiledDefault, FlagReason::compiledDefault, std::nullopt};
}

} // namespace kestro

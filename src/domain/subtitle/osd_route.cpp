/*
 * Turns the gate inputs for the two OSD routes into one plan of where the engine's on-screen
 * display may be drawn. decideBGate and decideBPrimeGate translate the user's choice and a
 * self-heal revert into arguments for decideFlag; decideOsdRoute then combines both decisions with
 * the host into an ordered route list and a reason. The plan carries the two gate decisions along,
 * so isAutomaticFallback and toString work from the plan alone. Nothing here keeps state between
 * calls.
 */
#include "domain/subtitle/osd_route.h"

#include <QStringList>

#include "domain/subtitle/subtitle_style.h"

namespace kestro {

QString toName(OsdHost host) {
    return host == OsdHost::videoPlane ? QStringLiteral("videoPlane") : QStringLiteral("texture");
}

QString toName(OsdRoute route) {
    return route == OsdRoute::surfaceView ? QStringLiteral("surfaceView")
                                          : QStringLiteral("texture");
}

QString labelOf(OsdRoute route) {
    return route == OsdRoute::surfaceView ? QStringLiteral("B") : QStringLiteral("B\u2032");
}

QString toWire(OsdRouteReason reason) {
    switch (reason) {
    case OsdRouteReason::preferred: return QStringLiteral("preferred");
    case OsdRouteReason::texturePath: return QStringLiteral("texture_path");
    case OsdRouteReason::bPrimeOff: return QStringLiteral("b_prime_off");
    case OsdRouteReason::bBlocked: return QStringLiteral("b_blocked");
    case OsdRouteReason::bReverted: return QStringLiteral("b_reverted");
    case OsdRouteReason::userOff: return QStringLiteral("user_off");
    case OsdRouteReason::unsupported: return QStringLiteral("unsupported");
    }
    // Reached only by a value that is none of the enumerators. The switch has no default, so a
    // compiler that checks enum switches can point out a reason added without a text.
    return {};
}

// front() on an empty vector is undefined, so a plan without routes is answered before it is
// touched.
std::optional<OsdRoute> OsdRouteDecision::route() const {
    return routes.empty() ? std::nullopt : std::optional<OsdRoute>(routes.front());
}

bool OsdRouteDecision::isAutomaticFallback() const {
    // An empty plan with bBlocked, which arises when B is blocked remotely while B′ is off, is not
    // counted as an automatic fallback.
    if (!routes.empty() || reason != OsdRouteReason::bPrimeOff)
        return false;
    // On the texture host only a self-heal revert counts; a B′ that is off by its compiled default
    // does not.
    if (host == OsdHost::texture)
        return bPrime.reason == FlagReason::selfHeal;
    return bPrime.reason != FlagReason::userOff && bPrime.reason != FlagReason::unsupported;
}

QString OsdRouteDecision::toString() const {
    QStringList names;
    for (const OsdRoute r : routes)
        names << toName(r);
    return QStringLiteral("OsdRouteDecision(%1, [%2], %3, b: %4, bPrime: %5)")
        .arg(toName(host), names.join(QStringLiteral(", ")), toWire(reason), b.toString(),
             bPrime.toString());
}

FlagDecision decideBGate(bool engineSupported, const RemoteVerdict& verdict, bool forcedOff,
                         std::optional<bool> userChoice) {
    // An absent preference stays unset and is kept apart from a stored false, which is an explicit
    // off.
    const UserChoice user = !userChoice ? UserChoice::unset
                            : *userChoice ? UserChoice::on
                                          : UserChoice::off;
    SelfHealState selfHeal = SelfHealState::none;
    if (forcedOff)
        selfHeal = userChoice == true ? SelfHealState::revertedAfterUserOn : SelfHealState::reverted;
    return decideFlag(false, verdict, engineSupported, FlagChoices{user, selfHeal});
}

FlagDecision decideBPrimeGate(bool compiledDefault, bool engineSupported,
                              const RemoteVerdict& verdict, bool reverted, bool userOff,
                              bool userOn) {
    // userOff is tested first, so it wins when both flags are set, and a revert is then passed on
    // as a plain one.
    const UserChoice user = userOff  ? UserChoice::off
                            : userOn ? UserChoice::on
                                     : UserChoice::unset;
    SelfHealState selfHeal = SelfHealState::none;
    if (reverted)
        selfHeal = user == UserChoice::on ? SelfHealState::revertedAfterUserOn
                                          : SelfHealState::reverted;
    return decideFlag(compiledDefault, verdict, engineSupported, FlagChoices{user, selfHeal});
}

OsdRouteDecision decideOsdRoute(std::optional<FlagDecision> b, const FlagDecision& bPrime,
                                bool bForcedOff, bool engineSupported, OsdHost host,
                                bool hostEnabled) {
    // Without a B decision one is made up from bForcedOff alone, so that the plan still has a B
    // gate to show.
    const FlagDecision gateB = b ? *b
                               : bForcedOff ? FlagDecision{false, FlagReason::selfHeal}
                                            : FlagDecision{true, FlagReason::compiledDefault};
    OsdRouteDecision plan{host, {}, OsdRouteReason::unsupported, bPrime, gateB};
    const auto take = [&](std::vector<OsdRoute> routes, OsdRouteReason reason) {
        plan.routes = std::move(routes);
        plan.reason = reason;
        return plan;
    };
    const std::vector<OsdRoute> textureIfOn =
        bPrime.on ? std::vector{OsdRoute::texture} : std::vector<OsdRoute>{};
    if (!engineSupported)
        return take({}, OsdRouteReason::unsupported);
    // A disabled host ends the plan, except that a remote "on" for B overrides it on the video
    // plane.
    if (!hostEnabled && !(host == OsdHost::videoPlane && gateB.reason == FlagReason::remoteOn))
        return take({}, OsdRouteReason::userOff);
    if (host == OsdHost::texture)
        return bPrime.on ? take({OsdRoute::texture}, OsdRouteReason::texturePath)
                         : take({}, OsdRouteReason::bPrimeOff);
    // With both gates on the result is [surfaceView, texture]; with B′ off it is [surfaceView]
    // alone. The reason is preferred either way.
    if (gateB.on) {
        std::vector<OsdRoute> routes{OsdRoute::surfaceView};
        if (bPrime.on)
            routes.push_back(OsdRoute::texture);
        return take(std::move(routes), OsdRouteReason::preferred);
    }
    if (gateB.reason == FlagReason::remoteHard || gateB.reason == FlagReason::remoteBlock)
        return take(textureIfOn, OsdRouteReason::bBlocked);
    // bReverted stands for any cause other than a remote block that has B off here, not just a
    // self-heal revert.
    if (bPrime.on)
        return take({OsdRoute::texture}, OsdRouteReason::bReverted);
    return take({}, OsdRouteReason::bPrimeOff);
}

std::vector<std::pair<QString, QString>> osdPlacementWrites(
    const OsdPlacement& placement, const std::optional<QString>& keepoutOption) {
    std::vector<std::pair<QString, QString>> writes{
        {QStringLiteral("sub-pos"), mpvSubPosArg(placement.subPos)}};
    // QString::number ignores the user's locale, so 12.5 is written as "12.50" with a point
    // everywhere. Without an option name the percentage is dropped.
    if (keepoutOption)
        writes.emplace_back(*keepoutOption, QString::number(placement.keepoutPercent, 'f', 2));
    return writes;
}

} // namespace kestro

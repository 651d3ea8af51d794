#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "domain/remote_flags/flag_catalogue.h"

namespace kestro {

// Where the picture is shown: on the native video plane, or as a texture inside the UI.
enum class OsdHost { videoPlane, texture };
// "videoPlane", "texture".
QString toName(OsdHost host);

// Where the engine's on-screen display may be drawn: on the plane's own surface (B), or on a
// texture above the plane (B′). The self-heal judgement walks them in this order.
enum class OsdRoute { surfaceView, texture };
QString toName(OsdRoute route);
// "B", "B′".
QString labelOf(OsdRoute route);

enum class OsdRouteReason {
    preferred,
    texturePath,
    bPrimeOff,
    bBlocked,
    bReverted,
    userOff,
    unsupported
};
// "preferred", "texture_path", "b_prime_off", "b_blocked", "b_reverted", "user_off",
// "unsupported".
QString toWire(OsdRouteReason reason);

// A manual choice of the route; nothing in this build sets any but auto.
enum class OsdRouteOverride { automatic };

// The usable OSD routes for a host, most preferred first, and the gate decisions behind them.
struct OsdRouteDecision {
    OsdHost host = OsdHost::videoPlane;
    std::vector<OsdRoute> routes;
    OsdRouteReason reason = OsdRouteReason::unsupported;
    FlagDecision bPrime;
    FlagDecision b;

    bool operator==(const OsdRouteDecision&) const = default;
    std::optional<OsdRoute> route() const;
    // No route because the texture route went off by itself (not by the user or the engine).
    bool isAutomaticFallback() const;
    // "OsdRouteDecision(videoPlane, [surfaceView, texture], preferred, b: …, bPrime: …)".
    QString toString() const;
};

// The B gate: compiled default off, the remote "osd_plane" verdict, the user's preference
// (none: absent) and B's revert.
FlagDecision decideBGate(bool engineSupported, const RemoteVerdict& verdict, bool forcedOff,
                         std::optional<bool> userChoice);
// The B′ gate: the host's compiled default, the remote "texture_osd" verdict, B′'s revert.
FlagDecision decideBPrimeGate(bool compiledDefault, bool engineSupported,
                              const RemoteVerdict& verdict, bool reverted, bool userOff,
                              bool userOn);
// The plan of routes; `b` none stands for the texture host, whose B is implied.
OsdRouteDecision decideOsdRoute(std::optional<FlagDecision> b, const FlagDecision& bPrime,
                                bool bForcedOff, bool engineSupported, OsdHost host,
                                bool hostEnabled);

// Where the texture subtitles are placed: ("sub-pos", position), then the keep-out option with
// the percentage (two decimals) when the engine knows one.
struct OsdPlacement {
    double keepoutPercent = 0;
    double subPos = 100;
};
std::vector<std::pair<QString, QString>> osdPlacementWrites(
    const OsdPlacement& placement, const std::optional<QString>& keepoutOption);

} // namespace kestro

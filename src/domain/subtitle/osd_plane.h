#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "domain/subtitle/osd_route.h"
#include "domain/subtitle/osd_self_heal.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/state/notifier.h"

namespace kestro {

class PreferencesStore;

// What the OSD self-heal knows of the device. Only sdkInt is read: 0 here, no engine
// environment reports one.
struct OsdDeviceFacts {
    int sdkInt = 0;
    bool is64Bit = false;
    int ramMb = 0;
    bool lowRam = false;

    bool operator==(const OsdDeviceFacts&) const = default;
    // sdk 0, the pointer size, the RAM sysinfo reports.
    static OsdDeviceFacts ofThisDevice();
};

// Which routes the engine's on-screen display may take when the picture is on a native video
// plane, with each route's gate and self-heal. Start-up judges both routes' self-heal records
// once; afterwards the plane answers the settings sheet, the fallback notice and the overlay.
// No route is ever granted on this build (no plane comes up). One per process; UI thread.
class OsdPlane {
public:
    static constexpr const char* kLogTag = "OsdPlane";
    inline static const QString kEnabledKey = QStringLiteral("osd_plane_enabled");

    // Replaceable sources of the start-up run; empty members are the real ones.
    struct Sources {
        std::optional<SharedFuture<PreferencesStore*>> store;
        std::function<qint64()> nowMs;
        std::function<QCoro::Task<std::optional<OsdExitEvidence>>(std::vector<qint64> starts,
                                                                  std::chrono::milliseconds wait)>
            loadExitRecords;
        std::function<OsdDeviceFacts()> deviceFacts;
        std::function<int()> currentVersionCode;
        std::function<RemoteVerdict(const RemoteFlag&)> remoteVerdictFor;
        std::function<bool(OsdHost)> compiledTextureOsdDefaultFor;
    };

    explicit OsdPlane(Sources sources = {});
    static OsdPlane& instance();

    // Reads the preference, then judges both routes' self-heal records and publishes the
    // first plan. Never fails.
    QCoro::Task<> initialize();

    OsdRouteDecision planRoute(OsdHost host, bool engineSupported = false) const;
    FlagDecision bGate(bool engineSupported) const;
    FlagDecision bPrimeGate(bool engineSupported, OsdHost host) const;

    // The revert reason, "@" and the build; "" without a revert.
    QString revertVerdictId() const;
    QString textureRevertVerdictId() const;
    bool textureReverted() const { return !state_->textureRevertReason.isEmpty(); }
    bool forcedOffByRevert() const;
    bool remotelyBlockedFor() const;
    // "b:" + B's id + "|b_prime:" + B′'s id or its gate's reason, for an automatic fallback
    // of the video-plane host; "" otherwise.
    QString fallbackVerdictIdFor(OsdHost host) const;

    // The native layer state the video plane read: "osdGranted" (text) and "osdGeneration"
    // (int). A value of another type throws before anything changes.
    void applyNativeState(const std::optional<QVariantMap>& state);

    // The texture OSD layer's handlers; each answer removes its own entry.
    std::function<void()> addReattachHandler(std::function<QCoro::Task<>()> handler);
    std::function<void()> addDevHudHandler(std::function<void(bool)> handler);
    std::function<void()> addDevDanmakuHandler(std::function<int()> handler);
    int reattachHandlerCount() const { return int(state_->reattach.size()); }
    // The registered handlers in registration order, as the developer tools would call them.
    struct Handlers {
        std::vector<std::function<QCoro::Task<>()>> reattach;
        std::vector<std::function<void(bool)>> hud;
        std::vector<std::function<int()>> danmaku;
    };
    Handlers handlers() const;

    bool enabled() const { return state_->enabled; }
    bool userOff() const { return state_->userOff; }
    std::optional<bool> userChoice() const { return state_->userChoice; }
    bool bForcedOff() const { return state_->bForcedOff; }
    QString note() const { return state_->note; }
    const std::optional<OsdRouteDecision>& lastPlan() const { return state_->lastPlan; }
    QString nativeGrant() const { return state_->nativeGrant; }
    int nativeGeneration() const { return state_->nativeGeneration; }
    OsdRouteOverride routeOverride() const { return OsdRouteOverride::automatic; }
    // Fires when the last plan changes; the OSD fallback notice listens.
    NotifierBase& imageBlockChanges() const { return state_->imageBlockChanges; }

private:
    struct State {
        Sources sources;
        bool enabled = false;
        bool userOff = false;
        std::optional<bool> userChoice;
        bool bForcedOff = false;
        QString revertReason;
        int revertBuild = -1;
        QString textureRevertReason;
        int textureRevertBuild = -1;
        QString note;
        QString nativeGrant;
        int nativeGeneration = 0;
        std::optional<OsdRouteDecision> lastPlan;
        mutable NotifierBase imageBlockChanges;
        quint64 nextHandler = 0;
        std::map<quint64, std::function<QCoro::Task<>()>> reattach;
        std::map<quint64, std::function<void(bool)>> hud;
        std::map<quint64, std::function<int()>> danmaku;
    };
    explicit OsdPlane(std::shared_ptr<State> state) : state_(std::move(state)) {}
    static QCoro::Task<> runSelfHealStartupDecision(std::shared_ptr<State> state);
    bool hostEnabled(OsdHost host) const;
    RemoteVerdict verdictFor(const RemoteFlag& flag) const;
    void recompose();
    template <typename F> std::function<void()> addTo(std::map<quint64, F>& list, F handler);

    std::shared_ptr<State> state_;
};

} // namespace kestro

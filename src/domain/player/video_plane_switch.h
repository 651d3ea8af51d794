#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "domain/player/video_verdicts.h"
#include "domain/remote_flags/flag_catalogue.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

class BinaryMessenger;
class PreferencesStore;
class ProviderContainer;

// The flag decision for the order in which the plane's surface is attached: compiled default
// on, no user choice, no self-heal state; a remote block turns it off.
FlagDecision decideVideoPlaneAttach(const RemoteVerdict& verdict);

// What a settings switch for the plane would show.
struct VideoPlaneToggleView {
    bool showsOn = false;
    bool remoteNote = false;
    bool revertedNote = false;

    bool operator==(const VideoPlaneToggleView&) const = default;
};

VideoPlaneToggleView videoPlaneToggleView(bool autoReverted, bool switchValue,
                                          RemoteVerdictKind remoteBlock, bool userTurnedOff,
                                          bool userTurnedOn);

// The process-wide switch of the native video plane: decided once at start-up from the device
// service's state and the preferences, it says whether this run uses the plane, records the
// start-up stages the device service reads for its crash detection, and can revert the plane
// for the next launch. With no device service (this platform) it stays off and writes nothing.
// UI thread only.
class VideoPlaneSwitch {
public:
    static constexpr const char* kLogTag = "VideoPlane";
    inline static const QString kEnabledKey = QStringLiteral("video_plane_enabled");
    inline static const QString kUserOnKey = QStringLiteral("video_plane_user_on");
    inline static const QString kUserOffKey = QStringLiteral("video_plane_user_off");
    inline static const QString kRevertKey = QStringLiteral("video_plane_revert");
    inline static const QString kRevertBuildKey = QStringLiteral("video_plane_revert_build");
    inline static const QString kStageKey = QStringLiteral("video_plane_stage");
    inline static const QString kAliveKey = QStringLiteral("video_plane_alive");
    inline static const QString kBootstrapFailed = QStringLiteral("bootstrap_failed");

    using VerdictLookup = std::function<RemoteVerdict(const RemoteFlag&)>;

    // Reads and writes `store` and calls the device channel on `messenger`; none are the
    // shared store and the process messenger.
    explicit VideoPlaneSwitch(std::optional<SharedFuture<PreferencesStore*>> store = std::nullopt,
                              BinaryMessenger* messenger = nullptr);

    static VideoPlaneSwitch& instance();

    // Reads the device state and the preferences once and logs the outcome; never fails.
    QCoro::Task<> initialize();
    // When enabled, stores "vesk:" + stage; failures are ignored.
    QCoro::Task<> markStage(QString stage);
    // When enabled, stores that this run drew its first frame; failures are ignored.
    QCoro::Task<> markAlive();
    // After a failed bootstrap: the next launch starts without the plane. Never fails.
    QCoro::Task<> revertForNextLaunch();
    // When enabled, rereads the device state, rebuilds the layer summary and hands the map to
    // the OSD plane when the container has one; failures are ignored.
    QCoro::Task<> refreshLayerState(ProviderContainer& container);

    // The remote block a next start would meet, for a settings switch.
    RemoteVerdictKind nextStartRemoteBlock() const;
    // The attach-order decision over the remote verdict for "video_plane_attach".
    FlagDecision attachOrderDecision() const;
    // The previous run died during a vo=gpu switch: this run tries none.
    bool gpuFallbackBlockedByCrash() const;

    bool enabled() const { return state_->enabled; }
    const QString& revertReason() const { return state_->revertReason; }
    qint64 revertBuild() const { return state_->revertBuild; }
    const QString& lastStage() const { return state_->lastStage; }
    const QString& liveness() const { return state_->liveness; }
    bool preferenceEnabled() const { return state_->preferenceEnabled; }
    bool userTurnedOn() const { return state_->userTurnedOn; }
    bool userTurnedOff() const { return state_->userTurnedOff; }
    bool autoReverted() const { return state_->autoReverted; }
    const FlagDecision& flagDecision() const { return state_->flagDecision; }
    const QString& layerState() const { return state_->layerState; }
    // The plane instances' last picture verdicts, for the statistics overlay.
    HwdecState lastHwdecState() const { return state_->lastHwdecState; }
    GpuFallbackState lastGpuFallbackState() const { return state_->lastGpuFallbackState; }
    void noteHwdecState(HwdecState state) { state_->lastHwdecState = state; }
    void noteGpuFallbackState(GpuFallbackState state) { state_->lastGpuFallbackState = state; }

    // Empty asks the remote-flags runtime.
    void setRemoteVerdictFor(VerdictLookup lookup) { state_->remoteVerdictFor = std::move(lookup); }
    RemoteVerdict remoteVerdictFor(const RemoteFlag& flag) const;

private:
    // Shared with the work in flight, so that a call outliving a test's instance touches only
    // the state it began on.
    struct State {
        std::optional<SharedFuture<PreferencesStore*>> store;
        BinaryMessenger* messenger = nullptr;
        bool enabled = false;
        QString revertReason;
        qint64 revertBuild = -1;
        QString lastStage;
        QString liveness;
        bool preferenceEnabled = false;
        bool userTurnedOn = false;
        bool userTurnedOff = false;
        bool autoReverted = false;
        FlagDecision flagDecision;
        QString layerState;
        HwdecState lastHwdecState = HwdecState::unknown;
        GpuFallbackState lastGpuFallbackState = GpuFallbackState::none;
        VerdictLookup remoteVerdictFor;
    };

    static QCoro::Task<> decide(std::shared_ptr<State> state);
    static QCoro::Task<PreferencesStore*> openStore(std::shared_ptr<State> state);
    static QCoro::Task<> write(std::shared_ptr<State> state, QString key,
                               std::variant<bool, QString> value);

    std::shared_ptr<State> state_;
};

} // namespace kestro

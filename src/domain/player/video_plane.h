#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/device/device_channel.h"
#include "core/lifecycle/app_lifecycle_state.h"
#include "domain/diagnostics/mpv_property_reader.h"
#include "domain/player/video_plane_writes.h"
#include "domain/player/video_verdicts.h"
#include "player/models/video_params.h"
#include "toolkit/async/async_mutex.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/subscription.h"

namespace kestro {

class MpvChannel;

// What the plane asks of the session's undecodable-video gate.
class VideoPlaneGate {
public:
    virtual ~VideoPlaneGate() = default;
    // The attachment or the file changed: look again.
    virtual void recheck() = 0;
    // The session's current file.
    virtual qint64 file() const = 0;
    // mpv's decoder verdict on the current file is still being judged.
    virtual bool judging() const = 0;
    // mpv's verdict says no decoder opens the video.
    virtual bool confirmed() const = 0;
    // Waits, bounded, for the judgement of `file` while `stillWanted` holds.
    virtual QCoro::Task<UndecodableJudgement> judge(qint64 file,
                                                    std::function<bool()> stillWanted) = 0;
};

// A surface rectangle as the plane keeps it: left, top, right and bottom in physical pixels.
struct VideoPlaneRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const VideoPlaneRect&) const = default;
};

// What one plane instance is built over.
struct VideoPlaneSetup {
    using VideoParamsSource = std::function<std::unique_ptr<Subscription>(
        std::function<void(const velune::VideoParams&)>)>;
    using LifecycleSource =
        std::function<std::unique_ptr<Subscription>(std::function<void(AppLifecycleState)>)>;

    // The player's engine channel, once its mpv handle exists.
    SharedFuture<MpvChannel*> channel;
    // Starts the off-thread property reader; may throw. Called on first off-thread use.
    std::function<std::unique_ptr<MpvPropertyReader>()> startReader;
    VideoParamsSource videoParams;
    LifecycleSource lifecycle;
    VideoPlaneGate* gate = nullptr;
    // The vo=gpu recovery started or stopped being in use.
    std::function<void(bool)> onGpuFallbackChanged;
    // Accepted for the session's OSD route; the plane does not call it on this platform.
    std::function<void(bool)> onOsdOwnership;
    // The plane's picture verdict for the session.
    std::function<void(HwdecState)> onHwdecVerdict;
    // The waits of the checks; empty is QTimer.
    CancellableTimerStarter timers;
    // The device channel's messenger; none is the process messenger.
    BinaryMessenger* messenger = nullptr;
};

// One native video plane per engine player while the plane is switched on: prepares mpv for
// the plane, attaches the granted surface whenever mpv reports a video size, keeps it at the
// view's rectangle or parks it out of sight, and detaches it in the background. Its writes name
// another platform's embedded output ("mediacodec", "mediacodec_embed", "android-surface-size");
// on this platform the switch is never on and no instance exists. UI thread only; the session
// owns it and awaits dispose.
class VideoPlane {
public:
    static constexpr const char* kLogTag = "VideoPlane";
    static constexpr std::chrono::milliseconds kReadTimeout{1500};

    explicit VideoPlane(VideoPlaneSetup setup);
    ~VideoPlane();
    VideoPlane(const VideoPlane&) = delete;
    VideoPlane& operator=(const VideoPlane&) = delete;

    // Prepares mpv for the plane and starts the video-params and lifecycle watches. Write
    // failures are logged; a missing channel fails.
    QCoro::Task<> bootstrap();
    // Attaches the surface at this video size; fails with the channel's error or with
    // "video plane: no surface granted".
    QCoro::Task<> attach(int width, int height, std::optional<QString> suppressOsdFor = std::nullopt,
                         bool reselect = false);
    // Remembers the rectangle and sends it; failures reach the caller.
    QCoro::Task<> setRect(int left, int top, int width, int height);
    // Moves the surface out of sight; the remembered rectangle stays. `touchMpv` is false after
    // the core stopped answering; parking only moves the surface here, so it changes nothing.
    QCoro::Task<> park(bool touchMpv = true);
    QCoro::Task<> detach();
    // Detaches and attaches again at the same size, while attached.
    QCoro::Task<> reattach();
    QCoro::Task<> dispose();

    // The session opened a file (after any background judging): watches for a video chain that
    // never comes up while the surface still shows the previous file, and re-attaches.
    void fileOpened();
    // The session leaves the current file.
    void fileLeaving();
    // Started by every attach and by a same-size video-params report: checks that mpv decodes
    // in hardware into the surface, switches its output to "gpu" when no picture comes and a
    // decoder opens the video, and hands the verdict to the session. Never fails.
    void verifyHardwareDecodeOrFallback();

    bool attached() const { return state_->wid.has_value(); }
    std::optional<qint64> wid() const { return state_->wid; }
    qint64 gen() const { return state_->gen; }
    VideoPlaneSize size() const { return state_->size; }
    bool detached() const { return state_->detached; }
    const QString& currentVo() const { return state_->currentVo; }
    int attachGeneration() const { return state_->attachGeneration; }
    int paramsCount() const { return state_->paramsCount; }
    std::optional<VideoPlaneSize> pendingAttachSize() const { return state_->pendingAttachSize; }
    std::optional<VideoPlaneAttachOrder> lastAttachOrder() const { return state_->lastAttachOrder; }
    const std::optional<QString>& suppressOsdFor() const { return state_->suppressOsdFor; }
    const std::optional<VideoPlaneRect>& lastRect() const { return state_->lastRect; }
    bool usingGpuFallback() const { return state_->usingGpuFallback; }
    bool isDisposed() const { return state_->disposed; }
    bool parkedForRecovery() const { return state_->parkedForRecovery; }
    int verifyGeneration() const { return state_->verifyGeneration; }
    int verdictGeneration() const { return state_->verdictGeneration; }

private:
    // Shared with the work in flight, so that a step finishing after the owner went touches
    // only the state it began on.
    struct State {
        VideoPlaneSetup setup;
        DeviceChannel device;
        std::optional<qint64> wid;
        qint64 gen = 0;
        VideoPlaneSize size;
        std::optional<QString> suppressOsdFor;
        bool detached = false;
        QString currentVo = QStringLiteral("null");
        std::optional<VideoPlaneSize> pendingAttachSize;
        int pendingAttachCount = 0;
        int attachGeneration = 0;
        int openGeneration = 0;
        int fileGeneration = 0;
        int paramsCount = 0;
        int verifyGeneration = 0;
        int verdictGeneration = 0;
        bool parkedForRecovery = false;
        bool disposed = false;
        std::optional<VideoPlaneAttachOrder> lastAttachOrder;
        std::optional<QString> mpvVersion;
        std::optional<VideoPlaneRect> lastRect;
        // The vo=gpu recovery's state, cleared at every attach and detach.
        std::optional<QString> gpuFallbackPath;
        bool coreWedged = false;
        bool usingGpuFallback = false;
        bool switchingToGpu = false;
        QSet<QString> gpuFailedPaths;
        std::optional<bool> gpuVoAvailable;
        // Started on first off-thread use; none after a failed start.
        std::optional<SharedFuture<MpvPropertyReader*>> reader;
        std::unique_ptr<MpvPropertyReader> readerOwner;
        bool readerFailed = false;
        AsyncMutex voLock;
        AsyncMutex offThread;
        AsyncMutex lifecycleQueue;
        std::unique_ptr<Subscription> paramsSubscription;
        std::unique_ptr<Subscription> lifecycleSubscription;
    };
    using Shared = std::shared_ptr<State>;

    static void onVideoParams(const Shared& s, const velune::VideoParams& params);
    static void onLifecycle(const Shared& s, AppLifecycleState state);
    static QCoro::Task<> attachShared(Shared s, int width, int height,
                                      std::optional<QString> suppressOsdFor, bool reselect);
    static QCoro::Task<> attachLocked(Shared s, int width, int height,
                                      std::optional<QString> suppressOsdFor, bool reselect);
    static QCoro::Task<> detachShared(Shared s);
    static QCoro::Task<> parkShared(Shared s);
    static QCoro::Task<> resumeStep(Shared s);
    static QCoro::Task<> pauseStep(Shared s);
    static QCoro::Task<VideoPlaneAttachOrder> decideAttachOrder(Shared s);
    static QCoro::Task<> mpvSetAll(Shared s, MpvPropertyWrites writes, VideoPlaneAttachOrder order);
    static QCoro::Task<std::optional<MpvPropertyTexts>> readOffThread(Shared s, QStringList names);
    static QCoro::Task<MpvPropertyReader*> readerOf(Shared s);
    static void clearGpuRecovery(const Shared& s);
    // What a lost-chain check captured when its file opened.
    struct Captured {
        int openGeneration = 0;
        int fileGeneration = 0;
        int verifyGeneration = 0;
        int attachGeneration = 0;
        int paramsCount = 0;
    };
    static bool lossCheckCurrent(const State& s, const Captured& c);
    static bool paramsTookOver(const State& s, const Captured& c);
    static QCoro::Task<> recoverLostVideoChain(Shared s, Captured captured, qint64 file);
    static QCoro::Task<> settleUndecodableLoss(Shared s, Captured captured, QString path);
    static QCoro::Task<> unparkAfterFallback(Shared s);

    enum class GpuSwitchOutcome {
        notAttempted,
        confirmed,
        failedRecoverable,
        failedCoreWedged,
        abandonedAttachment,
        abandonedFile,
        stoppedUndecodable
    };
    static QCoro::Task<> verify(Shared s);
    static QCoro::Task<GpuSwitchOutcome> tryGpuFallback(Shared s, QString path, int attachGeneration);
    static QCoro::Task<GpuSwitchOutcome> switchVoToGpu(Shared s, QString path, int attachGeneration);
    static QCoro::Task<> endGpuSwitch(Shared s, GpuSwitchOutcome outcome, QString path);
    static QCoro::Task<> restoreOrdinaryOutput(Shared s, QString reason,
                                               std::optional<QString> suppressOsdFor, bool reselect);
    static QCoro::Task<bool> restoreWithoutTrack(Shared s, QString path, int attachGeneration);
    static QCoro::Task<bool> writeAllOffThread(Shared s, MpvPropertyWrites writes);
    static void startVerification(const Shared& s);

    Shared state_;
};

} // namespace kestro

#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QVariant>
#include <chrono>
#include <memory>
#include <optional>

#include "player/models/video_params.h"
#include "toolkit/async/async_mutex.h"
#include "toolkit/kestro_error.h"
#include "toolkit/subscription.h"
#include "video/video_controller/platform_video_controller.h"
#include "video/video_controller/video_mpv_io.h"
#include "video/video_controller/video_render_stats.h"

namespace kestro::velune {

// The engine has no h264 decoder: this build plays audio only.
class VideoUnsupportedError : public KestroError {
public:
    VideoUnsupportedError();
};

// The native side gave no texture in time: the output counts as failed, so that the player's
// operations go on without a picture instead of waiting for ever.
class VideoOutputTimeoutError : public KestroError {
public:
    explicit VideoOutputTimeoutError(std::chrono::milliseconds limit);
};

// The engine's decoder names, shared by every caller: read once per process off the UI loop,
// one query at a time. Null while no query has succeeded, so that the next one asks again.
QCoro::Task<std::shared_ptr<const QSet<QString>>> queryDecoders(qint64 handle);

// The video output of one native player, drawn by the native video plug-in behind the channel
// "com.dervanholt/velune_video". At most one exists per libmpv handle, from create until the
// player's disposal. It resizes the output when the video's display size changes, unless a
// size was imposed with setSize. Lives and is used on the UI thread.
class NativeVideoController : public PlatformVideoController,
                              public std::enable_shared_from_this<NativeVideoController> {
    Q_OBJECT
public:
    static constexpr const char* kChannelName = "com.dervanholt/velune_video";
    // The hardware-decoding mode when the configuration names none: "auto" prints a decoder
    // error with this platform's libmpv, "auto-safe" tries only the safe methods.
    static constexpr const char* kDefaultHwdec = "auto-safe";
    // From sending "VideoOutputManager.Create" to the first texture id.
    static constexpr std::chrono::milliseconds kCreationTimeLimit{8000};
    static constexpr std::chrono::milliseconds kRenderStatsTimeLimit{1000};

    // The player's output: the existing one for its handle, or a new one once the native side
    // reported its first texture. Fails with VideoUnsupportedError, with the channel's error
    // when "Create" fails, or with VideoOutputTimeoutError after `timeLimit`.
    static QCoro::Task<std::shared_ptr<NativeVideoController>>
    create(Player& player, VideoControllerConfiguration configuration,
           std::chrono::milliseconds timeLimit = kCreationTimeLimit);
    // The output registered for a handle address; null when there is none.
    static std::shared_ptr<NativeVideoController> forHandle(qint64 handle);

    ~NativeVideoController() override;

    QCoro::Task<> setSize(std::optional<int> width, std::optional<int> height) override;
    // The native side's render timings; none on time-out (one second), without a native side
    // or for a malformed reply. Never fails.
    QCoro::Task<std::optional<VideoRenderStats>> renderStats();
    // Writes the entries in order through the configuration's writer.
    QCoro::Task<> setProperties(VideoMpvEntries entries);
    // Writes "sub-use-margins" = "no".
    QCoro::Task<> setProperty();

    // The last error message the native side reported for this output.
    std::optional<QString> outputError() const { return outputError_; }

signals:
    void outputErrorChanged();

private:
    NativeVideoController(Player& player, VideoControllerConfiguration configuration);

    static QCoro::Task<> disposeController(std::shared_ptr<NativeVideoController> controller);
    static QCoro::Task<> handleVideoParams(std::shared_ptr<NativeVideoController> controller,
                                           VideoParams params);
    static void handlePluginCall(const QString& method, const QVariant& arguments);
    static void ensureChannel();

    QCoro::Task<> disposeOutput();
    QCoro::Task<> sendSetSize(qint64 handle, std::optional<int> width, std::optional<int> height);
    VideoMpvIo& io();
    void onResize(std::optional<qint64> id, QRectF rect);
    void onError(const QString& message);

    std::optional<int> fixedWidth_;
    std::optional<int> fixedHeight_;
    std::optional<int> lastVideoWidth_;
    std::optional<int> lastVideoHeight_;
    AsyncMutex lock_;
    std::optional<QString> outputError_;
    std::shared_ptr<VideoMpvIo> io_;
    std::unique_ptr<Subscription> videoParamsSubscription_;
};

} // namespace kestro::velune

#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "player/models/media/media_native.h"
#include "player/models/player_log.h"
#include "player/models/player_state.h"
#include "player/models/player_stream.h"
#include "player/models/track.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/kestro_error.h"

namespace kestro::velune {

// How a player's libmpv handle is set up; fixed for the player's life.
struct PlayerConfiguration {
    // Written as "vo"; the video controller replaces it.
    QString videoOutput = QStringLiteral("null");
    QString title = QStringLiteral("package:velune");
    // Written to "sub-ass", "sub-visibility" and "secondary-sub-visibility".
    bool renderSubtitles = true;
    MPVLogLevel logLevel = MPVLogLevel::error;
    // Bytes, written as "demuxer-max-bytes" and "demuxer-max-back-bytes".
    qint64 bufferSize = 32 * 1024 * 1024;
    QStringList protocolWhitelist = {
        QStringLiteral("udp"),  QStringLiteral("rtp"),   QStringLiteral("tcp"),
        QStringLiteral("tls"),  QStringLiteral("data"),  QStringLiteral("file"),
        QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("crypto"),
    };

    bool operator==(const PlayerConfiguration&) const = default;
};

// A platform player lacks the operation ("[PlatformPlayer.open] is not implemented").
class UnimplementedError : public KestroError {
public:
    using KestroError::KestroError;
};

// What every player implementation shares: the configuration, the current state, one channel
// per state field with the streams listeners subscribe to, the readiness signals and the
// callbacks run at disposal. An implementation overrides the operations, replaces the state
// and adds to the channels. Used on the UI thread only.
class PlatformPlayer {
public:
    using ReleaseCallback = std::function<QCoro::Task<>()>;

    explicit PlatformPlayer(PlayerConfiguration configuration);
    virtual ~PlatformPlayer();
    PlatformPlayer(const PlatformPlayer&) = delete;
    PlatformPlayer& operator=(const PlatformPlayer&) = delete;

    const PlayerConfiguration& configuration() const { return configuration_; }
    // The last snapshot, still readable after disposal.
    const PlayerState& state() const { return state_; }
    PlayerStream& stream() { return stream_; }

    // Unless overridden each fails with UnimplementedError naming the operation.
    virtual QCoro::Task<> open(Media media, bool play = true);
    virtual QCoro::Task<> play();
    virtual QCoro::Task<> pause();
    virtual QCoro::Task<> seek(std::chrono::microseconds position);
    virtual QCoro::Task<> setRate(double rate);
    virtual QCoro::Task<> setAudioTrack(AudioTrack track);
    virtual QCoro::Task<> setVideoTrack(VideoTrack track);
    virtual QCoro::Task<> setSubtitleTrack(SubtitleTrack track);
    virtual QCoro::Task<> stop();
    // The libmpv handle's address.
    virtual QCoro::Task<qint64> handle();
    // Closes every channel (listeners get done), then runs the release callbacks in order,
    // each awaited; a failing one is printed and the next runs.
    virtual QCoro::Task<> dispose();

    // Completes when libmpv first reports itself idle.
    SharedFuture<void> initialized() const { return initialized_.future(); }

    // The video controller's hold on the player: set when it is made for this player, ready
    // once its set-up has ended (in every outcome); operations wait for it while attached.
    bool videoControllerAttached() const { return videoControllerAttached_; }
    void attachVideoController() { videoControllerAttached_ = true; }
    SharedFuture<void> videoControllerReady() const { return videoControllerReady_.future(); }
    void completeVideoControllerReady() { videoControllerReady_.complete(); }

    void addReleaseCallback(ReleaseCallback callback) {
        releaseCallbacks_.push_back(std::move(callback));
    }

protected:
    void setState(PlayerState state) { state_ = std::move(state); }
    PlayerStreamControllers& controllers() { return controllers_; }
    void completeInitialized() { initialized_.complete(); }

private:
    PlayerConfiguration configuration_;
    PlayerState state_;
    PlayerStreamControllers controllers_;
    PlayerStream stream_{controllers_};
    SharedFuture<void>::Promise initialized_;
    bool videoControllerAttached_ = false;
    SharedFuture<void>::Promise videoControllerReady_;
    std::vector<ReleaseCallback> releaseCallbacks_;
};

} // namespace kestro::velune

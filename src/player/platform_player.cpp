/*
 * Gives a player its fallback behaviour: the playback operations fail with UnimplementedError,
 * while dispose does real clean-up that holds for any implementation. Most operations hand back
 * the task of one shared helper, so their error surfaces where the caller awaits the task, not
 * where it makes the call. handle has its own throw because its task carries a value.
 */
#include "player/platform_player.h"

#include "core/logging/debug_console.h"

namespace kestro::velune {

namespace {
QCoro::Task<> unimplemented(const char* operation) {
    throw UnimplementedError(
        QStringLiteral("[PlatformPlayer.%1] is not implemented").arg(QLatin1String(operation)));
    // Never reached, but it makes this function a coroutine; without it the throw would leave the
    // call itself instead of being held in the task.
    co_return;
}
} // namespace

PlatformPlayer::PlatformPlayer(PlayerConfiguration configuration)
    : configuration_(std::move(configuration)) {}

PlatformPlayer::~PlatformPlayer() = default;

QCoro::Task<> PlatformPlayer::open(Media, bool) {
    return unimplemented("open");
}
QCoro::Task<> PlatformPlayer::play() {
    return unimplemented("play");
}
QCoro::Task<> PlatformPlayer::pause() {
    return unimplemented("pause");
}
QCoro::Task<> PlatformPlayer::seek(std::chrono::microseconds) {
    return unimplemented("seek");
}
QCoro::Task<> PlatformPlayer::setRate(double) {
    return unimplemented("rate");
}
QCoro::Task<> PlatformPlayer::setAudioTrack(AudioTrack) {
    return unimplemented("setAudioTrack");
}
QCoro::Task<> PlatformPlayer::setVideoTrack(VideoTrack) {
    return unimplemented("setVideoTrack");
}
QCoro::Task<> PlatformPlayer::setSubtitleTrack(SubtitleTrack) {
    return unimplemented("setSubtitleTrack");
}
QCoro::Task<> PlatformPlayer::stop() {
    return unimplemented("stop");
}
QCoro::Task<qint64> PlatformPlayer::handle() {
    throw UnimplementedError(QStringLiteral("[PlatformPlayer.handle] is not implemented"));
    co_return 0;
}

QCoro::Task<> PlatformPlayer::dispose() {
    controllers_.closeAll();
    // A copy: the callbacks (and what they capture) live in this frame while they run.
    const std::vector<ReleaseCallback> callbacks = releaseCallbacks_;
    // A callback registered while this loop runs goes into the member list, not the copy, so it
    // neither disturbs the iteration nor runs in this pass.
    for (const ReleaseCallback& callback : callbacks) {
        // The try covers the call as well as the await, since a callback can also throw before it
        // has returned a task.
        try {
            QCoro::Task<> released = callback();
            co_await std::move(released);
        } catch (const std::exception& e) {
            debugConsole(QStringLiteral("[PlatformPlayer] release callback failed: %1")
                             .arg(QString::fromUtf8(e.what())));
        } catch (...) {
            debugConsole(QStringLiteral("[PlatformPlayer] release callback failed"));
        }
    }
}

} // namespace kestro::velune

#pragma once

#include <memory>

#include "player/platform_player.h"

namespace kestro::velune {

// The player the rest of Kestro holds: every operation goes to its platform player.
class Player {
public:
    // Over the libmpv player of this build, which starts creating its core at once.
    explicit Player(PlayerConfiguration configuration);
    explicit Player(std::unique_ptr<PlatformPlayer> platform) : platform_(std::move(platform)) {}

    PlatformPlayer& platform() { return *platform_; }

    QCoro::Task<> open(Media media, bool play = true) {
        return platform_->open(std::move(media), play);
    }
    QCoro::Task<> play() { return platform_->play(); }
    QCoro::Task<> pause() { return platform_->pause(); }
    QCoro::Task<> seek(std::chrono::microseconds position) { return platform_->seek(position); }
    QCoro::Task<> setRate(double rate) { return platform_->setRate(rate); }
    QCoro::Task<> setAudioTrack(AudioTrack track) {
        return platform_->setAudioTrack(std::move(track));
    }
    QCoro::Task<> setVideoTrack(VideoTrack track) {
        return platform_->setVideoTrack(std::move(track));
    }
    QCoro::Task<> setSubtitleTrack(SubtitleTrack track) {
        return platform_->setSubtitleTrack(std::move(track));
    }
    QCoro::Task<> stop() { return platform_->stop(); }
    QCoro::Task<> dispose() { return platform_->dispose(); }

    const PlayerState& state() const { return platform_->state(); }
    PlayerStream& stream() { return platform_->stream(); }
    QCoro::Task<qint64> handle() { return platform_->handle(); }

private:
    std::unique_ptr<PlatformPlayer> platform_;
};

} // namespace kestro::velune

/*
 * Routes property batches to the player's channel or to the ordinary player writer. setAll answers
 * an empty batch itself, without opening a channel, and turns whatever write throws into a logged
 * failure; write keeps the channel's future for later batches.
 */
#include "domain/engine/mpv_channel_video_io.h"

#include "core/logging/file_log_service.h"
#include "player/player.h"
#include "toolkit/kestro_error.h"

namespace kestro {

MpvChannelVideoIo::MpvChannelVideoIo(velune::Player& player)
    : MpvChannelVideoIo(player, [&player] { return MpvChannel::of(player); }) {}

MpvChannelVideoIo::MpvChannelVideoIo(velune::Player& player, ChannelLookup lookup)
    : lookup_(std::move(lookup)), fallback_(velune::VideoMpvIo::nativePlayer(player)) {}

QCoro::Task<velune::VideoMpvWrites> MpvChannelVideoIo::setAll(velune::VideoMpvEntries entries) {
    if (entries.empty())
        co_return velune::VideoMpvWrites{0, true};
    QString failure;
    try {
        co_return co_await write(std::move(entries));
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    fileLog().warning(MpvChannel::kLogTag, QStringLiteral("video controller writes: ") + failure);
    co_return velune::VideoMpvWrites{0, false};
}

QCoro::Task<velune::VideoMpvWrites> MpvChannelVideoIo::write(velune::VideoMpvEntries entries) {
    // channel_ is set only when lookup_ returns, so a lookup that throws is asked again at the
    // next batch.
    if (!channel_)
        channel_ = lookup_();
    const SharedFuture<MpvChannel*> lookup = *channel_;
    MpvChannel* channel = co_await lookup;
    // A null channel, given when the player went during the opening, takes the fallback too.
    if (channel && channel->isAsync()) {
        const MpvSetAllReport report = co_await channel->setAllReport(std::move(entries));
        co_return velune::VideoMpvWrites{report.queued, report.code == 0};
    }
    // The local pointer keeps the writer alive until its setAll ends.
    const std::shared_ptr<velune::VideoMpvIo> fallback = fallback_;
    co_return co_await fallback->setAll(std::move(entries));
}

} // namespace kestro

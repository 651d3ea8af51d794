#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "domain/engine/mpv_channel.h"
#include "video/video_controller/video_mpv_io.h"

namespace kestro {

// The video controller's property writer that the session hands over: batches go through the
// player's engine channel when it is the asynchronous one, else through the binding's own
// player writer. Never fails: a failure is logged and answers (0, false).
class MpvChannelVideoIo final : public velune::VideoMpvIo {
public:
    using ChannelLookup = std::function<SharedFuture<MpvChannel*>()>;

    // Over MpvChannel::of(player).
    explicit MpvChannelVideoIo(velune::Player& player);
    // Over a channel found by `lookup`, asked once, at the first batch.
    MpvChannelVideoIo(velune::Player& player, ChannelLookup lookup);

    QCoro::Task<velune::VideoMpvWrites> setAll(velune::VideoMpvEntries entries) override;

private:
    QCoro::Task<velune::VideoMpvWrites> write(velune::VideoMpvEntries entries);

    ChannelLookup lookup_;
    std::optional<SharedFuture<MpvChannel*>> channel_;
    std::shared_ptr<velune::VideoMpvIo> fallback_;
};

} // namespace kestro

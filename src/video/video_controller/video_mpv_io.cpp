/*
 * Turns a batch of libmpv properties into "set" commands on the native player, starts them
 * together and waits for the batch under one time limit. Failures of the writes end in the debug
 * console, so callers get a count of writes issued, not of writes that worked.
 */
#include "video/video_controller/video_mpv_io.h"

#include "core/logging/debug_console.h"
#include "player/native/native_player.h"
#include "player/player.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/kestro_error.h"

namespace kestro::velune {

namespace {

// Waits in order for writes that are already running. The first failure ends the wait: if the
// second of three fails, the third is no longer looked at.
QCoro::Task<> awaitAll(std::vector<SharedFuture<void>> writes) {
    for (const SharedFuture<void>& write : writes)
        co_await write;
}

QString describeEntries(const VideoMpvEntries& entries) {
    QStringList parts;
    for (const auto& [name, value] : entries)
        parts << name + QLatin1Char('=') + value;
    return parts.join(QLatin1Char(' '));
}

} // namespace

std::shared_ptr<VideoMpvIo> VideoMpvIo::nativePlayer(Player& player) {
    return NativePlayerMpvIo::of(player);
}

std::shared_ptr<NativePlayerMpvIo> NativePlayerMpvIo::of(Player& player) {
    auto* native = dynamic_cast<NativePlayer*>(&player.platform());
    if (!native)
        return std::make_shared<NativePlayerMpvIo>(std::nullopt);
    // The command keeps a bare pointer to the native player, so the writer must not be used after
    // that player is gone.
    return std::make_shared<NativePlayerMpvIo>(
        [native](QStringList arguments) { return native->command(std::move(arguments), false); });
}

NativePlayerMpvIo::NativePlayerMpvIo(std::optional<CommandProvider> commands,
                                     std::chrono::milliseconds timeLimit)
    : commands_(std::move(commands)), timeLimit_(timeLimit) {}

QCoro::Task<VideoMpvWrites> NativePlayerMpvIo::setAll(VideoMpvEntries entries) {
    if (!commands_)
        co_return VideoMpvWrites{0, false};
    // Fixed before the writes start: three entries give {3, false} even when one fails or the time
    // runs out.
    const VideoMpvWrites result{int(entries.size()), false};
    if (entries.empty())
        co_return result;
    std::vector<SharedFuture<void>> writes;
    writes.reserve(entries.size());
    for (const auto& [name, value] : entries)
        writes.push_back(
            SharedFuture<void>::fromTask((*commands_)({QStringLiteral("set"), name, value})));
    try {
        QCoro::Task<> all = awaitAll(std::move(writes));
        co_await withTimeout(std::move(all), timeLimit_);
    } catch (...) {
        debugConsole(QStringLiteral("velune_video: ") + describeEntries(entries) +
                     QStringLiteral(": ") + describeException(std::current_exception()));
    }
    co_return result;
}

} // namespace kestro::velune

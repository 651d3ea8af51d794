/*
 * Hands out one shared MpvChannel per native player and supplies the backend that works through
 * the player's own calls. MpvChannel::of finds the native player, and ofNative returns its
 * registered future or starts openFor; dropChannelOf removes the entry when the player object
 * goes. Backend requests are spawned as free coroutines that hold the channel by QPointer, since
 * it may be deleted before they end. The registry has no lock, so its calls must stay on one
 * thread.
 */
#include "domain/engine/mpv_channel_native.h"

#include <stdexcept>
#include <unordered_map>

#include "core/logging/file_log_service.h"
#include "domain/engine/player_object_watch.h"
#include "player/native/native_player.h"
#include "player/player.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

// Takes the task by value so that this coroutine owns it while suspended. An exception of whatever
// kind becomes the one failure code, so an accepted request still gets its reply as long as the
// channel lives.
QCoro::Task<> replyWhenDone(QCoro::Task<> call, QPointer<MpvChannel> channel, quint64 replyId) {
    int code = kMpvReplyAccepted;
    try {
        co_await std::move(call);
    } catch (...) {
        code = kMpvReplyFallbackFailed;
    }
    if (channel)
        channel->deliverReply(replyId, code);
}

QCoro::Task<> observeOnPlayer(velune::NativePlayer& player, QPointer<MpvChannel> channel,
                              quint64 observeId, QString name) {
    QString failure;
    try {
        // The listener drops the new text and passes on just the id. It may fire after the channel
        // has gone, hence the QPointer test.
        velune::NativePlayer::PropertyListener listener = [channel, observeId](QString) {
            if (channel)
                channel->deliverPropertyChange(observeId);
            return []() -> QCoro::Task<> { co_return; }();
        };
        co_await player.observeProperty(name, std::move(listener));
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // The request was already answered as accepted, so a failure here goes to the log and not to
    // the caller.
    if (!failure.isNull()) {
        fileLog().warning(MpvChannel::kLogTag, QStringLiteral("observe ") + name +
                                                   QStringLiteral(" (fallback) failed: ") +
                                                   failure);
    }
}

// The channel of every live native player. An entry goes with its player object.
std::unordered_map<const velune::NativePlayer*, SharedFuture<MpvChannel*>>& channels() {
    static std::unordered_map<const velune::NativePlayer*, SharedFuture<MpvChannel*>> registry;
    return registry;
}

void dropChannelOf(const velune::NativePlayer* player) {
    const auto found = channels().find(player);
    if (found == channels().end())
        return;
    // Copied before the erase, which destroys the map's own future. An opening still in progress
    // is left to openFor, which deletes its channel once it sees the player gone.
    const SharedFuture<MpvChannel*> channel = found->second;
    channels().erase(found);
    if (channel.isFinished()) {
        if (MpvChannel* opened = channel.qfuture().result())
            opened->deleteLater();
    }
}

QCoro::Task<MpvChannel*> openFor(velune::NativePlayer& player,
                                 std::shared_ptr<const bool> playerAlive) {
    auto* channel = new MpvChannel();
    velune::NativePlayer* const target = &player;
    MpvChannel::HandleSource handle = [target] { return target->handle(); };
    MpvChannel::FallbackFactory fallback = [target](MpvChannel& opened) {
        return std::make_unique<MpvSyncFallbackBackend>(*target, opened);
    };
    co_await channel->open(std::move(handle), std::move(fallback));
    if (!*playerAlive) {
        // The player went while its channel opened.
        channel->deleteLater();
        co_return nullptr;
    }
    co_return channel;
}

} // namespace

int MpvSyncFallbackBackend::setAsync(quint64 replyId, const QString& name, const QString& value) {
    // The player is called within this statement, so consecutive writes reach it in the order they
    // were made; only the reply comes later.
    spawn(replyWhenDone(player_.setProperty(name, value), channel_, replyId),
          QString::fromLatin1(MpvChannel::kLogTag));
    return kMpvReplyAccepted;
}

int MpvSyncFallbackBackend::commandAsync(quint64 replyId, const QStringList& args) {
    spawn(replyWhenDone(player_.command(args), channel_, replyId),
          QString::fromLatin1(MpvChannel::kLogTag));
    return kMpvReplyAccepted;
}

int MpvSyncFallbackBackend::observe(quint64 observeId, const QString& name) {
    spawn(observeOnPlayer(player_, channel_, observeId, name),
          QString::fromLatin1(MpvChannel::kLogTag));
    return kMpvReplyAccepted;
}

QCoro::Task<std::optional<MpvPropertyTexts>>
MpvSyncFallbackBackend::read(QStringList names, std::chrono::milliseconds /*timeout*/) {
    MpvPropertyTexts values;
    for (const QString& name : names) {
        QString value;
        try {
            value = co_await player_.getProperty(name);
        } catch (...) {
            value.clear();
        }
        values[name] = value;
    }
    co_return values;
}

SharedFuture<MpvChannel*> MpvChannel::ofNative(velune::NativePlayer& player) {
    if (const auto found = channels().find(&player); found != channels().end())
        return found->second;
    const velune::NativePlayer* const key = &player;
    // The flag must exist before openFor starts, as openFor tests it after its wait. The callback
    // keeps the address as a map key and never dereferences it.
    std::shared_ptr<const bool> alive = whenPlayerObjectGone(player, [key] { dropChannelOf(key); });
    SharedFuture<MpvChannel*> channel = SharedFuture<MpvChannel*>::fromTask(openFor(player, alive));
    channels().emplace(&player, channel);
    return channel;
}

SharedFuture<MpvChannel*> MpvChannel::of(velune::Player& player) {
    // A player of another kind throws from the call itself, not through the returned future.
    auto* native = dynamic_cast<velune::NativePlayer*>(&player.platform());
    if (!native)
        throw std::invalid_argument("MpvChannel.of: the player's engine player is not native");
    return ofNative(*native);
}

} // namespace kestro

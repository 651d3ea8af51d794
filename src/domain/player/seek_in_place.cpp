/*
 * Sends an exact relative seek of zero seconds through the engine channel and passes back its
 * reply code.
 */
#include "domain/player/seek_in_place.h"

#include "domain/engine/mpv_channel.h"

namespace kestro {

QCoro::Task<int> queueSeekInPlace(MpvChannel& channel) {
    QCoro::Task<int> seeking =
        channel.command({QStringLiteral("seek"), QStringLiteral("0"), QStringLiteral("relative+exact")});
    co_return co_await std::move(seeking);
}

} // namespace kestro

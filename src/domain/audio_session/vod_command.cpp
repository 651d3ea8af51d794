/*
 * Translates a media command into an action for the video player, using only the command's kind
 * and the page's current facts. It keeps no state, and the caller carries out the returned action.
 */
#include "domain/audio_session/vod_command.h"

namespace kestro {
namespace {

constexpr std::chrono::microseconds kSeekStep = std::chrono::seconds(10);

} // namespace

QString toName(const VodAction& action) {
    // The names follow the order of the alternatives in VodAction, because index() picks them:
    // VodSeekBy is alternative 3. A new alternative needs its name at the same place.
    static const char* const names[] = {"VodIgnore", "VodPlay",        "VodPause",
                                        "VodSeekBy", "VodNextEpisode", "VodPreviousEpisode"};
    return QString::fromLatin1(names[action.index()]);
}

VodAction resolveVodCommand(const MediaCommand& command, const VodCommandContext& context) {
    if (!context.acceptsTransport)
        return VodIgnore{};
    switch (command.kind) {
    case MediaCommandKind::play:
        // Both branches are wrapped in VodAction because a conditional expression needs one common
        // type.
        return context.isPlaying ? VodAction{VodIgnore{}} : VodAction{VodPlay{}};
    case MediaCommandKind::pause:
    case MediaCommandKind::stop:
        return VodPause{};
    case MediaCommandKind::togglePlayPause:
        return context.isPlaying ? VodAction{VodPause{}} : VodAction{VodPlay{}};
    case MediaCommandKind::next:
        return context.hasNext ? VodAction{VodNextEpisode{}} : VodAction{VodSeekBy{kSeekStep}};
    case MediaCommandKind::previous:
        return context.hasPrevious ? VodAction{VodPreviousEpisode{}}
                                   : VodAction{VodSeekBy{-kSeekStep}};
    case MediaCommandKind::seekTo:
        return VodIgnore{};
    case MediaCommandKind::fastForward:
        return VodSeekBy{kSeekStep};
    case MediaCommandKind::rewind:
        return VodSeekBy{-kSeekStep};
    case MediaCommandKind::channelUp:
        // Unlike next and previous, the channel commands do nothing at the queue's ends instead of
        // seeking.
        return context.hasNext ? VodAction{VodNextEpisode{}} : VodAction{VodIgnore{}};
    case MediaCommandKind::channelDown:
        return context.hasPrevious ? VodAction{VodPreviousEpisode{}} : VodAction{VodIgnore{}};
    }
    return VodIgnore{};
}

} // namespace kestro

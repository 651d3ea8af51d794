#pragma once

#include <QString>
#include <optional>

#include "domain/audio_session/media_command.h"

namespace kestro {

// What a media command means for the live player.
enum class LiveAction {
    ignore,
    // Retry the failed channel now.
    retry,
    // Resume the channel the user paused.
    resume,
    pause,
    nextChannel,
    previousChannel,
};

// "LiveIgnore", "LiveRetry", "LiveResume", "LivePause", "LiveNextChannel", "LivePreviousChannel".
QString toName(LiveAction action);

// The facts of the live page when the command arrives.
struct LiveCommandContext {
    // The user paused the channel.
    bool isPaused = false;
    // The screen belongs to the blocking recovery card.
    bool isRecovering = false;
    // An overlay or sheet of the page is open.
    bool overlayOpen = false;
};

enum class UserPlaybackIntent { play, pause };

LiveAction resolveLiveCommand(const MediaCommand& command, const LiveCommandContext& context);

// What the command says of the user's wish to play, for the live player to remember; none for
// channel changes and the other ignores.
std::optional<UserPlaybackIntent> liveUserIntentOf(const MediaCommand& command, LiveAction action,
                                                   const LiveCommandContext& context);

} // namespace kestro

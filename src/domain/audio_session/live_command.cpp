/*
 * Translates platform-neutral media commands into what the live player should do, given the state
 * of the page. resolveLiveCommand picks the action, and liveUserIntentOf then takes that action
 * with the same command and context to tell whether the user wants playback. Both are pure
 * functions, so the caller carries out the action and stores the intent.
 */
#include "domain/audio_session/live_command.h"

namespace kestro {

QString toName(LiveAction action) {
    switch (action) {
    case LiveAction::ignore:
        return QStringLiteral("LiveIgnore");
    case LiveAction::retry:
        return QStringLiteral("LiveRetry");
    case LiveAction::resume:
        return QStringLiteral("LiveResume");
    case LiveAction::pause:
        return QStringLiteral("LivePause");
    case LiveAction::nextChannel:
        return QStringLiteral("LiveNextChannel");
    case LiveAction::previousChannel:
        return QStringLiteral("LivePreviousChannel");
    }
    return {};
}

LiveAction resolveLiveCommand(const MediaCommand& command, const LiveCommandContext& context) {
    if (context.overlayOpen)
        return LiveAction::ignore;
    bool wantsPlay = false;
    switch (command.kind) {
    // Channel changes return before the paused and recovering checks, so they work in either
    // state.
    case MediaCommandKind::next:
    case MediaCommandKind::channelUp:
        return LiveAction::nextChannel;
    case MediaCommandKind::previous:
    case MediaCommandKind::channelDown:
        return LiveAction::previousChannel;
    case MediaCommandKind::fastForward:
    case MediaCommandKind::rewind:
    case MediaCommandKind::seekTo:
        return LiveAction::ignore;
    case MediaCommandKind::play:
        wantsPlay = true;
        break;
    case MediaCommandKind::pause:
    case MediaCommandKind::stop:
        wantsPlay = false;
        break;
    case MediaCommandKind::togglePlayPause:
        // During recovery the screen shows a failure: the toggle means "try again".
        wantsPlay = context.isPaused || context.isRecovering;
        break;
    }
    // Recovery is tested before pause: with both flags set, a toggle gives retry, not resume.
    if (context.isRecovering)
        return wantsPlay ? LiveAction::retry : LiveAction::ignore;
    if (context.isPaused)
        return wantsPlay ? LiveAction::resume : LiveAction::ignore;
    // Here the channel is neither paused nor recovering, so play has nothing to do, and a toggle,
    // whose wantsPlay is false, pauses.
    return wantsPlay ? LiveAction::ignore : LiveAction::pause;
}

std::optional<UserPlaybackIntent> liveUserIntentOf(const MediaCommand& command, LiveAction action,
                                                   const LiveCommandContext& context) {
    switch (action) {
    case LiveAction::retry:
    case LiveAction::resume:
        return UserPlaybackIntent::play;
    case LiveAction::pause:
        return UserPlaybackIntent::pause;
    case LiveAction::ignore:
        // A pause or stop that changes nothing on a paused channel still confirms the wish to stay
        // paused.
        if (context.isPaused &&
            (command.kind == MediaCommandKind::pause || command.kind == MediaCommandKind::stop))
            return UserPlaybackIntent::pause;
        return std::nullopt;
    case LiveAction::nextChannel:
    case LiveAction::previousChannel:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace kestro

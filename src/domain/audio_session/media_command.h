#pragma once

#include <QString>

namespace kestro {

enum class MediaCommandKind {
    play,
    pause,
    togglePlayPause,
    stop,
    next,
    previous,
    // A jump to a chosen position: no key makes it and both players ignore it.
    seekTo,
    fastForward,
    rewind,
    channelUp,
    channelDown,
};

enum class MediaCommandSource {
    // A keyboard or remote key event reaching the window.
    keyEvent,
    // The desktop's media session (MPRIS): media keys grabbed by the desktop, its media applet.
    platformSession,
};

enum class MediaCommandReason { user };

QString toName(MediaCommandKind kind);
QString toName(MediaCommandSource source);
QString toName(MediaCommandReason reason);

// A platform-neutral transport command, whatever delivered it.
struct MediaCommand {
    MediaCommandKind kind = MediaCommandKind::play;
    MediaCommandSource source = MediaCommandSource::keyEvent;
    MediaCommandReason reason = MediaCommandReason::user;

    bool operator==(const MediaCommand&) const = default;
    // "MediaCommand(next, keyEvent, user)".
    QString toString() const;
};

} // namespace kestro

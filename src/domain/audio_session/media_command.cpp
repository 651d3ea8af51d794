/*
 * Gives the command enums their text names and joins them into one line for a whole command. The
 * kind, source and reason each have a toName overload, which toString calls in that order.
 */
#include "domain/audio_session/media_command.h"

namespace kestro {

QString toName(MediaCommandKind kind) {
    switch (kind) {
    case MediaCommandKind::play:
        return QStringLiteral("play");
    case MediaCommandKind::pause:
        return QStringLiteral("pause");
    case MediaCommandKind::togglePlayPause:
        return QStringLiteral("togglePlayPause");
    case MediaCommandKind::stop:
        return QStringLiteral("stop");
    case MediaCommandKind::next:
        return QStringLiteral("next");
    case MediaCommandKind::previous:
        return QStringLiteral("previous");
    case MediaCommandKind::seekTo:
        return QStringLiteral("seekTo");
    case MediaCommandKind::fastForward:
        return QStringLiteral("fastForward");
    case MediaCommandKind::rewind:
        return QStringLiteral("rewind");
    case MediaCommandKind::channelUp:
        return QStringLiteral("channelUp");
    case MediaCommandKind::channelDown:
        return QStringLiteral("channelDown");
    }
    // The switch has no default, so compilers that check enum switches can point out a new kind
    // without a name. Only a value outside the listed kinds gets here, and it yields a null
    // string.
    return {};
}

QString toName(MediaCommandSource source) {
    switch (source) {
    case MediaCommandSource::keyEvent:
        return QStringLiteral("keyEvent");
    case MediaCommandSource::platformSession:
        return QStringLiteral("platformSession");
    }
    return {};
}

QString toName(MediaCommandReason reason) {
    switch (reason) {
    case MediaCommandReason::user:
        return QStringLiteral("user");
    }
    return {};
}

// The text identifies the command by its three enums alone, so a default-built command reads
// "MediaCommand(play, keyEvent, user)".
QString MediaCommand::toString() const {
    return QStringLiteral("MediaCommand(") + toName(kind) + QStringLiteral(", ") + toName(source) +
           QStringLiteral(", ") + toName(reason) + QLatin1Char(')');
}

} // namespace kestro

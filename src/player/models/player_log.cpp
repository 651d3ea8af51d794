/*
 * Gives log levels and log lines their text forms; the prefixed level name is built on the bare
 * one.
 */
#include "player/models/player_log.h"

namespace kestro::velune {

QString mpvLevelName(MPVLogLevel level) {
    switch (level) {
    case MPVLogLevel::error:
        return QStringLiteral("error");
    case MPVLogLevel::warn:
        return QStringLiteral("warn");
    case MPVLogLevel::info:
        return QStringLiteral("info");
    case MPVLogLevel::v:
        return QStringLiteral("v");
    case MPVLogLevel::debug:
        return QStringLiteral("debug");
    case MPVLogLevel::trace:
        break;
    }
    // Returning after the switch, with no default case, gives every path a value.
    return QStringLiteral("trace");
}

QString toString(MPVLogLevel level) {
    return QStringLiteral("MPVLogLevel.") + mpvLevelName(level);
}

QString PlayerLog::toString() const {
    // A single arg call keeps a "%1" inside a message as it is.
    return QStringLiteral("PlayerLog(prefix: %1, level: %2, text: %3)").arg(prefix, level, text);
}

} // namespace kestro::velune

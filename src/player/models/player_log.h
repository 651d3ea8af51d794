#pragma once

#include <QString>

namespace kestro::velune {

// The least severe libmpv messages a player asks for, mildest last.
enum class MPVLogLevel { error, warn, info, v, debug, trace };

// "MPVLogLevel.warn".
QString toString(MPVLogLevel level);
// The level as mpv_request_log_messages takes it: "error", "warn", "info", "v", "debug",
// "trace".
QString mpvLevelName(MPVLogLevel level);

// One line of the player's log: libmpv's own messages and the binding's ("velune").
struct PlayerLog {
    QString prefix;
    QString level;
    QString text;

    bool operator==(const PlayerLog&) const = default;
    // "PlayerLog(prefix: ..., level: ..., text: ...)".
    QString toString() const;
};

} // namespace kestro::velune

#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace kestro {

enum class TransportStatus { idle, buffering, playing, paused, ended };

// "idle", "buffering", "playing", "paused", "ended".
QString toName(TransportStatus status);

// The snapshot of the transport that the player session reports to the audio session.
struct AudioSessionTransport {
    TransportStatus status = TransportStatus::idle;
    std::chrono::microseconds position{0};
    // The playback speed; 1.0 is normal.
    double rate = 1.0;
    // Absent until the length is known, and for live items.
    std::optional<std::chrono::microseconds> duration;

    bool operator==(const AudioSessionTransport&) const = default;
    // "AudioSessionTransport(playing, 0:00:05.000000, x1.0, duration: 0:03:00.000000)".
    QString toString() const;
};

} // namespace kestro

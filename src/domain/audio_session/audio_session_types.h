#pragma once

#include <QByteArray>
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

// What the platform shows of the item: the main line, the second line, a cover, live or not.
struct AudioSessionMetadata {
    QString title;
    std::optional<QString> subtitle;
    // Never set on this desktop.
    std::optional<QByteArray> artwork;
    bool isLive = false;

    bool operator==(const AudioSessionMetadata&) const = default;
    // "AudioSessionMetadata(isLive: false, artwork: 0 B)": titles stay out of the logs.
    QString toString() const;
};

// The transport actions the session offers besides play and pause.
struct AudioSessionActions {
    bool next = false;
    bool previous = false;
    bool seek = false;

    bool operator==(const AudioSessionActions&) const = default;
    // "AudioSessionActions(next: true, previous: false, seek: true)".
    QString toString() const;
};

// A video item's metadata: the subtitle trimmed, and dropped when blank or when it looks like a
// path (a slash or a backslash).
AudioSessionMetadata vodSessionMetadata(const QString& title, const QString& subtitle);

// A live channel's metadata: the programme on air as the second line, else the channel's group.
AudioSessionMetadata liveSessionMetadata(const QString& title, const QString& group,
                                         const QString& programmeTitle);

} // namespace kestro

#pragma once

#include <QString>
#include <chrono>
#include <optional>
#include <variant>

namespace kestro {

// Whether the playhead the page read may be written as progress: a known duration (the page
// passes 1 s when it does not know it), a position above zero unless playback was confirmed
// (the engine seen playing without buffering since the open), and no more than 3 s short of
// the resume target.
bool isPlayheadWritable(std::chrono::microseconds duration, bool playbackConfirmed,
                        std::chrono::microseconds position,
                        std::optional<std::chrono::microseconds> resumeTarget);

// Where a reported position came from.
enum class SessionReportSource { reading, resumeTarget, serverKnown, lastTrusted };

// "reading", "resumeTarget", "serverKnown", "lastTrusted".
QString toString(SessionReportSource source);

// A media-server session report with this position.
struct ReportPosition {
    std::chrono::microseconds position{0};
    SessionReportSource source = SessionReportSource::reading;

    // "ReportPosition(90s, reading)": whole seconds.
    QString toString() const;
    bool operator==(const ReportPosition&) const = default;
};

// A report without a position, so that the server keeps the one it has.
struct KeepServerPosition {
    // "KeepServerPosition()".
    QString toString() const;
    bool operator==(const KeepServerPosition&) const = default;
};

using SessionReportPosition = std::variant<ReportPosition, KeepServerPosition>;

QString toString(const SessionReportPosition& position);

// What the page knows when it reports the session's position.
struct SessionReportFacts {
    // The server's own position is exact when a report carries none (the adapter's answer).
    bool keepIsExact = false;
    // The last playhead that was writable.
    std::optional<std::chrono::microseconds> lastTrusted;
    // The pending resume target, and whether the media server gave it.
    std::optional<std::chrono::microseconds> resumeTarget;
    bool resumeTargetFromServer = false;
    // The playhead now, and the guard's answer for it.
    std::optional<std::chrono::microseconds> reading;
    bool readingWritable = false;
    // The server's saved position for the item, as noted when resuming.
    std::optional<std::chrono::microseconds> serverPosition;
};

// A writable reading; else a server resume target not reached yet; else, without a trusted
// playhead, what the server has (kept as it is when it is exact or unknown); else the last
// trusted playhead.
SessionReportPosition sessionReportPosition(const SessionReportFacts& facts);

} // namespace kestro

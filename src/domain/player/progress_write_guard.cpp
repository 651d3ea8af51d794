/*
 * Decides, without keeping any state, whether a playhead may be saved and which position a session
 * report carries. The guard's answer for the current reading goes into the facts, and
 * sessionReportPosition then takes the first source that qualifies, in a fixed order.
 */
#include "domain/player/progress_write_guard.h"

namespace kestro {

using namespace std::chrono_literals;

bool isPlayheadWritable(std::chrono::microseconds duration, bool playbackConfirmed,
                        std::chrono::microseconds position,
                        std::optional<std::chrono::microseconds> resumeTarget) {
    // With a resume target of 60 s, a position of 57 s passes (57 + 3 >= 60) and 56 s does not. A
    // confirmed playback at position 0 still fails when the target lies more than 3 s in.
    return duration > 0us && (position > 0us || playbackConfirmed) &&
           (!resumeTarget || position + 3s >= *resumeTarget);
}

QString toString(SessionReportSource source) {
    switch (source) {
    case SessionReportSource::reading:
        return QStringLiteral("reading");
    case SessionReportSource::resumeTarget:
        return QStringLiteral("resumeTarget");
    case SessionReportSource::serverKnown:
        return QStringLiteral("serverKnown");
    case SessionReportSource::lastTrusted:
        return QStringLiteral("lastTrusted");
    }
    return {};
}

QString ReportPosition::toString() const {
    // The cast cuts the fraction off, so 90.9 s prints as 90s.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(position);
    return QStringLiteral("ReportPosition(") + QString::number(seconds.count()) +
           QStringLiteral("s, ") + kestro::toString(source) + QStringLiteral(")");
}

QString KeepServerPosition::toString() const { return QStringLiteral("KeepServerPosition()"); }

QString toString(const SessionReportPosition& position) {
    return std::visit([](const auto& p) { return p.toString(); }, position);
}

SessionReportPosition sessionReportPosition(const SessionReportFacts& facts) {
    if (facts.reading && facts.readingWritable)
        return ReportPosition{*facts.reading, SessionReportSource::reading};
    if (facts.resumeTarget && facts.resumeTargetFromServer)
        return ReportPosition{*facts.resumeTarget, SessionReportSource::resumeTarget};
    if (!facts.lastTrusted) {
        // A known server position is sent back only when a report without one would not keep it
        // exactly.
        if (!facts.serverPosition || facts.keepIsExact)
            return KeepServerPosition{};
        return ReportPosition{*facts.serverPosition, SessionReportSource::serverKnown};
    }
    return ReportPosition{*facts.lastTrusted, SessionReportSource::lastTrusted};
}

} // namespace kestro

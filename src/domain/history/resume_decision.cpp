/*
 * Chooses between the local and the server resume position. Each side is first checked on its own
 * with the shared watch rule, and the two are compared by time and position only when both pass.
 */
#include "domain/history/resume_decision.h"

#include "domain/playback/watch_rules.h"

namespace kestro {

using namespace std::chrono;

QString toString(ResumeWinner winner) {
    switch (winner) {
    case ResumeWinner::local:
        return QStringLiteral("ResumeWinner.local");
    case ResumeWinner::server:
        return QStringLiteral("ResumeWinner.server");
    case ResumeWinner::none:
        break;
    }
    return QStringLiteral("ResumeWinner.none");
}

ResumeDecision decideResume(std::optional<microseconds> duration, bool finished,
                            std::optional<microseconds> localPosition,
                            std::optional<Timestamp> localUpdatedAt,
                            std::optional<microseconds> serverPosition,
                            std::optional<Timestamp> serverUpdatedAt) {
    // A finished item drops only its local position; the server's can still win.
    const bool local = !finished && localPosition && isResumable(*localPosition, duration);
    const bool server = serverPosition && isResumable(*serverPosition, duration);
    if (!local && !server)
        return {};
    if (local && !server)
        return {ResumeWinner::local, *localPosition};
    if (!local)
        return {ResumeWinner::server, *serverPosition};
    // Equal times, or a missing server time against a known local one, keep the local side. Local
    // 60 s against a later server 90 s resumes at 90 s; a later server 30 s still resumes at 60 s.
    const bool serverLater = !localUpdatedAt || (serverUpdatedAt && *serverUpdatedAt > *localUpdatedAt);
    if (serverLater && *serverPosition > *localPosition)
        return {ResumeWinner::server, *serverPosition};
    return {ResumeWinner::local, *localPosition};
}

} // namespace kestro

#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "toolkit/timestamp.h"

namespace kestro {

enum class ResumeWinner { none, local, server };
// "ResumeWinner.local".
QString toString(ResumeWinner winner);

// Where an item resumes: which side's position won, and that position (zero for none).
struct ResumeDecision {
    ResumeWinner winner = ResumeWinner::none;
    std::chrono::microseconds position{0};
    bool operator==(const ResumeDecision&) const = default;
};

// A position is usable above 5 s, for the local one only when not finished, and below 90 %
// of a known duration. Both usable: the server wins when it saw the item later (or the local
// side has no time) and its position is further; otherwise the local one.
ResumeDecision decideResume(std::optional<std::chrono::microseconds> duration, bool finished,
                            std::optional<std::chrono::microseconds> localPosition,
                            std::optional<Timestamp> localUpdatedAt,
                            std::optional<std::chrono::microseconds> serverPosition = std::nullopt,
                            std::optional<Timestamp> serverUpdatedAt = std::nullopt);

} // namespace kestro

#pragma once

#include <chrono>
#include <optional>

namespace kestro {

// A position that a media server reported counts as a resume point only between 5 % and 90 %
// of a known, positive duration, both bounds included.
bool sessionReportKeepsPosition(std::chrono::microseconds position,
                                std::optional<std::chrono::microseconds> duration);

} // namespace kestro

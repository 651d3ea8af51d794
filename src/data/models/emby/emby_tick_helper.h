#pragma once

#include <QtGlobal>
#include <chrono>
#include <optional>

namespace kestro {

// Media servers count positions in ticks of 100 ns.
struct EmbyTickHelper {
    // The duration's whole microseconds times 10.
    static qint64 durationToTicks(std::chrono::microseconds duration);
    // Nothing for absent or negative ticks; whole microseconds otherwise.
    static std::optional<std::chrono::microseconds> ticksToDuration(std::optional<qint64> ticks);
};

} // namespace kestro

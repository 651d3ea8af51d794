#include "data/models/emby/emby_tick_helper.h"

namespace kestro {

qint64 EmbyTickHelper::durationToTicks(std::chrono::microseconds duration) {
    return duration.count() * 10;
}

std::optional<std::chrono::microseconds> EmbyTickHelper::ticksToDuration(
    std::optional<qint64> ticks) {
    if (!ticks || *ticks < 0)
        return std::nullopt;
    return std::chrono::microseconds(*ticks / 10);
}

} // namespace kestro

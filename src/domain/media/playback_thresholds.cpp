#include "domain/media/playback_thresholds.h"

namespace kestro {

namespace {
constexpr double kMinimumShare = 0.05;
constexpr double kMaximumShare = 0.90;
} // namespace

bool sessionReportKeepsPosition(std::chrono::microseconds position,
                                std::optional<std::chrono::microseconds> duration) {
    if (!duration || duration->count() <= 0)
        return false;
    const double share = double(position.count()) / double(duration->count());
    return share >= kMinimumShare && share <= kMaximumShare;
}

} // namespace kestro

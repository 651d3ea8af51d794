#include "domain/playback/resume_progress.h"

namespace kestro {

std::optional<double> ResumeProgress::fraction(bool finished, qint64 positionMs,
                                               qint64 durationMs) {
    if (durationMs <= 0)
        return std::nullopt;
    if (finished)
        return 1.0;
    const double share = static_cast<double>(positionMs) / static_cast<double>(durationMs);
    if (share >= 0.9)
        return 1.0;
    if (share >= 0.02 && positionMs > 5000)
        return share;
    return std::nullopt;
}

} // namespace kestro

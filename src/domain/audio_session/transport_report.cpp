#include "domain/audio_session/transport_report.h"

#include <cmath>

namespace kestro {

bool shouldReportTransport(const std::optional<AudioSessionTransport>& previous,
                           const AudioSessionTransport& next, std::chrono::microseconds elapsed) {
    if (!previous)
        return true;
    if (previous->status != next.status || previous->rate != next.rate ||
        previous->duration != next.duration)
        return true;
    qint64 expected = previous->position.count();
    if (previous->status == TransportStatus::playing)
        expected += std::llround(double(elapsed.count()) * previous->rate);
    const qint64 drift = next.position.count() - expected;
    return drift >= 1'000'000 || drift <= -1'000'000;
}

} // namespace kestro

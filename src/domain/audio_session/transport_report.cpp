/*
 * Predicts where the playhead should be from an earlier snapshot and judges by that whether a new
 * snapshot shows a jump or deserves a report.
 */
#include "domain/audio_session/transport_report.h"

#include <cmath>

namespace kestro {

std::chrono::microseconds expectedTransportPosition(const AudioSessionTransport& previous,
                                                    std::chrono::microseconds elapsed) {
    // Buffering also counts as standing still.
    if (previous.status != TransportStatus::playing)
        return previous.position;
    // From 10 s at rate 1.5, 4 s later gives 16 s.
    return previous.position +
           std::chrono::microseconds(std::llround(double(elapsed.count()) * previous.rate));
}

bool transportJumped(const AudioSessionTransport& previous, const AudioSessionTransport& next,
                     std::chrono::microseconds elapsed) {
    // The drift is signed, in microseconds: a playhead stalled for 3 s at rate 1 drifts by
    // -3,000,000 and counts as a jump.
    const qint64 drift = (next.position - expectedTransportPosition(previous, elapsed)).count();
    return drift >= 1'000'000 || drift <= -1'000'000;
}

bool shouldReportTransport(const std::optional<AudioSessionTransport>& previous,
                           const AudioSessionTransport& next, std::chrono::microseconds elapsed) {
    if (!previous)
        return true;
    if (previous->status != next.status || previous->rate != next.rate ||
        previous->duration != next.duration)
        return true;
    return transportJumped(*previous, next, elapsed);
}

} // namespace kestro

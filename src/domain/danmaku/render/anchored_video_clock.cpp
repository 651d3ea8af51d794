/*
 * Extrapolates the video position from the last anchor as elapsed monotonic time multiplied by a
 * rate, which slewTo bends to take up drift.
 */
#include "domain/danmaku/render/anchored_video_clock.h"

#include <algorithm>
#include <cmath>

#include "toolkit/clock.h"

namespace kestro {

AnchoredVideoClock::AnchoredVideoClock() : startMicros_(Clock::instance().monotonic().count()) {}

std::int64_t AnchoredVideoClock::readingMicros() const {
    return Clock::instance().monotonic().count() - startMicros_;
}

void AnchoredVideoClock::anchor(bool playing, double position, double rate) {
    anchorPosition_ = position;
    anchorReading_ = readingMicros();
    playing_ = playing;
    baseRate_ = rate;
    rate_ = rate;
}

double AnchoredVideoClock::now() const {
    if (!playing_)
        return anchorPosition_;
    return anchorPosition_ + double(readingMicros() - anchorReading_) / 1'000'000.0 * rate_;
}

void AnchoredVideoClock::slewTo(bool playing, double target) {
    if (!playing) {
        anchor(false, target, baseRate_);
        return;
    }
    const double current = now();
    const double gap = target - current;
    if (std::abs(gap) < 0.001)
        return;
    // The anchor moves to the present before the rate changes; otherwise the time already run
    // would be counted at the new rate and the position would jump.
    anchorPosition_ = current;
    anchorReading_ = readingMicros();
    playing_ = playing;
    // Ordered bounds: std::clamp with crossed ones is undefined.
    const double low = std::min(baseRate_ * 0.5, baseRate_ * 1.5);
    const double high = std::max(baseRate_ * 0.5, baseRate_ * 1.5);
    // At base rate 1 a gap of 0.2 s gives 1.4, while a gap of 1 s would give 3 and is held to 1.5.
    rate_ = std::clamp(baseRate_ + gap / 0.5, low, high);
}

} // namespace kestro

#pragma once

#include <cstdint>

namespace kestro {

// The comments' time base: anchored to a reported video position and running on the process's
// monotonic clock at the playback rate, slewing towards each new report instead of jumping.
class AnchoredVideoClock {
public:
    AnchoredVideoClock();

    // Restarts at `position` (seconds) now, at `rate`, dropping any slew.
    void anchor(bool playing, double position, double rate);
    // The video position in seconds: the anchor while paused.
    double now() const;
    // Runs faster or slower so that a gap to `target` would close in 0.5 s, at 0.5 to 1.5 times
    // the playback rate; a paused clock jumps there.
    void slewTo(bool playing, double target);

    bool playing() const { return playing_; }
    double rate() const { return rate_; }
    double baseRate() const { return baseRate_; }

private:
    std::int64_t readingMicros() const;

    std::int64_t startMicros_;
    double anchorPosition_ = 0;
    std::int64_t anchorReading_ = 0;
    bool playing_ = false;
    double rate_ = 1;
    double baseRate_ = 1;
};

} // namespace kestro

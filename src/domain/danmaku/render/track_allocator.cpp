/*
 * Places a comment in the lowest-numbered lane that has room, judging each lane by the last entry
 * put in it.
 */
#include "domain/danmaku/render/track_allocator.h"

#include <algorithm>

namespace kestro {

// A negative count gives no lanes, and allocate then answers -1 for everything.
TrackAllocator::TrackAllocator(int lanes, bool scrolling)
    : scrolling_(scrolling), lanes_(size_t(std::max(0, lanes))) {}

int TrackAllocator::allocate(double start, double duration, double frameWidth, double width) {
    for (size_t lane = 0; lane < lanes_.size(); ++lane) {
        std::optional<TrackEntry>& entry = lanes_[lane];
        bool free = !entry;
        if (entry) {
            double freeAt = entry->start + entry->duration;
            if (scrolling_) {
                // With a frame of 1000, widths 200 and 250 and a 10 s run, the lane frees 10 * 250
                // / 1250 = 2 s after the entry's start.
                const double widest = std::max(entry->width, width);
                freeAt = entry->start + entry->duration * widest / (frameWidth + widest);
            }
            free = start >= freeAt;
        }
        if (free) {
            entry = TrackEntry{start, width, duration};
            return int(lane);
        }
    }
    return -1;
}

void TrackAllocator::reset() {
    std::fill(lanes_.begin(), lanes_.end(), std::nullopt);
}

} // namespace kestro

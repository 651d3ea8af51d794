#pragma once

#include <optional>
#include <vector>

namespace kestro {

// The lanes of one kind of comment. A lane takes a new comment once the last one placed in it
// has made room: a fixed comment when it has ended, a scrolling one once it has covered
// max(its width, the new width) / (frame width + that) of its run.
class TrackAllocator {
public:
    TrackAllocator(int lanes, bool scrolling);

    // The first lane free at `start` (seconds), now holding this comment; -1 when none is.
    int allocate(double start, double duration, double frameWidth, double width);
    // Empties every lane.
    void reset();

private:
    struct TrackEntry {
        double start = 0;
        double width = 0;
        double duration = 0;
    };

    bool scrolling_;
    std::vector<std::optional<TrackEntry>> lanes_;
};

} // namespace kestro

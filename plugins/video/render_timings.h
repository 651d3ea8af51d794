#pragma once

#include <QVariantMap>
#include <QtGlobal>
#include <cstddef>
#include <vector>

namespace kestro::velune_video {

// The render times of one output: the last `window` renders and the count of all of them.
// Not thread-safe: the owner locks.
class RenderTimings {
public:
    static constexpr std::size_t kDefaultWindow = 600; // ten seconds at 60 frames per second

    explicit RenderTimings(std::size_t window = kDefaultWindow);

    void add(qint64 wallUs, qint64 cpuUs);

    // "count" (renders in the window), "total" (all renders), "wallP50Us", "wallP95Us",
    // "wallMaxUs", "cpuP50Us" and "cpuP95Us", each an integer; zeros before the first render.
    QVariantMap toMap() const;

private:
    struct Sample {
        qint64 wallUs;
        qint64 cpuUs;
    };

    std::size_t window_;
    std::vector<Sample> samples_;
    std::size_t next_ = 0;
    qint64 total_ = 0;
};

} // namespace kestro::velune_video

/*
 * Keeps the latest render times in a ring of fixed size and summarises them on request. Each
 * summary works on copies, so asking for one leaves the ring as it is.
 */
#include "render_timings.h"

#include <algorithm>

namespace kestro::velune_video {

namespace {

// The nearest-rank percentile of unsorted values; 0 for none.
qint64 percentile(std::vector<qint64> values, int percent) {
    if (values.empty())
        return 0;
    // Rounds the rank up. Of 10 values, 95 percent gives (950 + 99) / 100 = 10, so index 9, the
    // largest; 50 percent gives rank 5, index 4.
    const std::size_t rank = (values.size() * std::size_t(percent) + 99) / 100;
    const std::size_t index = rank == 0 ? 0 : rank - 1;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(index), values.end());
    return values[index];
}

} // namespace

// A window of 0 becomes 1, as add() divides by it and writes to a slot.
RenderTimings::RenderTimings(std::size_t window) : window_(std::max<std::size_t>(window, 1)) {
    samples_.reserve(window_);
}

void RenderTimings::add(qint64 wallUs, qint64 cpuUs) {
    const Sample sample{wallUs, cpuUs};
    if (samples_.size() < window_) {
        samples_.push_back(sample);
    } else {
        samples_[next_] = sample;
    }
    // Once the ring is full this points at the oldest sample: with a window of 3, the third add
    // wraps it to 0 and the fourth overwrites sample 0.
    next_ = (next_ + 1) % window_;
    ++total_;
}

QVariantMap RenderTimings::toMap() const {
    std::vector<qint64> wall;
    std::vector<qint64> cpu;
    wall.reserve(samples_.size());
    cpu.reserve(samples_.size());
    for (const Sample& sample : samples_) {
        wall.push_back(sample.wallUs);
        cpu.push_back(sample.cpuUs);
    }
    const qint64 wallMax = wall.empty() ? 0 : *std::max_element(wall.begin(), wall.end());
    return {
        {QStringLiteral("count"), qint64(samples_.size())},
        {QStringLiteral("total"), total_},
        {QStringLiteral("wallP50Us"), percentile(wall, 50)},
        {QStringLiteral("wallP95Us"), percentile(wall, 95)},
        {QStringLiteral("wallMaxUs"), wallMax},
        {QStringLiteral("cpuP50Us"), percentile(cpu, 50)},
        {QStringLiteral("cpuP95Us"), percentile(cpu, 95)},
    };
}

} // namespace kestro::velune_video

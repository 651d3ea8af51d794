/*
 * Keeps the dispatch position in a time-sorted comment list, found by binary search at each
 * restart, and thins out the record of recent times.
 */
#include "domain/danmaku/render/dispatch_scheduler.h"

#include <algorithm>

namespace kestro {

bool danmakuKindShown(const DanmakuDisplayConfig& config, DanmakuMode mode) {
    switch (mode) {
    case DanmakuMode::scroll:
        return config.showScrolling;
    case DanmakuMode::top:
        return config.showTop;
    case DanmakuMode::bottom:
        return config.showBottom;
    }
    return false;
}

void DispatchScheduler::pruneRecentAt(double now) {
    // Sweeps at most once in 5 s of `now`; the -1 set by a reset lets the next call sweep at once.
    if (lastPrune_ >= 0 && now - lastPrune_ <= 5)
        return;
    for (auto it = recent_.begin(); it != recent_.end();) {
        if (now - *it > 1.0)
            it = recent_.erase(it);
        else
            ++it;
    }
    lastPrune_ = now;
}

void DispatchScheduler::resetCursorAt(double t) {
    cursor_ = firstIndexAtOrAfter(t);
    aheadCursor_ = cursor_;
    recent_.clear();
    lastPrune_ = -1;
}

void DispatchScheduler::rebuildAt(SharedList<DanmakuComment> comments, double t) {
    comments_ = std::move(comments);
    resetCursorAt(t);
}

size_t DispatchScheduler::firstIndexAtOrAfter(double t) const {
    const std::vector<DanmakuComment>& all = comments_.items();
    // For times 1, 3, 3, 7, t = 3 gives index 1 and t = 8 gives 4, the end.
    return size_t(std::partition_point(all.begin(), all.end(),
                                       [t](const DanmakuComment& c) { return c.time < t; }) -
                  all.begin());
}

} // namespace kestro

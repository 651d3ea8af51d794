#pragma once

#include <QHash>
#include <QString>
#include <algorithm>
#include <cstddef>

#include "domain/danmaku/danmaku_comment.h"
#include "domain/danmaku/danmaku_display_config.h"
#include "domain/media/shared_list.h"

namespace kestro {

// Whether the options show comments of this kind.
bool danmakuKindShown(const DanmakuDisplayConfig& config, DanmakuMode mode);

// Which comments of a time-sorted list fall due: a cursor moves over the list, so a frame
// costs only the comments that became due, and a reset finds its place by bisection.
class DispatchScheduler {
public:
    // Hands each comment due at `now` to `yield`, in order. A comment more than `lateLimit`
    // seconds late, of a hidden kind, or whose text was dispatched less than 1 s before is
    // passed over for good.
    template <typename Yield>
    void step(const DanmakuDisplayConfig& config, double now, double lateLimit, Yield&& yield) {
        pruneRecentAt(now);
        const std::vector<DanmakuComment>& all = comments_.items();
        while (cursor_ < all.size()) {
            const DanmakuComment& c = all[cursor_];
            if (c.time > now)
                return;
            ++cursor_;
            if (now - c.time > lateLimit || !danmakuKindShown(config, c.displayMode()))
                continue;
            const auto recent = recent_.find(c.content);
            if (recent != recent_.end()) {
                if (now - *recent < 1.0)
                    continue;
                *recent = now;
            } else {
                recent_.insert(c.content, now);
            }
            yield(c);
        }
    }

    // Hands every shown comment of the 20 s before `now` to `yield`, in time order, with no
    // late limit or duplicate test; the cursor and the recent texts stay as they are.
    template <typename Yield>
    void backfill(const DanmakuDisplayConfig& config, double now, Yield&& yield) const {
        const std::vector<DanmakuComment>& all = comments_.items();
        for (size_t i = firstIndexAtOrAfter(now - 20); i < all.size() && all[i].time < now; ++i) {
            if (danmakuKindShown(config, all[i].displayMode()))
                yield(all[i]);
        }
    }

    // Hands each comment of a shown kind due by `until` that no call before handed over, in
    // order, without dispatching it: what a frame soon will show, for its picture to be made
    // ahead. The duplicate and late tests are left to the dispatch.
    template <typename Yield>
    void ahead(const DanmakuDisplayConfig& config, double until, Yield&& yield) {
        const std::vector<DanmakuComment>& all = comments_.items();
        for (aheadCursor_ = std::max(aheadCursor_, cursor_);
             aheadCursor_ < all.size() && all[aheadCursor_].time <= until; ++aheadCursor_) {
            if (danmakuKindShown(config, all[aheadCursor_].displayMode()))
                yield(all[aheadCursor_]);
        }
    }

    // The cursor at the first comment at or after `t`; the recent texts forgotten.
    void resetCursorAt(double t);
    // Takes `comments`, then resets the cursor at `t`.
    void rebuildAt(SharedList<DanmakuComment> comments, double t);
    // The first index whose comment time is at or after `t`; the list's length when none is.
    size_t firstIndexAtOrAfter(double t) const;

private:
    // Forgets texts dispatched more than 1 s ago, at most every 5 s.
    void pruneRecentAt(double now);

    SharedList<DanmakuComment> comments_;
    size_t cursor_ = 0;
    // The first comment `ahead` has not handed over; never behind the cursor once it ran.
    size_t aheadCursor_ = 0;
    QHash<QString, double> recent_;
    double lastPrune_ = -1;
};

} // namespace kestro

/*
 * Keeps the live comments in step with the player and works out where each is drawn. applyInputs
 * steers the clock and, on a jump, a new list or a new font scale, drops the live comments and
 * restarts dispatch. tick then puts due comments into lanes, removes ended ones and has place
 * rebuild the drawn list. Until two close position reports arm the engine, nothing is dispatched
 * or drawn. The drawn entries point into the live lists, so they hold only until those lists next
 * change.
 */
#include "domain/danmaku/render/danmaku_overlay_engine.h"

#include <cmath>
#include <utility>

#include "domain/player/playback_diagnostics.h"

namespace kestro {
namespace {

// Positions count in whole milliseconds.
double overlaySecondsOf(std::chrono::microseconds position) {
    // The cast cuts towards zero: 1,234,567 µs becomes 1.234 s.
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(position).count()) /
           1000.0;
}

bool sameCommentList(const SharedList<DanmakuComment>& a, const SharedList<DanmakuComment>& b) {
    // Compares addresses, not contents: an equal list held in another vector counts as new.
    return &a.items() == &b.items();
}

} // namespace

DanmakuOverlayEngine::DanmakuOverlayEngine(DanmakuTextMeasure measure,
                                           DanmakuOverlayInputs initial,
                                           DanmakuOverlayLimits limits)
    : limits_(limits),
      inputs_(std::move(initial)),
      scrollingLanes_(limits.lanes, true),
      topLanes_(limits.lanes, false),
      bottomLanes_(limits.lanes, false),
      metrics_(std::move(measure)) {
    // Room for 100 + 2 × 12 = 124 entries at the default limits; clearing keeps the capacity, so
    // refilling up to that count allocates nothing.
    drawn_.reserve(size_t(limits_.maxScrolling + 2 * limits_.lanes));
    anchorClock(inputs_.playing, overlaySecondsOf(inputs_.position), inputs_.rate);
    ticking_ = inputs_.playing;
}

// Each break in the comments' time goes through here so that the diagnostics are told of it; a
// slew goes to the clock directly and is not marked.
void DanmakuOverlayEngine::anchorClock(bool playing, double position, double rate) {
    clock_.anchor(playing, position, rate);
    PlaybackDiagnostics::instance().markDanmakuDiscontinuity();
}

void DanmakuOverlayEngine::applyInputs(const DanmakuOverlayInputs& next) {
    // The new inputs are stored first because the helpers called below read them from inputs_.
    const DanmakuOverlayInputs previous = std::exchange(inputs_, next);
    const double p = overlaySecondsOf(next.position);
    if (next.playing != previous.playing) {
        anchorClock(next.playing, p, next.rate);
        ticking_ = next.playing;
    }
    if (!armed_) {
        // Comments start only from a position the player has settled on: two reports less
        // than 0.5 s apart, the second past the start.
        if (lastPositionSeen_ >= 0 && std::abs(p - lastPositionSeen_) < 0.5 && p > 0) {
            armed_ = true;
            anchorClock(next.playing, p, next.rate);
            // The scheduler gets its list here for the first time, so changes of list before
            // arming need no handling of their own.
            resetDispatchAt(p, true);
        }
        lastPositionSeen_ = p;
        return;
    }
    // Anchors at the clock's own position, not the reported one, so that a rate change by itself
    // moves no comment.
    if (next.rate != previous.rate)
        anchorClock(next.playing, clock_.now(), next.rate);
    if (!sameCommentList(next.comments, previous.comments)) {
        clearAll();
        anchorClock(next.playing, p, next.rate);
        resetDispatchAt(p, true);
        return;
    }
    // Live comments carry sizes and lanes worked out at the old scale, so they are dropped and
    // dispatched again rather than resized.
    if (next.config.fontScale != previous.config.fontScale) {
        metrics_.clear();
        clearAll();
        resetDispatchAt(p, false);
        backfillAt(p);
        return;
    }
    // The clock has run on since that report, so comparing with it again would show a gap that is
    // not there.
    if (next.position == previous.position)
        return;
    const double gap = p - clock_.now();
    // With the clock at 60.0 s a report of 60.4 slews, while 62.0 counts as a jump.
    if (std::abs(gap) > 1.0) {
        clearAll();
        anchorClock(next.playing, p, next.rate);
        resetDispatchAt(p, false);
        backfillAt(p);
    } else {
        clock_.slewTo(next.playing, p);
    }
}

void DanmakuOverlayEngine::setFrame(const QRectF& frame) {
    frame_ = frame;
}

std::vector<LiveDanmaku>& DanmakuOverlayEngine::listOf(DanmakuMode mode) {
    switch (mode) {
    case DanmakuMode::top:
        return top_;
    case DanmakuMode::bottom:
        return bottom_;
    case DanmakuMode::scroll:
        break;
    }
    return scrolling_;
}

TrackAllocator& DanmakuOverlayEngine::allocatorOf(DanmakuMode mode) {
    switch (mode) {
    case DanmakuMode::top:
        return topLanes_;
    case DanmakuMode::bottom:
        return bottomLanes_;
    case DanmakuMode::scroll:
        break;
    }
    return scrollingLanes_;
}

void DanmakuOverlayEngine::dispatchCommentsAt(double now) {
    // 10 / speed is how long a scrolling comment takes to cross, as in addDanmaku: 5 s at speed 2.
    scheduler_.step(inputs_.config, now, 10 / inputs_.config.speed,
                    [this](const DanmakuComment& comment) { addDanmaku(comment); });
}

void DanmakuOverlayEngine::addDanmaku(const DanmakuComment& comment) {
    if (frame_.width() <= 0)
        return;
    const DanmakuMode mode = comment.displayMode();
    const bool scrolls = mode == DanmakuMode::scroll;
    // The live list counts comments that ended but await the expiry pass too.
    if (scrolls && int(scrolling_.size()) >= limits_.maxScrolling)
        return;
    const DanmakuDisplayConfig& config = inputs_.config;
    const double fontSize = config.fontScale * 18;
    const DanmakuTextSize size = metrics_.measure(comment.content, fontSize);
    const double width = size.width + 4;
    const double height = size.height + 4;
    const double duration = scrolls ? 10 / config.speed : 4;
    const int lane = allocatorOf(mode).allocate(comment.time, duration, frame_.width(), width);
    // No lane was free: the comment is passed over, and nothing is kept here for a later try.
    if (lane < 0)
        return;
    listOf(mode).push_back(LiveDanmaku{comment, nextId_++, lane, comment.time, duration, width,
                                       height,
                                       {comment.content, comment.color, fontSize,
                                        config.opacity}});
}

void DanmakuOverlayEngine::cleanExpiredAt(double now) {
    // Strictly greater, to match placeList, which still draws a comment whose elapsed time equals
    // its duration.
    const auto ended = [now](const LiveDanmaku& live) { return now - live.start > live.duration; };
    std::erase_if(scrolling_, ended);
    std::erase_if(top_, ended);
    std::erase_if(bottom_, ended);
}

void DanmakuOverlayEngine::clearAll() {
    scrolling_.clear();
    top_.clear();
    bottom_.clear();
    // Its entries point into the lists just cleared.
    drawn_.clear();
}

void DanmakuOverlayEngine::resetDispatchAt(double t, bool rebind) {
    ++restarts_;
    if (rebind)
        scheduler_.rebuildAt(inputs_.comments, t);
    else
        scheduler_.resetCursorAt(t);
    // The live lists must be empty by now, or new comments could be given lanes that old ones
    // still cross. Callers clear them first, except on arming, when nothing has been added yet.
    scrollingLanes_.reset();
    topLanes_.reset();
    bottomLanes_.reset();
}

void DanmakuOverlayEngine::backfillAt(double t) {
    scheduler_.backfill(inputs_.config, t,
                        [this](const DanmakuComment& comment) { addDanmaku(comment); });
}

void DanmakuOverlayEngine::tick(double now) {
    if (!armed_) {
        drawn_.clear();
        return;
    }
    // Dispatch and expiry both change the live lists, so placing comes last; a comment dispatched
    // after its time ran out is removed before it is drawn.
    dispatchCommentsAt(now);
    cleanExpiredAt(now);
    place(now);
}

bool DanmakuOverlayEngine::showsNothing() const {
    return inputs_.comments.empty() || !armed_ || frame_.width() <= 0 || frame_.height() <= 0;
}

double DanmakuOverlayEngine::displayAreaForFrame() {
    // The band and the frame compare by value; so does the configuration, whose equal records
    // give the same area anyway.
    if (!areaMemo_ || !(areaMemo_->band == inputs_.subtitleBand) ||
        !(areaMemo_->config == inputs_.config) || areaMemo_->frame != frame_) {
        areaMemo_ = AreaMemo{inputs_.subtitleBand, inputs_.config, frame_,
                             danmakuDisplayArea(inputs_.subtitleBand, inputs_.config, frame_)};
    }
    return areaMemo_->area;
}

void DanmakuOverlayEngine::placeList(std::vector<LiveDanmaku>& list, double now,
                                     double clipHeight, double laneHeight, bool fromBottom,
                                     bool centred) {
    const double width = frame_.width();
    const double opacity = inputs_.config.opacity;
    for (LiveDanmaku& live : list) {
        const double elapsed = now - live.start;
        if (elapsed < 0 || elapsed > live.duration)
            continue;
        double y = live.lane * laneHeight;
        if (fromBottom) {
            // Lanes count up from the clip's lower edge: at a clip height of 540 and a lane height
            // of 28.8, lane 0 sits at 511.2.
            y = clipHeight - (live.lane + 1) * laneHeight;
            if (y < 0)
                continue;
        } else if (y + live.height > clipHeight) {
            continue;
        }
        // Scrolling runs from the right edge to fully past the left: in a frame 1000 wide, a
        // comment 200 wide is at 1000 - 0.5 × 1200 = 400 halfway through.
        const double x = centred ? (width - live.width) / 2
                                 : width - (elapsed / live.duration) * (width + live.width);
        // A new opacity makes a new picture at this paint; the comment keeps its place.
        live.picture.opacity = opacity;
        drawn_.push_back(DrawnDanmaku{live.id, live.comment.displayMode(), x, y, live.width,
                                      live.height, &live.picture});
    }
}

void DanmakuOverlayEngine::place(double now) {
    // Emptied before the early return, so that a frame showing nothing leaves no old entries
    // behind.
    drawn_.clear();
    if (showsNothing())
        return;
    if (inputs_.playing)
        PlaybackDiagnostics::instance().recordDanmakuPaintTime(now);
    area_ = displayAreaForFrame();
    const double clipHeight = frame_.height() * area_;
    const double laneHeight = inputs_.config.fontScale * 18 * 1.6;
    placeList(scrolling_, now, clipHeight, laneHeight, false, false);
    placeList(top_, now, clipHeight, laneHeight, false, true);
    placeList(bottom_, now, clipHeight, laneHeight, true, true);
}

} // namespace kestro

#pragma once

#include <QRectF>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "domain/danmaku/danmaku_comment.h"
#include "domain/danmaku/danmaku_display_config.h"
#include "domain/danmaku/danmaku_subtitle_band.h"
#include "domain/danmaku/render/anchored_video_clock.h"
#include "domain/danmaku/render/dispatch_scheduler.h"
#include "domain/danmaku/render/text_metrics_cache.h"
#include "domain/danmaku/render/track_allocator.h"
#include "domain/media/shared_list.h"

namespace kestro {

// What the player screen hands the comment overlay on every rebuild.
struct DanmakuOverlayInputs {
    // Sorted by time.
    SharedList<DanmakuComment> comments;
    std::chrono::microseconds position{0};
    bool playing = false;
    double rate = 1.0;
    DanmakuDisplayConfig config;
    DanmakuSubtitleBand subtitleBand;
};

// How many comments the overlay keeps apart; only benchmarks raise them.
struct DanmakuOverlayLimits {
    int maxScrolling = 100;
    int lanes = 12;
};

// What a picture of a comment is made from, but for the screen's pixel ratio.
struct DanmakuPictureKey {
    QString text;
    int color = 0;
    double fontSize = 0;
    double opacity = 0;
    bool operator==(const DanmakuPictureKey&) const = default;
};

// One comment on screen. Its start is the comment's own time, so one dispatched late shows
// up partway across.
struct LiveDanmaku {
    DanmakuComment comment;
    std::uint64_t id = 0;
    int lane = 0;
    double start = 0;
    double duration = 0;
    // The measured text + 4 each way.
    double width = 0;
    double height = 0;
    // Its picture as the next paint shows it: an opacity change makes another.
    DanmakuPictureKey picture;
};

// One comment drawn this frame, at (x, y) in the frame, `width` × `height` before the
// picture's margin of 2 each way.
struct DrawnDanmaku {
    std::uint64_t id = 0;
    DanmakuMode mode = DanmakuMode::scroll;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    const DanmakuPictureKey* picture = nullptr;
};

// The comment overlay's state without its view: the clock that follows the player, arming,
// dispatch into lanes, expiry, and where each live comment is drawn at a clock time.
class DanmakuOverlayEngine {
public:
    DanmakuOverlayEngine(DanmakuTextMeasure measure, DanmakuOverlayInputs initial,
                         DanmakuOverlayLimits limits = {});

    // Takes the screen's new inputs after the previous ones: play or pause, arming, rate, a new
    // comment list, a new font scale, then a jump or a slew, in that order.
    void applyInputs(const DanmakuOverlayInputs& next);
    // The picture's rectangle in the overlay, where the comments are drawn.
    void setFrame(const QRectF& frame);

    // One frame while playing: the comments due at `now` added, the ended ones removed, and
    // the drawn ones placed. Allocates nothing when it adds nothing.
    void tick(double now);
    // Places the drawn comments at `now` without dispatching (a paused or first frame).
    void place(double now);

    // Hands the picture of each comment that falls due by `until` and was not handed before to
    // `yield(key, width, height, time)`, sizes as `DrawnDanmaku`'s; nothing while not armed.
    // A comment handed over may still be passed over when it falls due.
    template <typename Yield> void upcoming(double until, Yield&& yield) {
        if (!armed_ || frame_.width() <= 0)
            return;
        const DanmakuDisplayConfig& config = inputs_.config;
        const double fontSize = config.fontScale * 18;
        scheduler_.ahead(config, until, [&](const DanmakuComment& comment) {
            const DanmakuTextSize size = metrics_.measure(comment.content, fontSize);
            yield(DanmakuPictureKey{comment.content, comment.color, fontSize, config.opacity},
                  size.width + 4, size.height + 4, comment.time);
        });
    }
    // Counts the times the live comments were dropped and dispatch started afresh (a new list,
    // a jump, a new font scale): pictures made ahead before it are of no use.
    std::uint64_t restarts() const { return restarts_; }

    // The comments drawn at the last tick or place, scrolling, then top, then bottom.
    const std::vector<DrawnDanmaku>& drawn() const { return drawn_; }
    // The share of the frame's height, from its top, that the comments use at the last place.
    double displayArea() const { return area_; }

    double now() const { return clock_.now(); }
    bool armed() const { return armed_; }
    // The frame ticker runs: the player plays.
    bool ticking() const { return ticking_; }
    // Nothing is drawn: no comments, not armed, or no frame.
    bool showsNothing() const;
    const QRectF& frame() const { return frame_; }
    const DanmakuOverlayInputs& inputs() const { return inputs_; }
    const std::vector<LiveDanmaku>& scrolling() const { return scrolling_; }
    const std::vector<LiveDanmaku>& top() const { return top_; }
    const std::vector<LiveDanmaku>& bottom() const { return bottom_; }

private:
    void anchorClock(bool playing, double position, double rate);
    void dispatchCommentsAt(double now);
    void addDanmaku(const DanmakuComment& comment);
    void cleanExpiredAt(double now);
    void clearAll();
    void resetDispatchAt(double t, bool rebind);
    void backfillAt(double t);
    double displayAreaForFrame();
    void placeList(std::vector<LiveDanmaku>& list, double now, double clipHeight, double laneHeight,
                   bool fromBottom, bool centred);
    std::vector<LiveDanmaku>& listOf(DanmakuMode mode);
    TrackAllocator& allocatorOf(DanmakuMode mode);

    DanmakuOverlayLimits limits_;
    DanmakuOverlayInputs inputs_;
    AnchoredVideoClock clock_;
    bool armed_ = false;
    double lastPositionSeen_ = -1;
    bool ticking_ = false;
    std::vector<LiveDanmaku> scrolling_;
    std::vector<LiveDanmaku> top_;
    std::vector<LiveDanmaku> bottom_;
    DispatchScheduler scheduler_;
    TrackAllocator scrollingLanes_;
    TrackAllocator topLanes_;
    TrackAllocator bottomLanes_;
    TextMetricsCache metrics_;
    QRectF frame_;
    std::uint64_t nextId_ = 1;
    std::uint64_t restarts_ = 0;
    // The display-area memo and what it was worked out for.
    struct AreaMemo {
        DanmakuSubtitleBand band;
        DanmakuDisplayConfig config;
        QRectF frame;
        double area = 0;
    };
    std::optional<AreaMemo> areaMemo_;
    double area_ = 0;
    std::vector<DrawnDanmaku> drawn_;
};

} // namespace kestro

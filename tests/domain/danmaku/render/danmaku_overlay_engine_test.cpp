// The comment overlay's engine on a scripted clock: lanes, dispatch, expiry, placement, the
// anchored clock and how the overlay follows the player's inputs.
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <vector>

#include "domain/danmaku/render/anchored_video_clock.h"
#include "domain/danmaku/render/danmaku_overlay_engine.h"
#include "domain/danmaku/render/text_metrics_cache.h"
#include "domain/danmaku/render/track_allocator.h"
#include "support/qstring_printing.h"
#include "support/scripted_clock.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// The mode numbers used here are 1 for scrolling, 4 for bottom and 5 for top. All comments share
// one source id.
DanmakuComment engineComment(double time, QString content, int mode = 1, int color = 0xFFFFFF) {
    return DanmakuComment{time, mode, color, std::move(content), QStringLiteral("s1")};
}

// Rounds instead of cutting off: 11.001 × 1,000,000 may come out a hair below 11,001,000 in
// floating point, and a lost microsecond would shift tests that sit right on a limit.
std::chrono::microseconds engineAt(double seconds) {
    return std::chrono::microseconds(std::llround(seconds * 1'000'000));
}

// Ten pixels a character and a line 1.4 times the font: 25.2 px high at 18 px.
struct CountingMeasure {
    // Shared by all copies of the functor, so measurements made by a copy inside a cache or engine
    // can still be counted from the test.
    std::shared_ptr<std::vector<QString>> keys = std::make_shared<std::vector<QString>>();
    DanmakuTextSize operator()(const QString& text, double fontSize) const {
        // Logs each real measurement as font size, bar, text, for example "36|top"; a cache hit
        // adds nothing here.
        keys->push_back(QString::number(fontSize) + QLatin1Char('|') + text);
        return {10.0 * text.size() * fontSize / 18, fontSize * 1.4};
    }
};

// Drives the engine the way a player would: a test changes a field of `inputs`, then calls apply()
// with a position. tick() dispatches and expires at a given time, while now() follows the scripted
// clock; the two times are independent, so a tick does not move the clock.
class DanmakuOverlayEngineTest : public ::testing::Test {
protected:
    // An overlay over a 1000 × 400 frame with these comments, created at `position` and
    // armed there by two close reports.
    DanmakuOverlayEngine& armed(std::vector<DanmakuComment> comments, double position,
                                bool playing = true, DanmakuDisplayConfig config = {}) {
        inputs.comments = SharedList<DanmakuComment>(std::move(comments));
        inputs.playing = playing;
        inputs.config = config;
        inputs.position = engineAt(position);
        // Replaces any earlier engine, so a loop can call armed() again and start from a clean
        // screen.
        engine.emplace(measure, inputs);
        engine->setFrame(QRectF(0, 0, 1000, 400));
        // Two reports 0.1 s apart are close enough to arm, and the clock then stands at
        // `position`. The position has to be above 0.1, as a report at the very start does not
        // count.
        apply(position - 0.1);
        apply(position);
        EXPECT_TRUE(engine->armed());
        return *engine;
    }

    // Sends all current inputs along with the position, so earlier changes to rate, comments or
    // config take effect here.
    void apply(double position) {
        inputs.position = engineAt(position);
        engine->applyInputs(inputs);
    }

    // Looks at scrolling comments only; top comments are checked through the engine's own list.
    QStringList contents() const {
        QStringList texts;
        for (const LiveDanmaku& live : engine->scrolling())
            texts << live.comment.content;
        return texts;
    }

    // Keeps the drawing order, so index 0 is the first lane that was filled.
    std::vector<double> ysOf(DanmakuMode mode) const {
        std::vector<double> ys;
        for (const DrawnDanmaku& drawn : engine->drawn())
            if (drawn.mode == mode)
                ys.push_back(drawn.y);
        return ys;
    }

    // Replaces the time source for as long as it lives and is declared before the engine, so it
    // also outlives it.
    ScriptedClock clock;
    CountingMeasure measure;
    DanmakuOverlayInputs inputs;
    std::optional<DanmakuOverlayEngine> engine;
};

TEST(DanmakuTrackAllocatorTest, AScrollingLaneFreesOnceTheWiderCommentHasMadeRoom) {
    struct Case {
        double width;
        double tooEarly;
        double inTime;
    };
    // Frame 1000: a 100 wide comment at 10 s for 10 s; 10 + 10 × m / (1000 + m).
    for (const Case c : {Case{100, 10.908, 10.91}, Case{300, 12.307, 12.308}}) {
        // One lane, with `true` for scrolling. For width 100 the lane is free from 10 + 1000 /
        // 1100 = 10.909 s, for width 300 from 10 + 3000 / 1300 = 12.308 s, just between the two
        // times tried.
        TrackAllocator lanes(1, true);
        ASSERT_EQ(lanes.allocate(10.0, 10, 1000, 100), 0);
        // -1 means no lane is free. The refused request must not occupy the lane, or the next one
        // would fail too.
        EXPECT_EQ(lanes.allocate(c.tooEarly, 10, 1000, c.width), -1) << c.width;
        EXPECT_EQ(lanes.allocate(c.inTime, 10, 1000, c.width), 0) << c.width;
    }
    TrackAllocator fixed(12, false);
    EXPECT_EQ(fixed.allocate(1.0, 4, 1000, 50), 0);
    // A fixed lane is busy for the whole 4 s, whatever the width: lane 0, taken at 1.0, is still
    // held at 4.99, so lane 1 is given; at exactly 5.0 it is free again.
    EXPECT_EQ(fixed.allocate(4.99, 4, 1000, 50), 1);
    EXPECT_EQ(fixed.allocate(5.0, 4, 1000, 50), 0);
    fixed.reset();
    // Lane 0 was taken at this same time just before, so getting it again proves the reset.
    EXPECT_EQ(fixed.allocate(5.0, 4, 1000, 50), 0);
}

TEST(DanmakuTextMetricsCacheTest, KeysByFontSizeAndTextAndKeepsAHitNewest) {
    CountingMeasure measure;
    TextMetricsCache cache(measure);
    for (int i = 0; i < 500; ++i)
        cache.measure(QString::number(i), 18);
    // A hit: the number of measurements stays at 500, but the entry moves to the newest end.
    EXPECT_EQ(cache.measure(QStringLiteral("0"), 18), (DanmakuTextSize{10, 18 * 1.4}));
    EXPECT_EQ(measure.keys->size(), 500u);
    // The 501st entry drops the oldest, which is now "1", not the "0" just read.
    cache.measure(QStringLiteral("new"), 18);
    EXPECT_EQ(cache.size(), 500);
    cache.measure(QStringLiteral("0"), 18);
    // Only "new" was measured since, so "0" survived the drop.
    EXPECT_EQ(measure.keys->size(), 501u);
    cache.measure(QStringLiteral("1"), 18);
    // "1" had to be measured again, which shows that it was the one dropped.
    EXPECT_EQ(measure.keys->size(), 502u);
    // Another font size is another entry; 18.04 is written "18.0" and shares it.
    cache.measure(QStringLiteral("0"), 36);
    cache.measure(QStringLiteral("0"), 18.04);
    // Only size 36 cost a measurement; 18.04 was answered from the entry for 18.
    EXPECT_EQ(measure.keys->size(), 503u);
    cache.clear();
    EXPECT_EQ(cache.size(), 0);
}

TEST(DanmakuAnchoredClockTest, SlewsTowardsAReportWithinHalfToOneAndAHalfTimesTheRate) {
    ScriptedClock clock;
    struct Case {
        double target;
        double rate;
    };
    // 0.1 behind: 1.2; 0.3 behind: 1.6 held at 1.5; 0.2 ahead: 0.6; 0.4 ahead: 0.2 held at 0.5.
    for (const Case c : {Case{10.1, 1.2}, Case{10.3, 1.5}, Case{9.8, 0.6}, Case{9.6, 0.5}}) {
        // The slew rate is the base rate plus the gap divided by 0.5 s, held between half and one
        // and a half times the base rate.
        AnchoredVideoClock video;
        video.anchor(true, 10, 1.0);
        video.slewTo(true, c.target);
        EXPECT_NEAR(video.rate(), c.rate, 1e-9) << c.target;
        // The slew changes the running rate alone; the base rate stays for later limits to be
        // taken from.
        EXPECT_DOUBLE_EQ(video.baseRate(), 1.0);
        clock.advance(500ms);
        // Half a second closes an unheld gap: the report 10.1 has itself moved on to 10.6 by then,
        // and 10 + 0.5 × 1.2 is also 10.6. With the rate held at 1.5 the clock reaches 10.75
        // against 10.8, so a rest remains.
        EXPECT_NEAR(video.now(), 10 + 0.5 * c.rate, 1e-9) << c.target;
    }
    AnchoredVideoClock still;
    still.anchor(true, 10, 1.0);
    clock.advance(100ms);
    // The report is half a millisecond ahead of the clock at 10.1. So small a gap is ignored and
    // the rate stays at 1.
    still.slewTo(true, 10.1005);
    EXPECT_DOUBLE_EQ(still.rate(), 1.0);
    EXPECT_DOUBLE_EQ(still.now(), 10.1);
    // A paused clock jumps to the report and stands there.
    still.slewTo(false, 14.0);
    clock.advance(2s);
    EXPECT_DOUBLE_EQ(still.now(), 14.0);
    EXPECT_FALSE(still.playing());
}

TEST_F(DanmakuOverlayEngineTest, DispatchesWhatFellDueWithinTheLateLimitOnce) {
    // At speed 1 the late limit is 10 s.
    for (const auto& [now, shown] : {std::pair{11.0, true}, std::pair{11.001, false}}) {
        armed({engineComment(1.0, QStringLiteral("late")),
               engineComment(11.5, QStringLiteral("next"))},
              1.0);
        engine->tick(now);
        EXPECT_EQ(contents(), shown ? QStringList{QStringLiteral("late")} : QStringList{})
            << now;
        // A comment later than the clock waits; one at the clock's time is due.
        engine->tick(11.4999);
        EXPECT_FALSE(contents().contains(QStringLiteral("next")));
        engine->tick(11.5);
        // Also true where "late" was shown: its 10 s run counts from its own time, 1.0, so it
        // ended at 11.0.
        EXPECT_EQ(contents(), QStringList{QStringLiteral("next")}) << now;
    }
}

TEST_F(DanmakuOverlayEngineTest, DropsTheSameTextWithinOneSecondOfClockTimeAcrossKinds) {
    // The two comments lie 0.5 s apart by their own times, yet the clock at dispatch decides: at
    // 1.99 the second comes 0.99 s after the first and is dropped, at 2.0 a full second has passed
    // and it stays.
    for (const auto& [second, kept] : {std::pair{1.99, false}, std::pair{2.0, true}}) {
        armed({engineComment(1.0, QStringLiteral("same")),
               engineComment(1.5, QStringLiteral("same"), 5)},
              1.0);
        engine->tick(1.0);
        engine->tick(second);
        // The first comment scrolls and the second is a top one, so the text is compared across
        // kinds.
        EXPECT_EQ(engine->top().size(), kept ? 1u : 0u) << second;
    }
}

TEST_F(DanmakuOverlayEngineTest, DropsThe13thAtOnceAndThe101stLiveScrollingComment) {
    std::vector<DanmakuComment> burst;
    for (int i = 0; i < 13; ++i)
        burst.push_back(engineComment(1.0, QStringLiteral("b%1").arg(i)));
    armed(burst, 1.0).tick(1.0);
    // There are 12 scrolling lanes, and comments due at the same moment can't share one; the 13th
    // is dropped, not queued.
    EXPECT_EQ(engine->scrolling().size(), 12u);

    // 0.05 s apart the lanes free in turn; the 101st finds one but meets the cap, while a top
    // comment has none.
    std::vector<DanmakuComment> steady;
    // Twelve lanes at 0.05 s give a lane 0.6 s before its next turn, while comments this short
    // need about 0.33 s at most, so lanes are not what stops the 101st.
    for (int i = 0; i <= 100; ++i)
        steady.push_back(engineComment(1.0 + i * 0.05, QStringLiteral("s%1").arg(i)));
    steady.push_back(engineComment(6.0, QStringLiteral("top"), 5));
    // A single tick takes all comments from 1.0 to 6.0. Lanes are judged at each comment's own
    // time; judged at the tick's time, just 12 would fit. None has ended yet, as the first runs
    // until 11.0.
    armed(steady, 1.0).tick(6.0);
    EXPECT_EQ(engine->scrolling().size(), 100u);
    // The newest comment is the one turned away; those already on screen stay.
    EXPECT_EQ(engine->scrolling().back().comment.content, QStringLiteral("s99"));
    EXPECT_EQ(engine->top().size(), 1u);
}

TEST_F(DanmakuOverlayEngineTest, DrawsOnlyTheLanesInsideTheAreaAndStacksBottomsUpwards) {
    DanmakuDisplayConfig quarter;
    // A quarter of the 400 px frame leaves a 100 px clip.
    quarter.displayArea = 0.25;
    std::vector<DanmakuComment> comments;
    for (int i = 0; i < 4; ++i) {
        comments.push_back(engineComment(1.0, QStringLiteral("t%1").arg(i), 5));
        comments.push_back(engineComment(1.0, QStringLiteral("b%1").arg(i), 4));
    }
    comments.push_back(engineComment(1.0, QStringLiteral("scroll")));
    armed(comments, 1.0, true, quarter).tick(3.0);
    // All four are live and hold lanes; the clip only affects what is drawn, so the fourth is
    // missing from the drawn list below.
    EXPECT_EQ(engine->top().size(), 4u);
    // Height 25.2 + 4: lanes at 0, 28.8 and 57.6 fit the 100 px clip, lane 3 at 86.4 does not.
    const std::vector<double> tops = ysOf(DanmakuMode::top);
    ASSERT_EQ(tops.size(), 3u);
    EXPECT_DOUBLE_EQ(tops[2], 57.6);
    const std::vector<double> bottoms = ysOf(DanmakuMode::bottom);
    ASSERT_EQ(bottoms.size(), 3u);
    // Bottom lanes count upwards from the lower edge of the clip, not of the frame: 71.2, 42.4 and
    // 13.6. A fourth would start at -15.2.
    EXPECT_DOUBLE_EQ(bottoms[0], 100 - 28.8);
    EXPECT_NEAR(bottoms[2], 100 - 3 * 28.8, 1e-9);
    EXPECT_DOUBLE_EQ(engine->displayArea(), 0.25);
    // Scrolling first, then top, then bottom; the scrolling one 2 s into its 10 s run.
    const DrawnDanmaku& first = engine->drawn().front();
    EXPECT_EQ(first.mode, DanmakuMode::scroll);
    // The path is the frame width plus the comment's own: six characters at 10 px and 4 more make
    // 64. After a fifth of the run x is 1000 - 212.8 = 787.2.
    EXPECT_DOUBLE_EQ(first.x, 1000 - 0.2 * (1000 + 64));
    for (const DrawnDanmaku& drawn : engine->drawn()) {
        if (drawn.mode != DanmakuMode::scroll) {
            EXPECT_DOUBLE_EQ(drawn.x, (1000 - drawn.width) / 2);
        }
    }
    // A fixed comment ends after 4 s; the expiry pass removes it.
    engine->tick(5.0);
    // 5.0 is exactly 4 s after the start and still counts as live; expiry needs a later time.
    EXPECT_EQ(engine->top().size(), 4u);
    engine->tick(5.001);
    EXPECT_TRUE(engine->top().empty());
    // The scrolling comment runs for 10 s, so it outlasts the fixed ones.
    EXPECT_EQ(engine->scrolling().size(), 1u);
}

TEST_F(DanmakuOverlayEngineTest, ArmsOnTwoCloseReportsPastTheStart) {
    inputs.comments = SharedList<DanmakuComment>({engineComment(5.9, QStringLiteral("x"))});
    inputs.playing = true;
    inputs.position = engineAt(5.0);
    engine.emplace(measure, inputs);
    engine->setFrame(QRectF(0, 0, 1000, 400));
    // The position given at creation is no report.
    apply(5.0);
    EXPECT_FALSE(engine->armed());
    // 5.6 comes 0.6 s after the report before it, too far to arm. It still becomes the new
    // reference, so 5.9, just 0.3 s later, arms.
    apply(5.6);
    EXPECT_FALSE(engine->armed());
    apply(5.9);
    EXPECT_TRUE(engine->armed());
    EXPECT_DOUBLE_EQ(engine->now(), 5.9);
    engine->tick(5.9);
    // The comment lies exactly at the arming position and is still dispatched.
    EXPECT_EQ(engine->scrolling().size(), 1u);

    // Five equal reports are as close as can be, but at position 0 playback has not got past the
    // start, so they don't arm.
    inputs.position = engineAt(0);
    engine.emplace(measure, inputs);
    engine->setFrame(QRectF(0, 0, 1000, 400));
    for (int i = 0; i < 5; ++i)
        apply(0);
    EXPECT_FALSE(engine->armed());
    engine->tick(1.0);
    EXPECT_TRUE(engine->drawn().empty());
}

TEST_F(DanmakuOverlayEngineTest, SlewsWithinOneSecondAndJumpsWithBackfillBeyond) {
    // The clock stands at 10.0. A report exactly 1 s away is still slewed to; one millisecond more
    // makes it a jump.
    for (const auto& [report, jumped] : {std::pair{11.0, false}, std::pair{11.001, true}}) {
        armed({engineComment(5.0, QStringLiteral("earlier")), engineComment(10.0, QStringLiteral("now"))},
              10.0);
        engine->tick(10.0);
        // Only "now" is there: arming starts dispatch at the position and doesn't bring back
        // "earlier", although its run would last until 15.0.
        ASSERT_EQ(engine->scrolling().size(), 1u);
        apply(report);
        if (jumped) {
            // The screen re-placed from the 20 s before the report, the clock there.
            ASSERT_EQ(engine->scrolling().size(), 2u);
            EXPECT_EQ(engine->scrolling().front().comment.content, QStringLiteral("earlier"));
            EXPECT_DOUBLE_EQ(engine->now(), 11.001);
        } else {
            EXPECT_EQ(engine->scrolling().size(), 1u);
            // A slew changes the rate and not the time, so the clock doesn't move until the
            // scripted time does.
            EXPECT_DOUBLE_EQ(engine->now(), 10.0);
            clock.advance(500ms);
            // Rate 1 + 1.0 / 0.5, held at 1.5.
            EXPECT_DOUBLE_EQ(engine->now(), 10.75);
        }
    }
}

TEST_F(DanmakuOverlayEngineTest, APausedClockFollowsSeeksAndBackfillsOnlyAfterAJump) {
    armed({engineComment(5.0, QStringLiteral("earlier")), engineComment(13.5, QStringLiteral("later"))},
          12.0, false);
    apply(12.8);
    // A paused clock takes over even this small step of 0.8 s at once instead of slewing.
    EXPECT_DOUBLE_EQ(engine->now(), 12.8);
    // "earlier" would still be running at 12.8, so its absence shows that small steps bring
    // nothing back.
    EXPECT_TRUE(engine->scrolling().empty());
    clock.advance(1s);
    EXPECT_DOUBLE_EQ(engine->now(), 12.8);
    apply(14.0);
    EXPECT_DOUBLE_EQ(engine->now(), 14.0);
    // The step from 12.8 to 14.0 is over 1 s and counts as a jump: "earlier", ending at 15.0, and
    // "later", due at 13.5, are both put back.
    ASSERT_EQ(engine->scrolling().size(), 2u);
    // Without a running ticker, drawing has to be asked for by hand.
    engine->place(engine->now());
    EXPECT_EQ(engine->drawn().size(), 2u);
    EXPECT_FALSE(engine->ticking());
    // Play again: re-anchored at the report, the ticker on.
    inputs.playing = true;
    apply(14.0);
    EXPECT_TRUE(engine->ticking());
    clock.advance(250ms);
    // Runs on from the report at normal rate: 14.0 + 0.25.
    EXPECT_DOUBLE_EQ(engine->now(), 14.25);
}

TEST_F(DanmakuOverlayEngineTest, ARateChangeReanchorsAtTheClockAndWidensTheSlew) {
    armed({engineComment(10.0, QStringLiteral("x"))}, 10.0);
    clock.advance(1s);
    // The clock has reached 11.0 by now, while the report sent with the new rate still says 10.0.
    inputs.rate = 2.0;
    apply(10.0);
    // The rate change keeps the clock's own time; following the old report would send the comments
    // backwards.
    EXPECT_DOUBLE_EQ(engine->now(), 11.0);
    clock.advance(500ms);
    EXPECT_DOUBLE_EQ(engine->now(), 12.0);
    // 0.9 s behind: 2 + 1.8, held at 3.
    apply(12.9);
    clock.advance(100ms);
    // The upper limit grows with the base rate, 1.5 × 2 = 3, so 0.1 s adds 0.3 to 12.0.
    EXPECT_DOUBLE_EQ(engine->now(), 12.3);
}

TEST_F(DanmakuOverlayEngineTest, AFontScaleChangeEmptiesTheScreenAndRemeasuresTheLast20s) {
    armed({engineComment(1.0, QStringLiteral("old")), engineComment(10.0, QStringLiteral("one")),
           engineComment(10.0, QStringLiteral("top"), 5)},
          10.0);
    engine->tick(10.5);
    ASSERT_EQ(engine->scrolling().size(), 1u);
    // Kept to tell a comment placed anew from the same one kept on screen.
    const std::uint64_t before = engine->scrolling().front().id;
    inputs.config = inputs.config.copyWith({.fontScale = 2.0});
    apply(10.5);
    // "old" joins "one": it was due before arming and skipped then, but the rebuild covers the 20
    // s before and its run lasts until 11.0.
    ASSERT_EQ(engine->scrolling().size(), 2u);
    EXPECT_NE(engine->scrolling().back().id, before);
    // The scale doubles the 18 px font to 36, giving 50.4 + 4 = 54.4.
    EXPECT_DOUBLE_EQ(engine->scrolling().back().height, 36 * 1.4 + 4);
    EXPECT_EQ(measure.keys->back(), QStringLiteral("36|top"));
    // The clock stayed where it was.
    EXPECT_DOUBLE_EQ(engine->now(), 10.0);
}

TEST_F(DanmakuOverlayEngineTest, OpacityRepaintsInPlaceAndSpeedOnlyReachesNewComments) {
    armed({engineComment(10.0, QStringLiteral("a")), engineComment(12.0, QStringLiteral("b"))},
          10.0);
    engine->tick(11.0);
    // Remembered at 11.0 and compared at the same time below, so a difference could come only from
    // the new config.
    const double x = engine->drawn().front().x;
    inputs.config = inputs.config.copyWith({.opacity = 0.3, .speed = 2.0});
    apply(10.0);
    engine->place(11.0);
    ASSERT_EQ(engine->drawn().size(), 1u);
    // Had the doubled speed reached the running comment, it would already be further left.
    EXPECT_DOUBLE_EQ(engine->drawn().front().x, x);
    EXPECT_DOUBLE_EQ(engine->drawn().front().picture->opacity, 0.3);
    engine->tick(12.0);
    // "a" keeps the duration it was dispatched with, 10 s; "b", dispatched after the change, gets
    // 10 / 2 = 5.
    EXPECT_DOUBLE_EQ(engine->scrolling().front().duration, 10);
    EXPECT_DOUBLE_EQ(engine->scrolling().back().duration, 5);
}

TEST_F(DanmakuOverlayEngineTest, CommentsDueWithoutAFrameWidthAreLost) {
    armed({engineComment(10.0, QStringLiteral("lost")), engineComment(10.5, QStringLiteral("kept"))},
          10.0);
    engine->setFrame(QRectF());
    // Dispatch passes over "lost" without placing it, since there is no width to lay it out in.
    engine->tick(10.0);
    engine->place(10.0);
    EXPECT_TRUE(engine->drawn().empty());
    engine->setFrame(QRectF(0, 0, 1000, 400));
    engine->tick(10.5);
    // "lost" is half a second late here, well inside the 10 s limit, yet it isn't tried again: a
    // comment is taken once.
    ASSERT_EQ(engine->scrolling().size(), 1u);
    EXPECT_EQ(engine->scrolling().front().comment.content, QStringLiteral("kept"));
}

// 3,600 comments, one a second over an hour, in all three kinds.
std::vector<DanmakuComment> engineHourOfComments() {
    std::vector<DanmakuComment> comments;
    // Every third comment, at 0, 3, 6 and so on, is a top one, and the rest scroll. Texts are
    // unique, so none is dropped as a repeat.
    for (int i = 0; i < 3600; ++i)
        comments.push_back(engineComment(i, QStringLiteral("c%1").arg(i), i % 3 == 0 ? 5 : 1));
    return comments;
}

TEST_F(DanmakuOverlayEngineTest, ANewListObjectResetsTheScreenWhileTheSameListKeepsIt) {
    armed(engineHourOfComments(), 100.0);
    engine->tick(101.0);
    // Both lists are added up because the kind depends on the comment's index; 100 and 101 both
    // happen to scroll.
    const size_t live = engine->scrolling().size() + engine->top().size();
    ASSERT_EQ(live, 2u);
    // The same list handed again changes nothing.
    apply(101.0);
    // Lists are told apart by object, not by content. The report 101.0 is exactly 1 s from the
    // clock at 100.0, so it is no jump, which would reset the screen by itself.
    EXPECT_EQ(engine->scrolling().size() + engine->top().size(), live);
    // An equal list made anew is another list: the screen clears and dispatch starts at the
    // report, with no backfill.
    inputs.comments = SharedList<DanmakuComment>(engineHourOfComments());
    apply(101.0);
    EXPECT_TRUE(engine->scrolling().empty());
    EXPECT_TRUE(engine->top().empty());
    engine->tick(101.0);
    // Just comment 101 appears; 100 lies before the report and stays away.
    EXPECT_EQ(engine->scrolling().size() + engine->top().size(), 1u);
}

TEST_F(DanmakuOverlayEngineTest, HandsEachUpcomingPictureOnceUntilDispatchStartsAfresh) {
    DanmakuDisplayConfig config;
    // Bottom comments are switched off, so "hidden" must not be handed over, though it falls
    // inside the time span.
    config.showBottom = false;
    armed({engineComment(5.0, QStringLiteral("now")), engineComment(5.4, QStringLiteral("soon"), 5),
           engineComment(5.45, QStringLiteral("hidden"), 4),
           engineComment(5.6, QStringLiteral("later"), 1, 0xFF0000)},
          5.0, true, config);
    std::vector<std::pair<DanmakuPictureKey, double>> handed;
    // Called once per picture to prepare, with its key, its size and the time it is due.
    const auto collect = [&handed](const DanmakuPictureKey& key, double width, double height,
                                   double due) {
        handed.push_back({key, due});
        // The sizes are the drawn comment's: the measured text and 4.
        EXPECT_DOUBLE_EQ(width, 10.0 * key.text.size() + 4);
        EXPECT_DOUBLE_EQ(height, 18 * 1.4 + 4);
    };
    engine->upcoming(5.5, collect);
    // "now" and "soon" are due by 5.5; "later", at 5.6, is not yet.
    ASSERT_EQ(handed.size(), 2u);
    // The key holds everything that changes the picture: text, colour, font size and opacity.
    EXPECT_EQ(handed[0].first, (DanmakuPictureKey{QStringLiteral("now"), 0xFFFFFF, 18, 0.8}));
    EXPECT_EQ(handed[1].first.text, QStringLiteral("soon"));
    EXPECT_DOUBLE_EQ(handed[1].second, 5.4);
    // A comment handed over is not handed again, nor one the dispatch took.
    engine->tick(5.5);
    engine->upcoming(6.0, collect);
    // Only "later" is new. The limit moved to 6.0, but "now" and "soon" were handed over before
    // and have since been dispatched.
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_EQ(handed[2].first, (DanmakuPictureKey{QStringLiteral("later"), 0xFF0000, 18, 0.8}));
    engine->upcoming(6.0, collect);
    EXPECT_EQ(handed.size(), 3u);
    // A jump starts dispatch afresh: the pictures ahead count again from there.
    const std::uint64_t restarts = engine->restarts();
    // The clock stands at 5.0, so a report 2 s back is a jump.
    apply(3.0);
    EXPECT_GT(engine->restarts(), restarts);
    handed.clear();
    engine->upcoming(5.5, collect);
    // "now" and "soon" come again, because the record of what was handed over starts anew with the
    // dispatch.
    EXPECT_EQ(handed.size(), 2u);
}

} // namespace
} // namespace kestro::test

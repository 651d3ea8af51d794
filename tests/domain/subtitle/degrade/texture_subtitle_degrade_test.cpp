// The degrade ladder: its judging of samples, its steps, undos and freezes, the canvas
// geometry it scales with, and the monitor that samples the engine for it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <memory>
#include <vector>

#include "domain/subtitle/texture_subtitle_degrade.h"
#include "toolkit/async/shared_future.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;
using L = SubtitleDegradeLevel;
using C = DegradeCause;

// Carries no render timing, so a decision on such samples can only come from dropped frames. The
// count is the engine's running total, not the drops since the previous sample.
DegradeSample drops(microseconds at, qint64 count, double fps = 24, bool hwdec = true) {
    DegradeSample sample;
    sample.at = at;
    sample.steady = true;
    sample.fps = fps;
    sample.dropCount = count;
    sample.hwdec = hwdec;
    return sample;
}

// Carries no drop count, which leaves the render time as the one thing to judge. count is the
// number of renders the percentiles cover, and total the renders so far.
DegradeSample render(microseconds at, microseconds p95, qint64 count, qint64 total,
                     double fps = 25) {
    DegradeSample sample;
    sample.at = at;
    sample.steady = true;
    sample.fps = fps;
    sample.timing = RenderTiming{p95 / 2, p95, count, total};
    return sample;
}

// Anchors at `from`, then judges a sample 10 s later with `more` drops.
std::optional<DegradeDecision> judgeDrops(TextureSubtitleDegrader& degrader, microseconds from,
                                          qint64 base, qint64 more, bool hwdecLater = true,
                                          bool source = true) {
    // The first sample must only set the anchor, so the degrader may not hold an older anchor that
    // is ready to be judged. Its hwdec is always true; hwdecLater changes the second sample alone.
    EXPECT_EQ(degrader.observe(drops(from, base), source), std::nullopt);
    return degrader.observe(drops(from + 10s, base + more, 24, hwdecLater), source);
}

TEST(TextureSubtitleDegraderTest, DroppedFramesStepDownOnlyWithHardwareDecodingInBothSamples) {
    TextureSubtitleDegrader stepping;
    const auto stepped = judgeDrops(stepping, 10s, 100, 30);
    EXPECT_EQ(stepped, (DegradeDecision{std::nullopt, L::canvas075, C::frameDrops}));
    EXPECT_EQ(stepped->toString(), "DegradeDecision(step to canvas_075, frame_drops)");
    EXPECT_EQ(stepping.steps(), 1);
    EXPECT_EQ(stepping.level(), L::canvas075);
    // 30 drops among the 10 s x 24 fps = 240 frames expected: 30 / 240 = 0.125.
    EXPECT_DOUBLE_EQ(*stepping.lastDropRate(), 0.125);

    TextureSubtitleDegrader software;
    EXPECT_EQ(judgeDrops(software, 10s, 100, 30, false), std::nullopt);
    // The rate is still measured and reported under software decoding; what is withheld is the
    // step.
    EXPECT_DOUBLE_EQ(*software.lastDropRate(), 0.125);
    EXPECT_EQ(software.steps(), 0);

    // Nine drops are never bad, at any rate.
    TextureSubtitleDegrader few;
    // At 1 fps the 10 s span holds 10 frames, so 9 drops make a rate of 0.9 and still fall under
    // the minimum count.
    DegradeSample slow = drops(10s, 0, 1);
    few.observe(slow, true);
    EXPECT_EQ(few.observe(drops(20s, 9, 1), true), std::nullopt);
    EXPECT_DOUBLE_EQ(*few.lastDropRate(), 0.9);

    // Less than 10 s apart: no judgement, the anchor stays.
    TextureSubtitleDegrader early;
    early.observe(drops(10s, 0), true);
    EXPECT_EQ(early.observe(drops(19s, 100), true), std::nullopt);
    EXPECT_EQ(early.lastDropRate(), std::nullopt);
    // Judged against the anchor at 10 s, which the sample at 19 s did not replace. Had it moved,
    // only 1 s would have passed and there would be no decision.
    EXPECT_TRUE(early.observe(drops(20s, 100), true).has_value());
}

TEST(TextureSubtitleDegraderTest, ARenderLongerThanAFrameIsBadOverAFullWindowAfterTheBaseline) {
    struct Case {
        microseconds p95;
        qint64 count;
        qint64 totalLater;
        bool bad;
    };
    // At 25 fps a frame is 40,000 us. The baseline is the first sample's total, 100.
    for (const Case& c : std::vector<Case>{{40'001us, 60, 400, true},
                                           {40'000us, 60, 400, false},
                                           {40'001us, 59, 400, false},
                                           // The window began before the baseline.
                                           {40'001us, 350, 400, false}}) {
        TextureSubtitleDegrader degrader;
        // This first sample fixes the baseline of 100. It is unremarkable itself, so it brings no
        // decision.
        degrader.observe(render(10s, 1000us, 10, 100), true);
        const auto decision = degrader.observe(render(20s, c.p95, c.count, c.totalLater), true);
        EXPECT_EQ(decision.has_value(), c.bad) << c.p95.count() << " " << c.count;
        if (decision) {
            EXPECT_EQ(decision->cause, C::renderBudget);
        }
    }
    // Without an fps the frame time is that of 30 fps.
    TextureSubtitleDegrader unknownFps;
    DegradeSample first = render(10s, 1000us, 10, 100);
    first.fps.reset();
    unknownFps.observe(first, true);
    // 1 s / 30 is 33,333.3 us, so 33,334 us is just over the limit.
    DegradeSample later = render(20s, 33'334us, 60, 400);
    later.fps.reset();
    EXPECT_TRUE(unknownFps.observe(later, true).has_value());
}

TEST(TextureSubtitleDegraderTest, APendingStepIsCommittedTakenFurtherOrUndone) {
    struct Case {
        qint64 dropsAfter; // over 10 s at 24 fps: 24 drops = rate 0.1
        std::optional<DegradeDecision> decision;
        L level;
        bool frozen;
    };
    // The span holds 240 frames again: 24 drops are 0.1, 26 are 0.108 and 5 are 0.021. The pending
    // step had a rate of 0.2, so half of that, 0.1, is the most that counts as helping. One
    // decision can both commit the pending level and step to the next.
    for (const Case& c : std::vector<Case>{
             // 0.1 <= 0.5 x 0.2: it helped, and was still bad: commit and step on.
             {24, DegradeDecision{L::canvas075, L::sourceSize, C::frameDrops}, L::sourceSize, false},
             // 0.11: it did not help: back, frozen.
             {26, DegradeDecision{std::nullopt, L::none, C::frameDrops, true}, L::none, true},
             // Not bad any more: committed.
             {5, DegradeDecision{L::canvas075, std::nullopt, C::frameDrops}, L::canvas075, false},
         }) {
        TextureSubtitleDegrader degrader;
        // 48 / 240 = 0.2. The step falls on the second sample, at 20 s, and stays pending until a
        // later judgement.
        ASSERT_TRUE(judgeDrops(degrader, 10s, 0, 48).has_value()); // rate 0.2
        // The step holds judging for 4 s after it.
        EXPECT_EQ(degrader.observe(drops(23s, 48), true), std::nullopt);
        // 24 s is the first moment after the hold, so this sample becomes the new anchor and the
        // verdict comes at 34 s. The base of 48 carries the running count on.
        const auto decision = judgeDrops(degrader, 24s, 48, c.dropsAfter);
        EXPECT_EQ(decision, c.decision) << c.dropsAfter;
        EXPECT_EQ(degrader.level(), c.level);
        EXPECT_EQ(degrader.frozen(), c.frozen);
        EXPECT_EQ(degrader.done(), c.frozen);
    }
    EXPECT_EQ((DegradeDecision{std::nullopt, L::none, C::frameDrops, true}).toString(),
              "DegradeDecision(back to none, frame_drops, froze)");
    EXPECT_EQ((DegradeDecision{L::canvas075, L::sourceSize, C::renderBudget}).toString(),
              "DegradeDecision(commit canvas_075, step to source_size, render_budget)");
}

TEST(TextureSubtitleDegraderTest, ANewFileAbandonsAPendingStepAndASecondUndoGivesUp) {
    TextureSubtitleDegrader degrader;
    ASSERT_TRUE(judgeDrops(degrader, 10s, 0, 48).has_value());
    // A step that was not yet judged is taken back, since the new file gives no fair comparison.
    // The call returns the undo for the caller to apply; with nothing pending it returns none, as
    // the next call shows.
    const auto abandoned = degrader.newFile(30s);
    EXPECT_EQ(abandoned, (DegradeDecision{std::nullopt, L::none, C::frameDrops, false, true}));
    EXPECT_EQ(abandoned->toString(), "DegradeDecision(back to none, frame_drops, abandoned)");
    EXPECT_EQ(degrader.newFile(31s), std::nullopt);

    // First undo freezes for the file; a new file opens judging again.
    ASSERT_TRUE(judgeDrops(degrader, 40s, 0, 48).has_value());
    // The step fell at 50 s, so judging resumes at 54 s. Another 48 drops repeat the rate of 0.2,
    // which is above half of it, so the step is undone.
    ASSERT_TRUE(judgeDrops(degrader, 54s, 48, 48).value().froze);
    EXPECT_TRUE(degrader.done());
    // The step abandoned at 30 s does not count as an undo; otherwise this one would already be
    // the second.
    EXPECT_FALSE(degrader.gaveUp());
    degrader.newFile(70s);
    EXPECT_FALSE(degrader.done());
    ASSERT_TRUE(judgeDrops(degrader, 80s, 0, 48).has_value());
    ASSERT_TRUE(judgeDrops(degrader, 94s, 48, 48).value().froze);
    // The second undo is final. The new file below clears the freeze but not this, so done() stays
    // true.
    EXPECT_TRUE(degrader.gaveUp());
    degrader.newFile(110s);
    EXPECT_TRUE(degrader.done());
    // Steps at 20 s, 50 s and 90 s. The count is of steps taken, and undoing or abandoning one
    // does not lower it.
    EXPECT_EQ(degrader.steps(), 3);
}

TEST(TextureSubtitleDegraderTest, TheLadderAndItsBottom) {
    // The second argument tells whether the source size level is available. Without it, canvas075
    // leads straight to tessel.
    EXPECT_EQ(nextDegradeLevel(L::none, false), L::canvas075);
    EXPECT_EQ(nextDegradeLevel(L::canvas075, true), L::sourceSize);
    EXPECT_EQ(nextDegradeLevel(L::canvas075, false), L::tessel);
    EXPECT_EQ(nextDegradeLevel(L::sourceSize, false), L::tessel);
    EXPECT_EQ(nextDegradeLevel(L::tessel, true), std::nullopt);

    TextureSubtitleDegrader fromCanvas(L::canvas075);
    // The starting level came from the constructor and is not a pending step, so the decision has
    // nothing to commit. With no source level the step goes to tessel.
    EXPECT_EQ(judgeDrops(fromCanvas, 10s, 0, 48, true, false),
              (DegradeDecision{std::nullopt, L::tessel, C::frameDrops}));
    EXPECT_FALSE(fromCanvas.done()); // a step to the overlay is still judged
    // Starting at the bottom leaves no step to take and none to judge, unlike arriving there by a
    // step, which may still be undone.
    EXPECT_TRUE(TextureSubtitleDegrader(L::tessel).done());

    // An unsteady sample drops the anchor; a counter that went back re-anchors.
    TextureSubtitleDegrader restarted;
    restarted.observe(drops(10s, 500), true);
    // 10 is below the anchor's 500, as after a restart of the counter. A difference of -490 means
    // nothing, so this sample becomes the anchor.
    EXPECT_EQ(restarted.observe(drops(20s, 10), true), std::nullopt);
    DegradeSample paused = drops(30s, 40);
    paused.steady = false;
    EXPECT_EQ(restarted.observe(paused, true), std::nullopt);
    // The paused sample removed the anchor, so this one only sets a new one, although 20 s have
    // passed since the last steady sample. The 48 drops that follow are then judged over 10 s.
    EXPECT_EQ(restarted.observe(drops(40s, 40), true), std::nullopt);
    EXPECT_TRUE(restarted.observe(drops(50s, 88), true).has_value());
}

TEST(TextureCanvasGeometryTest, SourceScaleAndScaledCanvas) {
    const CanvasPixels hd{1920, 1080};
    // 360 / 1080 = 0.333 comes out as 0.3 and 720 / 1080 = 0.667 as 0.65. The tiny 100x100 source
    // is held at 0.25 instead of 0.09. A source as tall as the canvas gives no scale, nor does a
    // zero height, whose w / h is infinite as well.
    for (const auto& [h, w, scale] : std::vector<std::tuple<double, double, std::optional<double>>>{
             {360, 640, 0.3}, {720, 1280, 0.65}, {1080, 1440, std::nullopt}, {0, 640, std::nullopt},
             {100, 100, 0.25}}) {
        const std::optional<double> got = sourceCanvasScale(hd, h, w, w / h);
        ASSERT_EQ(got.has_value(), scale.has_value()) << h << "x" << w;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *scale) << h << "x" << w;
        }
    }
    // The sizes are valid here, so the infinite aspect alone must be enough to give none.
    EXPECT_EQ(sourceCanvasScale(hd, 360, 640, INFINITY), std::nullopt);

    EXPECT_EQ(scaledCanvas(hd, 0.3), (CanvasPixels{576, 324}));
    EXPECT_EQ(scaledCanvas({1080, 1920}, 0.3), (CanvasPixels{324, 576}));
    EXPECT_EQ(scaledCanvas(hd, 1.0), hd);
    // An unusable scale leaves the canvas as it is, just as 1.0 does.
    EXPECT_EQ(scaledCanvas(hd, NAN), hd);
    // 4 x 0.1 and 2 x 0.1 both fall below one pixel; each side is held at 2.
    EXPECT_EQ(scaledCanvas({4, 2}, 0.1), (CanvasPixels{2, 2}));
    // 5430 x 0.75 = 4072.5 rounds up to 4073, and 1527 x 0.75 = 1145.25 rounds down to 1145.
    EXPECT_EQ(scaledCanvas({5430, 1527}, 0.75).toString(), "4073x1145");
    EXPECT_EQ(hd.logical(2.0), QSizeF(960, 540));
}

TEST(DegradeSampleTest, TheEightPropertiesMakeOneSample) {
    // Three values test tolerance: the empty estimate makes container-fps the source of fps, a
    // speed of 1.04 still counts as normal, and the spaces around the decoder name do no harm.
    MpvPropertyTexts props{{"pause", "no"},          {"paused-for-cache", "no"},
                           {"seeking", "no"},        {"speed", "1.040000"},
                           {"estimated-vf-fps", ""}, {"container-fps", "23.976"},
                           {"frame-drop-count", "7"}, {"hwdec-current", " vaapi "}};
    DegradeSample sample = degradeSampleFrom(5s, props, std::nullopt);
    EXPECT_TRUE(sample.steady);
    EXPECT_DOUBLE_EQ(*sample.fps, 23.976);
    EXPECT_EQ(sample.dropCount, 7);
    EXPECT_TRUE(sample.hwdec);
    for (const auto& [name, value] : std::vector<std::pair<QString, QString>>{
             {"pause", "yes"}, {"seeking", ""}, {"speed", "1.06"}, {"speed", "fast"}}) {
        // Works on a copy, so each row changes one property of a sample that is otherwise steady.
        // An empty text for seeking is not taken as "no", and a speed that is no number is not
        // taken as 1.
        MpvPropertyTexts changed = props;
        changed[name] = value;
        EXPECT_FALSE(degradeSampleFrom(5s, changed, std::nullopt).steady) << name.toStdString();
    }
    // "no" names no decoder, a frame rate of 0 cannot be divided by, and an empty count is unknown
    // and must not read as zero drops.
    props["hwdec-current"] = "no";
    props["container-fps"] = "0";
    props["frame-drop-count"] = "";
    sample = degradeSampleFrom(5s, props, std::nullopt);
    EXPECT_FALSE(sample.hwdec);
    EXPECT_EQ(sample.fps, std::nullopt);
    EXPECT_EQ(sample.dropCount, std::nullopt);

    // No property texts at all is treated as unsteady, so the degrader does not judge on it.
    const DegradeSample missing = degradeSampleFrom(5s, std::nullopt, std::nullopt);
    EXPECT_FALSE(missing.steady);
    EXPECT_FALSE(missing.hwdec);
    EXPECT_EQ(missing.fps, std::nullopt);
}

TEST(TextureSubtitleMonitorTest, PollsEveryTwoSecondsWhileWatchingAndHandsDecisionsOn) {
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    TextureSubtitleDegrader degrader;
    bool watching = true;
    qint64 dropCount = 0;
    int reads = 0;
    std::vector<DegradeDecision> decisions;
    // The callbacks capture the locals above by reference. Those are declared first and so outlive
    // the monitor.
    TextureSubtitleMonitor monitor(
        TextureSubtitleMonitor::Callbacks{
            .degrader = [&] { return &degrader; },
            .readProperties = [&](QStringList names) -> QCoro::Task<std::optional<MpvPropertyTexts>> {
                ++reads;
                EXPECT_EQ(names, degradeSampleProperties());
                dropCount += 6; // 6 per 2 s at 24 fps: 0.125
                co_return MpvPropertyTexts{{"pause", "no"}, {"paused-for-cache", "no"},
                                           {"seeking", "no"}, {"speed", "1"},
                                           {"estimated-vf-fps", "24"},
                                           {"frame-drop-count", QString::number(dropCount)},
                                           {"hwdec-current", "vaapi"}};
            },
            .readTiming = []() -> QCoro::Task<std::optional<RenderTiming>> {
                co_return RenderTiming{1000us, 2000us, 10, 10};
            },
            .watching = [&] { return watching; },
            .sourceLevelAvailable = [] { return false; },
            .decide = [&](DegradeDecision decision) { decisions.push_back(decision); },
            .clock = {}},
        timers.starter());
    monitor.start();
    monitor.start();
    // The second start() must not add a timer, or the engine would be polled twice per period.
    EXPECT_EQ(timers.pending(), 1);
    // Judging waits 4 s after watching begins, then needs 10 s between samples.
    for (int i = 0; i < 8; ++i) {
        timers.advance(2s);
        // The reads are coroutines, so events are processed after each advance to let a poll
        // finish before the next one is due.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(reads, 8);
    // Eight polls reach 16 s: enough for the 4 s wait and one span of 10 s, but not for the hold
    // and the second span that another decision would need. The timing reports 10 renders, below
    // the 60 needed, so the cause must be the drops.
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_EQ(decisions[0], (DegradeDecision{std::nullopt, L::canvas075, C::frameDrops}));
    EXPECT_EQ(monitor.lastTiming(), (RenderTiming{1000us, 2000us, 10, 10}));
    EXPECT_DOUBLE_EQ(*monitor.lastDropRate(), 0.125);

    watching = false;
    timers.advance(2s);
    // No property is read while nothing is watched, even though the period has passed.
    EXPECT_EQ(reads, 8);
    monitor.stop();
    EXPECT_EQ(timers.pending(), 0);
}

// The owner of a monitor can go while a read is on its way; what comes back then reaches none
// of its callbacks.
TEST(TextureSubtitleMonitorTest, AReadThatAnswersAfterTheMonitorEndedCallsNothingFurther) {
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    TextureSubtitleDegrader degrader;
    // Kept by the test, so that a read stays open until the test answers it.
    SharedFuture<std::optional<MpvPropertyTexts>>::Promise answer;
    int timingReads = 0;
    int decisions = 0;
    auto monitor = std::make_unique<TextureSubtitleMonitor>(
        TextureSubtitleMonitor::Callbacks{
            .degrader = [&] { return &degrader; },
            .readProperties = [&](QStringList) -> QCoro::Task<std::optional<MpvPropertyTexts>> {
                // The captured promise is used before the suspension only. Afterwards the monitor,
                // and the lambda with it, may be gone, so nothing captured may be touched past
                // this point.
                co_return co_await answer.future();
            },
            .readTiming = [&]() -> QCoro::Task<std::optional<RenderTiming>> {
                ++timingReads;
                co_return RenderTiming{1000us, 2000us, 10, 10};
            },
            .watching = [] { return true; },
            .sourceLevelAvailable = [] { return false; },
            .decide = [&](DegradeDecision) { ++decisions; },
            .clock = {}},
        timers.starter());
    monitor->start();
    timers.advance(2s);
    QCoreApplication::processEvents();
    // Ends the monitor between the start of the read and its answer. The answer given next resumes
    // the waiting coroutine with its owner gone.
    monitor.reset();
    answer.complete(MpvPropertyTexts{{"pause", "no"}});
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // The properties did arrive, so a monitor still alive would have gone on to read the timing.
    // Zero shows that the chain stopped right after the answer.
    EXPECT_EQ(timingReads, 0);
    EXPECT_EQ(decisions, 0);
}

TEST(DegradeSourceSizeTest, PokesInOneTurnGiveOneRead) {
    int reads = 0;
    // Height comes first, in the size as well as in the change callback.
    DegradeSourceSize::Size size{360, 640};
    std::vector<std::pair<int, int>> changes;
    DegradeSourceSize source([&] { ++reads; return size; },
                             [&](int height, int width) { changes.emplace_back(height, width); });
    source.poke();
    source.poke();
    // poke() only asks for a read on the next turn of the event loop, which is how two pokes can
    // share one.
    EXPECT_EQ(reads, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{360, 640}}));

    // The same pair, a missing side or a zero tells nothing.
    for (const DegradeSourceSize::Size unchanged :
         {DegradeSourceSize::Size{360, 640}, DegradeSourceSize::Size{std::nullopt, 640},
          DegradeSourceSize::Size{0, 640}}) {
        size = unchanged;
        source.poke();
        QCoreApplication::processEvents();
    }
    // One read from before and one for each of the three pokes, since each had its own turn. The
    // value is read every time; it is the change callback that is held back.
    EXPECT_EQ(reads, 4);
    EXPECT_EQ(changes.size(), 1u);
    size = {720, 1280};
    source.poke();
    QCoreApplication::processEvents();
    // The unusable sizes in between do not stop a later valid pair from being reported.
    EXPECT_EQ(changes.back(), (std::pair<int, int>{720, 1280}));
}

} // namespace
} // namespace kestro

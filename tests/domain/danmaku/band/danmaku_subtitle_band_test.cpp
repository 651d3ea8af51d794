// Where the subtitles sit for the comment area: the band's source for each way subtitles are
// drawn, its share of the picture, the display area cut at its top, and the ASS header read.
#include <gtest/gtest.h>

#include <QCoroTask>
#include <chrono>
#include <memory>
#include <vector>

#include "domain/danmaku/danmaku_band_providers.h"
#include "domain/danmaku/danmaku_display_config.h"
#include "domain/danmaku/danmaku_subtitle_band.h"
#include "domain/subtitle/subtitle_notifier.h"
#include "support/qstring_printing.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "toolkit/state/provider_container.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// The codec tells bitmap subtitles from text ones, and mpvCanRender says whether libmpv is able to
// draw the track.
SubtitleTrackInfo bandTrack(const char* id, const char* codec, bool mpvCanRender = true) {
    SubtitleTrackInfo track;
    track.id = QString::fromLatin1(id);
    track.codec = QString::fromLatin1(codec);
    track.mpvCanRender = mpvCanRender;
    return track;
}

// A nullopt selection stands for no track at all, which is a different state from the explicit
// SubtitleTrackInfo::off(). appliesStyle says whether libmpv is handed the user's style.
SubtitleState bandState(std::optional<SubtitleTrackInfo> selected, bool mpvOwnsAll,
                        bool appliesStyle = true) {
    SubtitleState state;
    state.selectedTrack = std::move(selected);
    state.mpvOwnsAllSubtitles = mpvOwnsAll;
    state.mpvAppliesSubtitleStyle = appliesStyle;
    return state;
}

DanmakuDisplayConfig areaConfig(double displayArea, bool avoid = true) {
    return DanmakuDisplayConfig{}.copyWith({.displayArea = displayArea, .avoidSubtitles = avoid});
}

// The frame is 1000 high, so a share reads directly as pixels: 0.2 of it is 200.
const QRectF kBandFrame(0, 0, 1600, 1000);

TEST(DanmakuSubtitleBandTest, PicksWhoDrawsTheSubtitles) {
    struct Case {
        const char* name;
        std::optional<SubtitleTrackInfo> track;
        bool mpvOwnsAll;
        bool simplified;
        SubtitleBandSource source;
    };
    // The flags matter per codec. A bitmap track is drawn by libmpv even when it does not own all
    // subtitles, provided it can render it; for text and ASS, ownership decides between libmpv and
    // the overlay, and simplified turns libmpv's ASS into plain text.
    const Case cases[] = {
        {"no track", std::nullopt, true, false, SubtitleBandSource::none},
        {"off", SubtitleTrackInfo::off(), true, false, SubtitleBandSource::none},
        {"bitmap drawn", bandTrack("2", "hdmv_pgs_subtitle"), false, false,
         SubtitleBandSource::mpvBitmap},
        {"bitmap not drawn", bandTrack("2", "hdmv_pgs_subtitle", false), false, false,
         SubtitleBandSource::none},
        {"ass by libmpv", bandTrack("1", "ass"), true, false, SubtitleBandSource::mpvAss},
        {"ass simplified", bandTrack("1", "ass"), true, true, SubtitleBandSource::mpvText},
        {"srt by libmpv", bandTrack("1", "subrip"), true, false, SubtitleBandSource::mpvText},
        {"srt by the overlay", bandTrack("1", "subrip"), false, false,
         SubtitleBandSource::overlayText},
        {"ass by the overlay", bandTrack("1", "ass"), false, false,
         SubtitleBandSource::overlayText},
    };
    // Smaller than a full frame and passed to every case, so a band without a rectangle has
    // dropped it rather than never been given one.
    const QRectF rect(0, 100, 1600, 800);
    for (const Case& c : cases) {
        const SubtitleState state = bandState(c.track, c.mpvOwnsAll);
        const DanmakuSubtitleBand band =
            DanmakuSubtitleBand::of(c.simplified, defaultAssScriptLayout(), rect,
                                    SubtitleStyle{}, state, 1.0);
        EXPECT_EQ(band.source, c.source) << c.name;
        // A layout goes into every call as well; the band keeps it just for ASS drawn by libmpv,
        // the one source measured by it.
        EXPECT_EQ(band.assLayout.has_value(), c.source == SubtitleBandSource::mpvAss) << c.name;
        // The app's overlay lays its lines out in its own frame, not the picture's rectangle.
        EXPECT_EQ(band.videoRect.has_value(), c.source != SubtitleBandSource::overlayText &&
                                                  c.source != SubtitleBandSource::none)
            << c.name;
        // The key is made from the state, which knows nothing of the simplified flag. The
        // simplified ASS case therefore still has a key, although its band carries no layout.
        EXPECT_EQ(assScriptKeyFor(state, QStringLiteral("file:///a.mkv")).has_value(),
                  c.source == SubtitleBandSource::mpvAss || std::string(c.name) == "ass simplified")
            << c.name;
    }
    // The rectangle given here must be dropped, or the band would not compare equal to none().
    EXPECT_EQ(DanmakuSubtitleBand::of(false, std::nullopt, rect, SubtitleStyle{},
                                      bandState(std::nullopt, true), 1.0),
              DanmakuSubtitleBand::none());
    EXPECT_EQ(toString(SubtitleBandSource::mpvAss), QStringLiteral("SubtitleBandSource.mpvAss"));
    EXPECT_EQ(DanmakuSubtitleBand::none().toString(),
              QStringLiteral("DanmakuSubtitleBand(SubtitleBandSource.none, SubtitleStyle(fontScale: "
                             "1.0, verticalPositionPercent: 0.06, delayMs: 0), 1.0, null, null)"));
}

TEST(DanmakuSubtitleBandTest, BitmapSubtitlesTakeAFifthAndCutTheAreaThere) {
    const DanmakuSubtitleBand band =
        DanmakuSubtitleBand::of(false, std::nullopt, std::nullopt, SubtitleStyle{},
                                bandState(bandTrack("2", "dvd_subtitle"), false), 1.0);
    // At the default style, scale 1 and position 0.06, bitmap subtitles take 0.20 of the height,
    // so 200 of 1000 pixels.
    EXPECT_NEAR(band.fractionOf(1000), 0.20, 1e-12);
    const QRectF frame(0, 0, 1600, 1000);
    // The area ends at the band's top, 1 - 0.20 = 0.8, unless the option asks for less: 0.5 below
    // already stays clear of the subtitles and is kept.
    EXPECT_NEAR(danmakuDisplayArea(band, areaConfig(1.0), frame), 0.8, 1e-12);
    EXPECT_DOUBLE_EQ(danmakuDisplayArea(band, areaConfig(0.5), frame), 0.5);
    // With avoidance switched off the band is ignored and the option's whole area stands.
    EXPECT_DOUBLE_EQ(danmakuDisplayArea(band, areaConfig(1.0, false), frame), 1.0);
    EXPECT_DOUBLE_EQ(danmakuDisplayArea(DanmakuSubtitleBand::none(), areaConfig(1.0), frame), 1.0);
    // A picture without height gives 0.
    EXPECT_DOUBLE_EQ(band.fractionOf(0), 0);
    // Lifted by 0.1 of the picture the user's bitmap subtitles rise ten whole percent.
    SubtitleStyle lifted;
    // The default position is 0.06, so 0.16 is the lift of 0.10 that leads the sum below. With
    // scale 2 the sum is 0.10 + 0.08 + 0.18 = 0.36, against 0.20 at the defaults.
    lifted.verticalPositionPercent = 0.16;
    lifted.fontScale = 2.0;
    const DanmakuSubtitleBand raised =
        DanmakuSubtitleBand::of(false, std::nullopt, std::nullopt, lifted,
                                bandState(bandTrack("2", "dvd_subtitle"), false), 1.0);
    EXPECT_NEAR(raised.fractionOf(1000), 0.10 + 0.08 + 3 * 0.06, 1e-12);
}

TEST(DanmakuSubtitleBandTest, MeasuresEachSourceInItsOwnTerms) {
    SubtitleStyle large;
    large.fontScale = 1.5;
    // ASS without a header read: the default layout, (15 + 2 × 24 + 2) / 288 at scale 1.
    const DanmakuSubtitleBand ass =
        DanmakuSubtitleBand::of(false, std::nullopt, std::nullopt, SubtitleStyle{},
                                bandState(bandTrack("1", "ass"), true), 1.0);
    EXPECT_DOUBLE_EQ(ass.fractionOf(720), 65.0 / 288);
    // When libmpv is not handed the user's style, the user's scale does not move the band.
    const DanmakuSubtitleBand unstyled =
        DanmakuSubtitleBand::of(false, std::nullopt, std::nullopt, large,
                                bandState(bandTrack("1", "ass"), true, false), 1.0);
    // The band stores the default style in place of the user's, so two bands that differ in an
    // unapplied scale compare equal.
    EXPECT_EQ(unstyled.style, SubtitleStyle{});
    EXPECT_DOUBLE_EQ(unstyled.fractionOf(720), 65.0 / 288);
    const DanmakuSubtitleBand styled =
        DanmakuSubtitleBand::of(false, std::nullopt, std::nullopt, large,
                                bandState(bandTrack("1", "ass"), true), 1.0);
    // The scale acts on the two lines and their outline, 50 units, but not on the margin of 15:
    // (15 + 75) / 288 = 0.3125.
    EXPECT_DOUBLE_EQ(styled.fractionOf(720), (15 + 1.5 * 50) / 288);
    // The same ASS track with simplified set is measured as plain text: its resting position plus
    // two lines.
    const DanmakuSubtitleBand text =
        DanmakuSubtitleBand::of(true, std::nullopt, std::nullopt, SubtitleStyle{},
                                bandState(bandTrack("1", "ass"), true), 1.0);
    EXPECT_DOUBLE_EQ(text.fractionOf(720), plainTextRestingFraction(SubtitleStyle{}) +
                                               2 * mpvPlainTextLineFraction(SubtitleStyle{}));
    // The overlay's two lines of 0.04 × scale, 1.4 high, under the text scaling.
    const DanmakuSubtitleBand overlay =
        DanmakuSubtitleBand::of(false, std::nullopt, QRectF(0, 0, 10, 10), large,
                                bandState(bandTrack("1", "subrip"), false), 1.25);
    // The lines alone come to 2 × 0.04 × 1.5 × 1.4 × 1.25 = 0.21 of the height. The 10 × 10
    // rectangle given above plays no part, since the overlay's band drops it.
    EXPECT_NEAR(overlay.fractionOf(800),
                plainTextRestingFraction(large) + 2 * 0.04 * 1.5 * 1.4 * 1.25, 1e-12);
    // The two shares are taken of the height 800: 0.05 gives 40 px of rest and 0.06 a font of 48
    // px. Two lines of 48 × 1.4 × 1.25 = 84 px then make 208 px in all.
    EXPECT_NEAR(restingTopPx(2, 1.25, 0.05, 0.06, 800), 40 + 2 * 48 * 1.4 * 1.25, 1e-9);
}

TEST(DanmakuSubtitleBandTest, MeasuresInTheSubtitlesRectangleAndNeverWidensTheArea) {
    // A bitmap band at the default style is a flat 0.2 of its rectangle, which keeps the expected
    // areas easy to work out.
    const SubtitleState bitmap = bandState(bandTrack("2", "dvd_subtitle"), false);
    struct Case {
        QRectF rect;
        double displayArea;
        double area;
    };
    // The subtitle top is the rectangle's bottom less 0.2 of its height, divided by the frame's
    // 1000. For the rectangle from 300 to 1300 that is 1300 - 200 = 1100, past the frame, so the
    // option stands. For the one from -2000 to -500 it is -500 - 300 = -800, which is clamped to
    // 0.
    const Case cases[] = {
        // The picture's lower half: subtitles from 1000 - 0.2 × 500 = 900.
        {QRectF(0, 500, 1600, 500), 1.0, 0.9},
        // Below the frame: the subtitle top lies under its bottom, capped at the option.
        {QRectF(0, 300, 1600, 1000), 0.5, 0.5},
        {QRectF(0, 300, 1600, 1000), 1.0, 1.0},
        // Reaching above the frame's top: no comment area.
        {QRectF(0, -2000, 1600, 1500), 1.0, 0.0},
        // An empty rectangle: the frame itself.
        {QRectF(0, 500, 0, 500), 1.0, 0.8},
    };
    for (const Case& c : cases) {
        const DanmakuSubtitleBand band =
            DanmakuSubtitleBand::of(false, std::nullopt, c.rect, SubtitleStyle{}, bitmap, 1.0);
        EXPECT_NEAR(danmakuDisplayArea(band, areaConfig(c.displayArea), kBandFrame), c.area,
                    1e-12)
            << c.rect.y() << " " << c.displayArea;
    }
    // The overlay's band drops the rectangle and measures in the frame.
    const DanmakuSubtitleBand overlay = DanmakuSubtitleBand::of(
        false, std::nullopt, QRectF(0, 500, 1600, 500), SubtitleStyle{},
        bandState(bandTrack("1", "subrip"), false), 1.0);
    // Had the rectangle been kept, the band would be a share of its 500 pixels; the expected value
    // uses the frame's 1000.
    EXPECT_NEAR(danmakuDisplayArea(overlay, areaConfig(1.0), kBandFrame),
                1 - overlay.fractionOf(1000), 1e-12);
    // A frame without height offers nothing to measure in, and the option's area comes back
    // unchanged.
    EXPECT_DOUBLE_EQ(danmakuDisplayArea(overlay, areaConfig(1.0), QRectF(0, 0, 100, 0)), 1.0);
}

// A header reader the test scripts: each read takes the next answer, none once they run out.
struct ScriptedHeaderReads {
    std::vector<std::optional<QString>> answers;
    // The track ids asked for, in order. The length doubles as the index of the next answer, so
    // clearing the list also starts the answers over.
    std::vector<QString> tracks;
};

// A coroutine's parameters live in its frame, so both are taken by value; the shared pointer keeps
// the script alive for as long as a read exists.
QCoro::Task<std::optional<QString>> scriptedHeaderRead(std::shared_ptr<ScriptedHeaderReads> reads,
                                                       QString trackId) {
    // Taken before the push, so that the first read gets answer 0.
    const size_t index = reads->tracks.size();
    reads->tracks.push_back(trackId);
    co_return index < reads->answers.size() ? reads->answers[index] : std::nullopt;
}

// The order of the members matters: the timers are built on the clock, and the reader provided to
// the container uses both the timers and the reads.
class SelectedAssScriptTest : public ::testing::Test {
protected:
    // Must run before the first watch of the script. The reader shares the reads object instead of
    // copying it, so the test sees every id it asked for.
    void provideReader() {
        container.provide(assScriptHeaderReaderProvider,
                          std::make_shared<AssScriptHeaderReader>(AssScriptHeaderReader{
                              [reads = reads](QString trackId) {
                                  return scriptedHeaderRead(reads, std::move(trackId));
                              },
                              timers.starter()}));
    }

    // The read waits on the timers and resumes from the event loop.
    void passWait(std::chrono::milliseconds wait) {
        // A pending timer shows that the last read has answered none and the next wait has begun.
        // Advancing the clock earlier would pass the time before there was a timer to fire.
        ASSERT_TRUE(processEventsUntil([&] { return timers.pending() == 1; }));
        // Counted before the clock moves, because the read may already happen inside advance().
        const size_t before = reads->tracks.size();
        timers.advance(wait);
        ASSERT_TRUE(processEventsUntil([&] { return reads->tracks.size() > before; }));
    }

    ScriptedClock clock;
    ScriptedTimers timers{clock};
    std::shared_ptr<ScriptedHeaderReads> reads = std::make_shared<ScriptedHeaderReads>();
    ProviderContainer container;
    const AssScriptKey key{QStringLiteral("file:///a.mkv"), QStringLiteral("3")};
};

TEST_F(SelectedAssScriptTest, TakesTheHeaderThatArrivesAtTheThirdRead) {
    reads->answers = {std::nullopt, std::nullopt,
                      QStringLiteral("[Script Info]\nPlayResY: 720\n\n[V4+ Styles]\n"
                                     "Format: Name, Fontsize, Alignment, MarginV, Outline, ScaleY\n"
                                     "Style: Default,40,2,30,3,100\n")};
    provideReader();
    const std::shared_ptr<SelectedAssScript> script =
        container.watch(selectedAssScriptProvider, key);
    // The first read starts within watch() itself, before the event loop has run.
    EXPECT_EQ(reads->tracks.size(), 1u);
    EXPECT_TRUE(script->state().isLoading());
    passWait(300ms);
    EXPECT_EQ(reads->tracks.size(), 2u);
    passWait(1s);
    ASSERT_TRUE(processEventsUntil([&] { return !script->state().isLoading(); }));
    const std::optional<AssScriptLayout>& layout = *script->state().valueOrNull();
    ASSERT_TRUE(layout.has_value());
    // The height comes from the script's own PlayResY, not from the default layout's 288.
    EXPECT_DOUBLE_EQ(layout->playResY, 720);
    EXPECT_EQ(reads->tracks, (std::vector<QString>(3, QStringLiteral("3"))));
    // Once a header has arrived the remaining 3 s wait is not started.
    EXPECT_EQ(timers.pending(), 0);
    // The same key while held is the same read.
    EXPECT_EQ(container.watch(selectedAssScriptProvider, key), script);
}

TEST_F(SelectedAssScriptTest, GivesUpAfterFourReadsAndStopsWhenLetGo) {
    provideReader();
    std::shared_ptr<SelectedAssScript> script = container.watch(selectedAssScriptProvider, key);
    // No answers are scripted, so each read gets none and the schedule runs to its end.
    for (const std::chrono::milliseconds wait : {300ms, 1000ms, 3000ms})
        passWait(wait);
    ASSERT_TRUE(processEventsUntil([&] { return !script->state().isLoading(); }));
    EXPECT_EQ(reads->tracks.size(), 4u);
    EXPECT_EQ(timers.started, (std::vector<std::chrono::milliseconds>{300ms, 1000ms, 3000ms}));
    // Running out of reads settles as a value without a layout, which leaves the band to use the
    // default one, and not as a failure.
    ASSERT_TRUE(script->state().hasValue());
    EXPECT_FALSE(script->state().valueOrNull()->has_value());

    // Starts the count over for the second file.
    reads->tracks.clear();
    // The same track id in another file is another key, so the reads begin again with the first
    // wait.
    const AssScriptKey other{QStringLiteral("file:///b.mkv"), QStringLiteral("3")};
    script = container.watch(selectedAssScriptProvider, other);
    passWait(300ms);
    // One read on watching and one after 300 ms.
    EXPECT_EQ(reads->tracks.size(), 2u);
    // Let go during the 1 s wait: no further read.
    ASSERT_TRUE(processEventsUntil([&] { return timers.pending() == 1; }));
    // This drops the last hold on the script while its timer is known to be pending, so the
    // release falls inside the wait.
    script.reset();
    timers.advance(1s);
    // Time for a read that was wrongly still queued to show up before the count is checked.
    processEventsFor(100ms);
    EXPECT_EQ(reads->tracks.size(), 2u);
    // Letting go also withdraws the timer.
    EXPECT_EQ(timers.pending(), 0);
}

} // namespace
} // namespace kestro::test

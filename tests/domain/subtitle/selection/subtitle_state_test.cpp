// The subtitle snapshot's own rules and the holder's waits that need no engine.
#include <gtest/gtest.h>

#include "domain/subtitle/subtitle_notifier.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;

// Pins which of native drawing and the overlay a SubtitleState picks for its selected track, and
// how copyWith treats fields that are left out or cleared. These checks use plain values, with
// tracks that vary by id, codec and whether mpv can render them. The last test instead runs a
// SubtitleNotifier on scripted timers, so a three second wait ends without three real seconds
// passing.
SubtitleTrackInfo track(QString id, QString codec, bool canRender) {
    SubtitleTrackInfo t;
    t.id = std::move(id);
    t.title = QStringLiteral("T");
    t.codec = std::move(codec);
    t.mpvCanRender = canRender;
    return t;
}

TEST(SubtitleStateTest, NativeDrawingAndTheOverlayFollowTheTrackKindAndOwnership) {
    struct Case {
        const char* name;
        std::optional<SubtitleTrackInfo> selected;
        bool ownsAll;
        bool native;
        bool overlay;
    };
    // No row expects both outputs. Ownership alone does not decide: the drawable bitmap goes
    // native although ownsAll is false, and the last text row falls back to the overlay although
    // ownsAll is true, because mpv cannot render it.
    const std::vector<Case> cases{
        {"nothing", std::nullopt, true, false, false},
        {"Off", SubtitleTrackInfo::off(), true, false, false},
        {"drawable bitmap", track("1", "hdmv_pgs_subtitle", true), false, true, false},
        {"undrawable bitmap", track("1", "hdmv_pgs_subtitle", false), true, false, false},
        {"text, the app draws text", track("2", "subrip", true), false, false, true},
        {"text, the engine owns all", track("2", "subrip", true), true, true, false},
        {"text the engine cannot draw", track("2", "subrip", false), true, false, true},
    };
    for (const Case& c : cases) {
        SubtitleState state;
        state.selectedTrack = c.selected;
        state.mpvOwnsAllSubtitles = c.ownsAll;
        EXPECT_EQ(state.useNativeRendering(), c.native) << c.name;
        EXPECT_EQ(state.showTesselOverlay(), c.overlay) << c.name;
    }
}

TEST(SubtitleStateTest, CopyWithKeepsAbsentFieldsAndOnlyTheFlagsEmptyThem) {
    SubtitleState state;
    state.selectedTrack = track("1", "subrip", true);
    state.droppedImageTrack = track("3", "dvd_subtitle", false);
    const SubtitleState kept = state.copyWith({.isLoading = true});
    EXPECT_EQ(kept.selectedTrack, state.selectedTrack);
    EXPECT_TRUE(kept.isLoading);
    // A replacement track is passed together with its clear flag, so the nullopt expected below
    // shows that the flag wins over the value.
    const SubtitleState cleared = state.copyWith(
        {.selectedTrack = track("2", "subrip", true), .clearSelectedTrack = true,
         .clearDroppedImageTrack = true});
    EXPECT_EQ(cleared.selectedTrack, std::nullopt);
    EXPECT_EQ(cleared.droppedImageTrack, std::nullopt);
    EXPECT_EQ(SubtitleTrackInfo::off().toString(),
              QStringLiteral("SubtitleTrackInfo(no, \"Off\", lang=null, codec=null, ext=false, "
                             "ff=null, src=null, native=true)"));
}

TEST(SubtitleStateTest, WaitingForExternalTracksEndsAfterThreeSeconds) {
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    SubtitleNotifier subtitles(timers.starter());
    // An empty list leaves nothing to wait for, so this completes with true before any timer is
    // advanced.
    EXPECT_TRUE(test::runTask(subtitles.whenExternalTracksListed({})));

    const SharedFuture<bool> waiting =
        test::startTask(subtitles.whenExternalTracksListed({QStringLiteral("Movie.en.srt")}));
    timers.advance(2999ms);
    // The predicate never holds, so the event loop runs for the full 10 ms and a wait that ended
    // too early would have time to show up as finished.
    test::processEventsUntil([] { return false; }, 10ms);
    EXPECT_FALSE(waiting.isFinished());
    timers.advance(1ms);
    // The future is passed as a parameter rather than captured, so the coroutine frame keeps its
    // own copy across the suspension.
    EXPECT_FALSE(test::runTask([](SharedFuture<bool> f) -> QCoro::Task<bool> {
        co_return co_await f;
    }(waiting)));
    EXPECT_EQ(timers.pending(), 0);
}

} // namespace
} // namespace kestro

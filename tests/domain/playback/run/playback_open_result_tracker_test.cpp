/*
 * Drives PlaybackOpenResultTracker through open attempts on a scripted clock and checks which
 * events it reports. begin() opens an attempt and flushes the one before it; openingPlayer() and
 * started() move it on, and a failure, a timeout or a flush can end it. A started attempt is
 * reported once the picture check has an answer or its wait runs out. Reports go out
 * asynchronously, so tests call results(), which runs the event loop, before they read `events`.
 */
#include <QCoroTimer>
#include <gtest/gtest.h>

#include "domain/playback/run/playback_open_result_tracker.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;

// One tracker on a scripted clock; the events it reports land in `events`.
class PlaybackOpenResultTrackerTest : public ::testing::Test {
protected:
    // The clock, timers, picture and events are declared before the tracker because its callbacks
    // and timer starter use them.
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    PictureCheck picture = PictureCheck::pending;
    std::vector<PlaybackOpenResultEvent> events;
    PlaybackOpenResultTracker tracker{{
        [this](PlaybackOpenResultEvent event) -> QCoro::Task<> {
            events.push_back(std::move(event));
            co_return;
        },
        []() -> QCoro::Task<PlaybackOpenEngineFacts> {
            // The engine's answer is fixed at h264, so any other codec in an event was taken from
            // the failure.
            PlaybackOpenEngineFacts facts;
            facts.codec = QStringLiteral("h264");
            co_return facts;
        },
        [] { return PlaybackOpenResultTracker::TlsAndOutput{QStringLiteral("verified"),
                                                            QStringLiteral("textureDefault")}; },
        [this] { return picture; },
        timers.starter(),
    }};

    static SharedFuture<std::optional<SourceType>> webdav() {
        return SharedFuture<std::optional<SourceType>>::ready(std::optional(SourceType::webdav));
    }
    // Reports are sent without the caller awaiting them.
    void settleLoop() { test::runTask(QCoro::sleepFor(0ms)); }
    // The list is never cleared: it holds the results of the whole test so far, not those since
    // the last call.
    QStringList results() {
        settleLoop();
        QStringList out;
        for (const auto& event : events)
            out << toWire(event.result);
        return out;
    }
};

TEST_F(PlaybackOpenResultTrackerTest, AnAttemptThatNeverStartedIsAbandonedFromTenSecondsOn) {
    tracker.begin(webdav());
    tracker.openingPlayer();
    clock.advance(9s);
    tracker.begin(webdav()); // flushes the first: 9 s is not abandoned
    // The second attempt begins at 9 s and is flushed at 19 s. Its age is exactly 10 s, so the
    // limit is inclusive and counts from its own begin(), even though openingPlayer() was not
    // called for it.
    clock.advance(10s);
    tracker.flush();
    EXPECT_EQ(results(), QStringList({"abandoned"}));
    EXPECT_EQ(events[0].sourceType, "webdav");
}

TEST_F(PlaybackOpenResultTrackerTest, EachAttemptReportsOnceWhateverFollows) {
    tracker.begin(webdav());
    tracker.openingPlayer();
    clock.advance(1500ms);
    tracker.started(); // the picture is not known yet: waits
    picture = PictureCheck::picture;
    tracker.pictureCheckChanged();
    tracker.pictureCheckChanged();
    tracker.failed(OpenFailureKind::playerFailed, std::nullopt, std::nullopt);
    tracker.timedOut();
    tracker.flush();
    ASSERT_EQ(results(), QStringList({"ok"}));
    EXPECT_EQ(events[0].timeToFirstFrame, 1500ms);
    EXPECT_EQ(events[0].codec, "h264");
    EXPECT_EQ(events[0].vo, "textureDefault");
    // The wait for the picture is cancelled once the check answers, so no timer is left to report
    // again.
    EXPECT_EQ(timers.pending(), 0);
}

TEST_F(PlaybackOpenResultTrackerTest, APendingPictureSettlesAsUnverifiedAfterThirtySeconds) {
    tracker.begin(webdav());
    tracker.openingPlayer();
    tracker.started();
    // The picture stays pending throughout: 29 s reports nothing, and the thirtieth second settles
    // the attempt.
    timers.advance(29s);
    EXPECT_TRUE(results().isEmpty());
    timers.advance(1s);
    EXPECT_EQ(results(), QStringList({"unverified"}));
}

TEST_F(PlaybackOpenResultTrackerTest, FailuresCarryTheirKindAndTheCodecThatFailed) {
    tracker.begin(webdav());
    tracker.openingPlayer();
    tracker.failed(OpenFailureKind::unsupportedVideoCodec, std::nullopt,
                   UnsupportedVideo{QStringLiteral("rv40"), UnsupportedVideoKind::codec});
    tracker.begin(webdav());
    // This failure comes before openingPlayer() and is still reported. With an empty codec name,
    // the unknownRealVideo kind supplies "realvideo".
    tracker.failed(OpenFailureKind::unsupportedVideoCodec, std::nullopt,
                   UnsupportedVideo{QString(), UnsupportedVideoKind::unknownRealVideo});
    tracker.begin(webdav());
    tracker.openingPlayer();
    tracker.timedOut();
    // Three results for three attempts: the begin() after a failure adds no second event for the
    // attempt that already reported.
    EXPECT_EQ(results(), QStringList({"unsupported_video_codec", "unsupported_video_codec",
                                      "timeout"}));
    EXPECT_EQ(events[0].codec, "rv40");
    EXPECT_EQ(events[1].codec, "realvideo");
    // A timeout is no failure value: it carries the engine's codec.
    EXPECT_EQ(events[2].codec, "h264");
}

} // namespace
} // namespace kestro

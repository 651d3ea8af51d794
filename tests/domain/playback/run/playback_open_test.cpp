#include <gtest/gtest.h>

#include "domain/playback/run/playback_exit_work.h"
#include "domain/playback/run/scripted_run.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

struct OpenFixture : ::testing::Test, test::ScriptedRun {
    std::vector<PlaybackOpenResultEvent> events;
    QStringList stills;

    void SetUp() override {
        start();
        // Nothing opened yet: the run starts from its first attempt.
        run->open.openPhase = PlayerOpenPhase::resolving;
        run->resume.resumeSettled = false;
        run->report.playbackObserved = false;
        services.reportOpenResult = [this](PlaybackOpenResultEvent event) -> QCoro::Task<> {
            events.push_back(std::move(event));
            co_return;
        };
        services.thumbnails = PlaybackThumbnails{
            [this](QString, QString, QString, QByteArray bytes) -> QCoro::Task<std::optional<QString>> {
                stills << QStringLiteral("thumb %1").arg(bytes.size());
                co_return std::nullopt;
            },
            [this](QString, QString, QByteArray) -> QCoro::Task<std::optional<QString>> {
                stills << QStringLiteral("hero");
                co_return std::nullopt;
            },
            {},
            {}};
    }
    // The engine plays at `position`, as the screen hands its state to the run.
    void frame(microseconds position) {
        play(position);
        run->opener().onEngineState(session.playerState);
        run->opener().onPosition(position);
        settle();
    }
};

// One flow through the run: the attempt opens the item's URL, the first frame starts it and
// reports the open once the picture is seen, progress is saved at the playhead, and the exit
// writes the last position and sends one stop report with it.
TEST_F(OpenFixture, AnOpenReachesTheFirstFrameSavesProgressAndStopsOnce) {
    spawn(run->opener().runOpenAttempt(), QStringLiteral("test"));
    settle();
    ASSERT_EQ(session.opens.size(), 1u);
    EXPECT_EQ(session.opens[0].url, QStringLiteral("http://127.0.0.2/m.mkv"));
    EXPECT_EQ(run->open.openPhase, PlayerOpenPhase::starting);
    EXPECT_FALSE(run->open.openInFlight);

    frame(1s);
    EXPECT_EQ(run->open.openPhase, PlayerOpenPhase::started);
    EXPECT_TRUE(run->resume.resumeSettled);
    session.picture = PictureCheck::picture;
    run->opener().results().pictureCheckChanged();
    settle();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].result, PlaybackOpenResult(PlaybackOpenOutcome::ok));

    frame(42s);
    test::runTask(run->reports().savePlaybackProgress());
    ASSERT_EQ(historyWrites.size(), 1u);
    EXPECT_EQ(historyWrites[0].position, 42s);

    frame(50s);
    const PlaybackExitWork exit = PlaybackExitWork::start(*run);
    test::runTask(exit.all.wait());
    ASSERT_EQ(historyWrites.size(), 2u);
    EXPECT_EQ(historyWrites[1].position, 50s);
    ASSERT_EQ(server->stops.size(), 1u);
    EXPECT_EQ(server->stops[0], std::optional<microseconds>(50s));
    EXPECT_EQ(events.size(), 1u);
}

// The exit work runs on the values it took: it finishes after the run is gone, its reports
// do not wait for a screenshot that hangs, and the release's wait for that screenshot ends
// after 1 s.
TEST_F(OpenFixture, TheExitWorkOutlivesTheRunAndWaitsForTheScreenshotAtMostOneSecond) {
    run->open.openPhase = PlayerOpenPhase::started;
    run->resume.resumeSettled = true;
    run->report.playbackObserved = true;
    SharedFuture<void>::Promise screenshot;
    session.heldScreenshot = screenshot.future();
    session.screenshotBytes = QByteArray(321, 'x');
    play(60s);

    const PlaybackExitWork exit = PlaybackExitWork::start(*run);
    run.reset();
    settle();
    EXPECT_TRUE(exit.reports.isFinished());
    ASSERT_EQ(historyWrites.size(), 1u);
    EXPECT_EQ(historyWrites[0].position, 60s);
    ASSERT_EQ(server->stops.size(), 1u);
    EXPECT_FALSE(exit.all.isFinished());

    bool waited = false;
    spawn(
        [](const PlaybackExitWork& exit, CancellableTimerStarter timers, bool& waited) -> QCoro::Task<> {
            co_await exit.screenshotAnswered(timers);
            waited = true;
        }(exit, timers.starter(), waited),
        QStringLiteral("test"));
    tick(999ms);
    EXPECT_FALSE(waited);
    tick(1ms);
    EXPECT_TRUE(waited);

    screenshot.complete();
    settle();
    EXPECT_TRUE(exit.all.isFinished());
    EXPECT_EQ(stills, QStringList({"thumb 321", "hero"}));
}

} // namespace
} // namespace kestro

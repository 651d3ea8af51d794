#include <gtest/gtest.h>

#include "domain/playback/run/scripted_run.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

struct RecoveryFixture : ::testing::Test, test::ScriptedRun {
    RecoveryState& state() { return run->recovery; }
    // Playing at `position`, then the engine buffers and the watchdog starts.
    void stallAt(microseconds position) {
        play(position, true);
        run->recoverer().onBufferingChange(true);
        settle();
    }
};

// The watchdog ticks each second; at the fifth the stream is re-opened at the saved position,
// sought there, played, and the recovery ends once the playhead moves.
TEST_F(RecoveryFixture, AStallIsActedOnAtTheFifthTickAndReopensAtTheSavedPosition) {
    start();
    stallAt(30s);
    tick(4000ms);
    EXPECT_EQ(state().recoveryAttempts, 0);
    EXPECT_TRUE(session.opens.empty());

    tick(1000ms);
    EXPECT_EQ(state().recoveryAttempts, 1);
    EXPECT_TRUE(state().recovering);
    EXPECT_EQ(state().recoveryPhase, RecoveryPhase::reconnecting);
    ASSERT_EQ(session.opens.size(), 1u);
    EXPECT_EQ(session.opens[0].url, QStringLiteral("http://127.0.0.2/m.mkv"));
    EXPECT_EQ(state().recoveryPosition, std::optional<microseconds>(30s));

    // Ready once the engine knows the duration: the seek, then play.
    tick(100ms);
    tick(100ms);
    EXPECT_TRUE(session.calls.contains("seek 30"));
    EXPECT_TRUE(session.calls.contains("play"));
    EXPECT_TRUE(state().recovering) << "the playhead has not moved yet";

    play(31s);
    tick(100ms);
    EXPECT_FALSE(state().recovering);
    EXPECT_EQ(state().recoveryAttempts, 0);
    EXPECT_EQ(state().recoveryPhase, RecoveryPhase::none);
    EXPECT_FALSE(state().recoveryPosition);
    // The tracks are chosen again for the re-opened stream.
    EXPECT_EQ(run->trackChoice.subtitleChoiceGeneration, 1);
    EXPECT_EQ(run->trackChoice.audioChoiceGeneration, 1);
    // A stall within 20 s of the re-open waits for the stream to settle.
    EXPECT_EQ(state().recoveryGraceUntil, std::optional<microseconds>(clock.monotonic() + 20s - 300ms));
}

// Without a way to re-open, each round waits longer before its probe: 5, 10 and 20 s, and the
// fourth wait is the failed phase. The countdown rounds up to whole seconds.
TEST_F(RecoveryFixture, BackoffWaitsFiveTenTwentySecondsThenFails) {
    start(false);
    stallAt(30s);
    tick(5000ms);
    std::vector<int> waits;
    for (int round = 0; round < 4 && state().recoveryPhase == RecoveryPhase::waiting; ++round) {
        waits.push_back(run->recoverer().secondsUntilRetry());
        tick(1500ms);
        EXPECT_EQ(run->recoverer().secondsUntilRetry(), waits.back() - 1) << "rounded up";
        tick(std::chrono::milliseconds(waits.back() * 1000 - 1500));
    }
    EXPECT_EQ(waits, std::vector<int>({5, 10, 20}));
    EXPECT_EQ(state().recoveryPhase, RecoveryPhase::failed);
    EXPECT_EQ(state().recoveryRounds, 3);
    EXPECT_EQ(run->recoverer().secondsUntilRetry(), 0);
    EXPECT_TRUE(session.opens.empty());
    EXPECT_EQ(timers.pending(), 0) << "the failed phase holds no timer";
}

// A run that ends while the re-open waits on the engine is not touched when the engine answers.
TEST_F(RecoveryFixture, ARunGoneDuringTheReopenIsLeftAlone) {
    start();
    SharedFuture<PlayerOpenOutcome>::Promise opening;
    session.heldOpen = opening.future();
    stallAt(30s);
    tick(5000ms);
    ASSERT_EQ(session.opens.size(), 1u);
    session.calls.clear();
    run.reset();
    opening.complete(PlayerOpenOutcome::opened);
    settle();
    tick(1000ms);
    EXPECT_TRUE(session.calls.isEmpty()) << session.calls.join(", ").toStdString();
    EXPECT_TRUE(server->stops.empty());
}

} // namespace
} // namespace kestro

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "domain/playback/run/scripted_run.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

struct ResumeFixture : ::testing::Test, test::ScriptedRun {
    // The item opened an hour long, with the local history at `local` played at `playedAt`.
    void openWithHistory(std::chrono::milliseconds local, qint64 playedAt) {
        HistoryItem entry;
        entry.position = local;
        entry.duration = 1h;
        entry.lastPlayed = Timestamp::fromMicros(playedAt, true);
        historyEntry = entry;
        session.seeksMove = true;
        play(0s);
        PlayerState state = session.playerState;
        state.duration = 1h;
        session.publish(state);
        run->resume.resumeSettled = false;
    }
    // Runs the resume until it settled, moving the clock past each wait.
    void resume() {
        spawn(run->resumer().resumeFromSavedPosition(), QStringLiteral("test"));
        settle();
        for (int i = 0; i < 20 && !run->resume.resumeSettled; ++i)
            tick(500ms);
    }
    QStringList seeks() const { return session.calls.filter(QStringLiteral("seek")); }
};

// The local history's position is sought and verified; the floor it set goes once the
// playhead arrived, and the resume is settled.
TEST_F(ResumeFixture, TheLocalHistoryWinsWithoutAServer) {
    start();
    services.sources = nullptr;
    openWithHistory(10min, 100);
    resume();
    EXPECT_TRUE(run->resume.resumeSettled);
    EXPECT_EQ(seeks(), QStringList({"seek 600"}));
    EXPECT_EQ(session.playerState.position, 10min);
    EXPECT_FALSE(run->resume.resumeFloor) << "released once verified";
    EXPECT_TRUE(view.snackBars.isEmpty());
}

// A server position that is later and further wins over the local one: the playhead goes
// there and the viewer is told it resumed from another device. One that is only further, but
// older, leaves the local position standing.
TEST_F(ResumeFixture, TheServerWinsOnlyWhenLaterAndFurther) {
    start();
    openWithHistory(10min, 100);
    server->progress = PlaybackProgress{20min, 1h, Timestamp::fromMicros(200, true)};
    resume();
    EXPECT_TRUE(run->resume.resumeSettled);
    EXPECT_EQ(session.playerState.position, 20min);
    EXPECT_EQ(seeks().last(), "seek 1200");
    EXPECT_EQ(view.snackBars, QStringList({qtTrId("player.resumedFromOtherDevice")}));

    start();
    session.calls.clear();
    view.snackBars.clear();
    openWithHistory(10min, 300);
    resume();
    EXPECT_TRUE(run->resume.resumeSettled);
    EXPECT_EQ(seeks(), QStringList({"seek 600"}));
    EXPECT_EQ(session.playerState.position, 10min);
    EXPECT_TRUE(view.snackBars.isEmpty());
}

// A viewer's seek during the resume wins: nothing is sought behind it.
TEST_F(ResumeFixture, AViewersSeekStopsTheResume) {
    start();
    services.sources = nullptr;
    openWithHistory(10min, 100);
    spawn(run->resumer().resumeFromSavedPosition(), QStringLiteral("test"));
    settle();
    run->resume.userSeeked = true;
    for (int i = 0; i < 10; ++i)
        tick(500ms);
    EXPECT_TRUE(seeks().isEmpty());
    EXPECT_TRUE(run->resume.resumeSettled);
}

} // namespace
} // namespace kestro

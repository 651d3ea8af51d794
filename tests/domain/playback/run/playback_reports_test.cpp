#include <gtest/gtest.h>

#include "domain/playback/run/scripted_run.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

struct ReportsFixture : ::testing::Test, test::ScriptedRun {
    void SetUp() override { start(); }
    void play(microseconds position) { ScriptedRun::play(position); }
};

TEST_F(ReportsFixture, SavesThePlayheadAndSendsOneStopWithIt) {
    play(42s);
    test::runTask(run->reports().savePlaybackProgress());
    ASSERT_EQ(historyWrites.size(), 1u);
    EXPECT_EQ(historyWrites[0].position, 42s);
    EXPECT_EQ(historyWrites[0].duration, 600s);
    EXPECT_EQ(historyWrites[0].path, QStringLiteral("/films/m.mkv"));

    run->reports().reportPlaybackStop(42s, 600s);
    run->reports().reportPlaybackStop(50s, 600s);
    settle();
    ASSERT_EQ(server->stops.size(), 1u);
    EXPECT_EQ(server->stops[0], std::optional<microseconds>(42s));
}

// Until the resume has settled the playhead is not trusted: nothing is saved, and a stop
// without a server session does not go out at all.
TEST_F(ReportsFixture, AnUnsettledResumeWritesAndReportsNothing) {
    run->resume.resumeSettled = false;
    play(3s);
    test::runTask(run->reports().savePlaybackProgress());
    run->reports().reportPlaybackStop(3s, 600s);
    settle();
    EXPECT_TRUE(historyWrites.empty());
    EXPECT_TRUE(server->stops.empty());
}

// The stop report goes out with the values it took even when the run ends while the
// adapter is still being looked up.
TEST_F(ReportsFixture, TheStopReportOutlivesTheRun) {
    play(90s);
    run->reports().reportPlaybackStop(90s, 600s);
    const std::optional<SharedFuture<void>> stop = run->reports().stopReport();
    ASSERT_TRUE(stop);
    run.reset();
    test::runTask(stop->wait());
    ASSERT_EQ(server->stops.size(), 1u);
    EXPECT_EQ(server->stops[0], std::optional<microseconds>(90s));
}

} // namespace
} // namespace kestro

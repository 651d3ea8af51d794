#include <gtest/gtest.h>

#include "domain/playback/run/playback_run.h"
#include "presentation/pages/player/scripted_player_session.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/unscripted_sources.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

// A media server that records the stop reports it is given.
class StopRecordingServer : public test::UnscriptedMediaServerAdapter {
public:
    std::vector<std::optional<microseconds>> stops;

    QCoro::Task<> reportPlaybackStart(MediaItem, std::optional<PlaybackSession>, microseconds,
                                      bool) override {
        co_return;
    }
    QCoro::Task<> reportPlaybackStop(MediaItem, std::optional<microseconds> position,
                                     std::optional<PlaybackSession>) override {
        stops.push_back(position);
        co_return;
    }
    bool positionlessStopIsExact() const override { return false; }
    QCoro::Task<std::optional<PlaybackProgress>> getProgress(MediaItem) override {
        co_return std::nullopt;
    }
    QCoro::Task<bool> syncProgress(MediaItem, microseconds, std::optional<microseconds>,
                                   std::optional<PlaybackSession>, bool) override {
        co_return true;
    }
    QCoro::Task<bool> pushRecordedProgress(QString, Timestamp, microseconds) override {
        co_return true;
    }
};

class SilentView : public PlaybackRunView {
public:
    void runChanged() override {}
    void showSnackBar(const QString&) override {}
    void hideSnackBar() override {}
    void restoreFocus() override {}
};

// A run of one server item, started and holding the session's player, with no window.
struct ReportsFixture : ::testing::Test {
    test::ScriptedClock clock;
    test::ScriptedTimers timers{clock};
    test::ScriptedPlayerSession session;
    test::AdapterMapSourceManager sources;
    std::shared_ptr<StopRecordingServer> server = std::make_shared<StopRecordingServer>();
    std::vector<HistoryPlayback> historyWrites;
    PlaybackRunServices services;
    SilentView view;
    std::unique_ptr<PlaybackRun> run;

    void SetUp() override {
        sources.adapters[QStringLiteral("s1")] = server;
        services.session = &session;
        services.sources = &sources;
        services.timers = timers.starter();
        services.history = PlaybackHistoryAccess{
            [this](HistoryPlayback playback) -> QCoro::Task<> {
                historyWrites.push_back(std::move(playback));
                co_return;
            },
            [](QString, QString) -> QCoro::Task<std::optional<HistoryItem>> { co_return std::nullopt; }};
        run = std::make_unique<PlaybackRun>(view, services);
        run->item = PlayerMediaItem(QStringLiteral("http://127.0.0.2/m.mkv"), QStringLiteral("Movie"),
                                    QStringLiteral("s1"), QStringLiteral("/films/m.mkv"), {});
        run->lease = session.acquire();
        run->open.openPhase = PlayerOpenPhase::started;
        run->resume.resumeSettled = true;
        run->report.playbackObserved = true;
    }
    void play(microseconds position) {
        PlayerState state;
        state.position = position;
        state.duration = 600s;
        state.isPlaying = true;
        session.publish(state);
    }
    void settle() {
        for (int i = 0; i < 6; ++i)
            test::runTask(QCoro::sleepFor(0ms));
    }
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

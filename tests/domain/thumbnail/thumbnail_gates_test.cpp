// The run gate's wiring to the main player, the headless-thumbnails flag and the grab statistics.
#include <gtest/gtest.h>

#include "domain/thumbnail/thumbnail_gates.h"

namespace kestro {
namespace {

// Both blocks switch the flag off, but each keeps a reason of its own, so a caller can still tell
// a soft block from a hard one.
TEST(HeadlessThumbsGate, OnByDefaultAndOffOnEitherBlock) {
    struct Case {
        RemoteVerdictKind verdict;
        bool on;
        FlagReason reason;
    } cases[] = {
        {RemoteVerdictKind::none, true, FlagReason::compiledDefault},
        {RemoteVerdictKind::enable, true, FlagReason::remoteOn},
        {RemoteVerdictKind::softBlock, false, FlagReason::remoteBlock},
        {RemoteVerdictKind::hardBlock, false, FlagReason::remoteHard},
    };
    for (const Case& c : cases) {
        const FlagDecision decision =
            HeadlessThumbsGate::decide([&] { return RemoteVerdict{c.verdict, QStringLiteral("r1")}; });
        EXPECT_EQ(decision.on, c.on) << toName(c.verdict).toStdString();
        EXPECT_EQ(decision.reason, c.reason) << toName(c.verdict).toStdString();
    }
    EXPECT_TRUE(HeadlessThumbsGate::decide().on) << "no remote flags configured";
}

// ThumbnailStats is one instance for the whole process. Resetting it before and after each test
// keeps samples from leaking in from earlier tests or out to later ones.
class ThumbnailStatsTest : public ::testing::Test {
protected:
    ThumbnailStatsTest() { stats_.reset(); }
    ~ThumbnailStatsTest() override { stats_.reset(); }
    ThumbnailStats& stats_ = ThumbnailStats::instance();
};

TEST_F(ThumbnailStatsTest, PercentilesAndTheSummaryLine) {
    // Sorted, the successes are 10, 20, 30, 40. The 50th percentile is the second of the four (20)
    // and the 95th the fourth (40).
    for (std::int64_t ms : {40, 10, 30, 20})
        stats_.record(ms, QStringLiteral("ok"), QStringLiteral("local"), true);
    stats_.record(5, QStringLiteral("loadFailed"), QStringLiteral("local"), false);
    stats_.record(7, QStringLiteral("loadFailed"), QStringLiteral("webdav"), false);
    // The engine name is matched without regard to case or surrounding blanks.
    EXPECT_EQ(stats_.percentileMs(QStringLiteral(" MPV "), QStringLiteral("local"), 50), 20);
    EXPECT_EQ(stats_.percentileMs(QStringLiteral("mpv"), QStringLiteral("local"), 95), 40);
    // Only successes feed the percentiles. webdav has a single failure of 7 ms, so there is no
    // value here and describe() prints a dash.
    EXPECT_FALSE(stats_.percentileMs(QStringLiteral("mpv"), QStringLiteral("webdav"), 50));
    EXPECT_EQ(stats_.describe(), "mpv/local n=5 ok=4 (80%) p50=20ms p95=40ms [ok=4 loadFailed=1]\n"
                                 "mpv/webdav n=1 ok=0 (0%) p50=-ms p95=-ms [loadFailed=1]");
}

TEST_F(ThumbnailStatsTest, KeepsTwoHundredSamples) {
    stats_.record(100000, QStringLiteral("ok"), QStringLiteral("local"), true);
    for (int i = 0; i < 200; ++i)
        stats_.record(1, QStringLiteral("ok"), QStringLiteral("local"), true);
    // The 100th percentile is the largest sample held, so the 100000 would still show here if it
    // were in the window.
    EXPECT_EQ(stats_.percentileMs(QStringLiteral("mpv"), QStringLiteral("local"), 100), 1)
        << "the 201st success dropped the first sample";
}

TEST_F(ThumbnailStatsTest, OutcomeDetailsAreRedacted) {
    // The outcome text carries a password in the address and a key in the query, and describe()
    // must print neither.
    stats_.record(1, QStringLiteral("loadFailed http://user:pw@host/x?api_key=s3cret"),
                  QStringLiteral("webdav"), false);
    EXPECT_FALSE(stats_.describe().contains("s3cret"));
    EXPECT_FALSE(stats_.describe().contains("pw@"));
}

} // namespace
} // namespace kestro

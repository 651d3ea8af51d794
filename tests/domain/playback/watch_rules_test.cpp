#include <gtest/gtest.h>
#include <optional>

#include "domain/playback/watch_rules.h"

using namespace kestro;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

constexpr microseconds kHundredSeconds = 100s;

struct PositionCase {
    const char* name;
    microseconds position;
    std::optional<microseconds> duration;
    bool resumable;
    bool worthSaving;
};

TEST(WatchRulesTest, ResumableAndWorthSavingAtTheirBounds) {
    const PositionCase cases[] = {
        {"4.9 s is the start", 4900ms, kHundredSeconds, false, false},
        {"5 s itself is still the start", 5s, kHundredSeconds, false, true},
        {"just past 5 s resumes", 5001ms, kHundredSeconds, true, true},
        {"below 5 % a server's position is not kept", 4999ms, kHundredSeconds, false, false},
        {"89.9 % resumes", 89900ms, kHundredSeconds, true, true},
        {"90 %: the credits, kept as a server's position", 90s, kHundredSeconds, false, true},
        {"past 90 % is neither", 90001ms, kHundredSeconds, false, false},
        {"an unknown duration resumes past the start", 60s, std::nullopt, true, false},
        {"a duration under 1 ms counts as unknown", 60s, 999us, true, false},
        {"a zero duration keeps no server position", 60s, 0us, true, false},
        {"a position beyond a 1 ms duration is in the credits", 60s, 1ms, false, false},
    };
    for (const PositionCase& c : cases) {
        EXPECT_EQ(isResumable(c.position, c.duration), c.resumable) << c.name;
        EXPECT_EQ(isWorthSaving(c.position, c.duration), c.worthSaving) << c.name;
    }
}

struct ShareCase {
    const char* name;
    microseconds position;
    std::optional<double> share;
    bool inProgress;
    bool watched;
};

TEST(WatchRulesTest, InProgressAndWatchedAtTheirBounds) {
    const ShareCase cases[] = {
        {"4.9 s is not yet in progress", 4900ms, 0.5, false, false},
        {"5 s itself is in progress", 5s, 0.5, true, false},
        {"an unknown share is in progress", 5s, std::nullopt, true, false},
        {"1.9 % shows no progress", 60s, 0.019, false, false},
        {"2 % is in progress", 60s, 0.02, true, false},
        {"89.9 % is in progress", 60s, 0.899, true, false},
        {"90 % is watched", 60s, 0.9, false, true},
        {"a whole share is watched", 60s, 1.0, false, true},
    };
    for (const ShareCase& c : cases) {
        EXPECT_EQ(isInProgress(c.position, c.share), c.inProgress) << c.name;
        if (c.share) {
            EXPECT_EQ(isWatched(*c.share), c.watched) << c.name;
        }
    }
}

TEST(WatchRulesTest, AShareOfWholeCountsReachesTheCreditsExactlyAtNineTenths) {
    // Callers divide counts (milliseconds, whole seconds): 9 of 10 is the credits, 8999 of
    // 10000 is not, whatever the scale.
    for (const double scale : {1.0, 1e3, 1e6, 1e9}) {
        EXPECT_TRUE(isWatched(9 * scale / (10 * scale))) << scale;
        EXPECT_FALSE(isWatched((9 * scale - 1) / (10 * scale))) << scale;
    }
    EXPECT_FALSE(isPastStart(5s));
    EXPECT_TRUE(isPastStart(5s + 1us));
}

} // namespace

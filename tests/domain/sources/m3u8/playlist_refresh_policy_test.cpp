/*
 * Checks the rules that decide how often a playlist is fetched again: reading the playlist's
 * refresh attribute, choosing between the user's and the playlist's interval, and judging whether
 * a copy is stale. The policy's functions are static and take the current time as an argument, so
 * the tests need neither a clock nor a server.
 */
#include <QDateTime>
#include <gtest/gtest.h>

#include "domain/sources/m3u8/playlist_refresh_policy.h"

using namespace kestro;
using namespace std::chrono;

namespace {

using Interval = std::optional<microseconds>;

Timestamp at(int hour, int minute, int second = 0) {
    const QDateTime local(QDate(2024, 5, 1), QTime(hour, minute, second));
    return Timestamp::fromMicros(local.toMSecsSinceEpoch() * 1000);
}

TEST(PlaylistRefreshPolicyTest, RefreshAttribute) {
    // The size of the number picks its unit: 1 to 23 are hours, 24 to 299 minutes, and from 300 on
    // seconds. So 299 is almost five hours, while 300 is five minutes. The largest 64-bit number
    // can still be read, but as seconds it does not fit into microseconds, so it gives no
    // interval.
    const std::pair<const char*, Interval> cases[] = {
        {"1", hours(1)},
        {"12", hours(12)},
        {" 23 ", hours(23)},
        {"24", minutes(24)},
        {"90", minutes(90)},
        {"299", minutes(299)},
        {"300", seconds(300)},
        {"600", seconds(600)},
        {"3600", hours(1)},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"1.5", std::nullopt},
        {"soon", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"9223372036854775807", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(PlaylistRefreshPolicy::parseRefreshAttribute(QString::fromUtf8(text)), expected)
            << text;
}

TEST(PlaylistRefreshPolicyTest, IntervalFor) {
    struct Case {
        std::optional<qint64> userMinutes;
        Interval playlist;
        Interval expected;
    };
    const Case cases[] = {
        {0, hours(1), std::nullopt}, // the user turned automatic refresh off
        {-3, std::nullopt, std::nullopt},
        {5, hours(1), seconds(900)},      // the user's setting wins, raised to the minimum
        {15, std::nullopt, seconds(900)}, // exactly the minimum stays
        {120, minutes(10), minutes(120)},
        {std::nullopt, std::nullopt, seconds(1800)},
        {std::nullopt, minutes(10), seconds(900)},
        {std::nullopt, hours(12), hours(12)},
    };
    for (const Case& c : cases) {
        // The output shows -999 for a case without a user setting.
        EXPECT_EQ(PlaylistRefreshPolicy::intervalFor(c.userMinutes, c.playlist), c.expected)
            << (c.userMinutes ? *c.userMinutes : -999);
    }
}

TEST(PlaylistRefreshPolicyTest, Staleness) {
    const Timestamp fetched = at(5, 0);
    const Interval half = seconds(1800);
    // One second short of the interval is still fresh; an age equal to it is stale.
    EXPECT_FALSE(PlaylistRefreshPolicy::isStale(fetched, half, at(5, 29, 59)));
    EXPECT_TRUE(PlaylistRefreshPolicy::isStale(fetched, half, at(5, 30)));
    EXPECT_FALSE(PlaylistRefreshPolicy::isStale(fetched, std::nullopt, at(23, 0)));
    // Without an interval even a passed refresh moment does not count.
    EXPECT_FALSE(PlaylistRefreshPolicy::isStale(at(5, 59), std::nullopt, at(6, 0), at(6, 0)));

    // A scheduled refresh at 06:00 makes a copy from before it stale once 06:00 has come.
    const Interval day = hours(24);
    // The copy is a minute old against an interval of a day, so the scheduled moment alone decides
    // here.
    EXPECT_TRUE(PlaylistRefreshPolicy::isStale(at(5, 59), day, at(6, 0), at(6, 0)));
    EXPECT_FALSE(PlaylistRefreshPolicy::isStale(at(5, 59), day, at(5, 59, 30), at(6, 0)));
    // Fetched after the scheduled moment, so that refresh is already done.
    EXPECT_FALSE(PlaylistRefreshPolicy::isStale(at(6, 1), day, at(6, 2), at(6, 0)));
}

} // namespace

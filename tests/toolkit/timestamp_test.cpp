/*
 * Checks timestamps held as microseconds since the epoch, and a clock that tests can drive by
 * hand. The formatting test pins the local time zone first, because its expected local texts
 * depend on it. The clock test swaps in a scripted clock for one scope and then checks that the
 * earlier clock is back.
 */
#include <QTimeZone>
#include <gtest/gtest.h>
#include <optional>
#include <time.h>

#include "support/scripted_clock.h"
#include "support/temp_dir.h"
#include "toolkit/clock.h"
#include "toolkit/timestamp.h"

using namespace kestro;
using namespace kestro::test;
using namespace std::chrono_literals;

namespace {

// Pins the local zone to UTC+8 (no daylight saving) for the test's lifetime.
class FixedZone {
public:
    FixedZone() {
        env_.emplace().set("TZ", QByteArray("Asia/Shanghai"));
        // The C library keeps the zone it last read, so a changed TZ needs tzset() to take effect.
        tzset();
    }
    ~FixedZone() {
        // The guard must end before tzset(), or the C library would read the pinned zone again.
        env_.reset();
        tzset();
    }

private:
    // Optional so that the destructor body can end the guard; a plain member would be destroyed
    // after that body, too late for tzset().
    std::optional<EnvGuard> env_;
};

struct IsoCase {
    std::int64_t micros;
    const char* utc;
    const char* local;
};

TEST(TimestampTest, FormatsIso8601WithMicroseconds) {
    FixedZone zone;
    const IsoCase cases[] = {
        {0, "1970-01-01T00:00:00.000000Z", "1970-01-01T08:00:00.000000"},
        {1, "1970-01-01T00:00:00.000001Z", "1970-01-01T08:00:00.000001"},
        {999'999, "1970-01-01T00:00:00.999999Z", "1970-01-01T08:00:00.999999"},
        {1'700'000'000'123'456, "2023-11-14T22:13:20.123456Z", "2023-11-15T06:13:20.123456"},
        // Before the epoch the fraction still counts forward from the whole second below.
        {-1, "1969-12-31T23:59:59.999999Z", "1970-01-01T07:59:59.999999"},
        {-1'000'000, "1969-12-31T23:59:59.000000Z", "1970-01-01T07:59:59.000000"},
        {-1'500'000, "1969-12-31T23:59:58.500000Z", "1970-01-01T07:59:58.500000"},
        {-31'536'000'000'007, "1968-12-31T23:59:59.999993Z", "1969-01-01T07:59:59.999993"},
    };
    for (const IsoCase& c : cases) {
        SCOPED_TRACE(c.micros);
        // For -1'500'000 the whole second below is -2, which is 23:59:58, and the remaining
        // 500'000 microseconds give .500000.
        EXPECT_EQ(Timestamp::fromMicros(c.micros, true).toIso8601(), QLatin1String(c.utc));
        EXPECT_EQ(Timestamp::fromMicros(c.micros, false).toIso8601(), QLatin1String(c.local));
        // The flag changes how the instant is written, not the instant: converting the local form
        // to UTC gives the UTC text again.
        EXPECT_EQ(Timestamp::fromMicros(c.micros, false).toUtc().toIso8601(), QLatin1String(c.utc));
    }
}

TEST(TimestampTest, ConvertsToDateTimeRoundingTowardsThePast) {
    const Timestamp before = Timestamp::fromMicros(-1, true);
    // -1 microsecond is -0.001 ms; cutting toward zero would give 0, rounding down gives -1.
    EXPECT_EQ(before.toDateTime().toMSecsSinceEpoch(), -1);
    EXPECT_EQ(before.toDateTime().timeZone(), QTimeZone::utc());
    EXPECT_EQ(Timestamp::fromMicros(1'999, false).toDateTime().toMSecsSinceEpoch(), 1);
    EXPECT_EQ(Timestamp::fromMicros(1'999, false).toDateTime().timeSpec(), Qt::LocalTime);
}

TEST(ClockTest, AScriptedClockMovesOnlyWhenTheTestMovesIt) {
    const Clock* system = &Clock::instance();
    {
        ScriptedClock clock;
        ASSERT_EQ(&Clock::instance(), &clock);
        const auto start = Clock::instance().monotonic();
        const Timestamp wall = Clock::instance().now();
        EXPECT_EQ(wall.microsSinceEpoch, ScriptedClock::kDefaultWallMicros);
        EXPECT_FALSE(wall.isUtc);

        clock.advance(1500ms);
        EXPECT_EQ(Clock::instance().monotonic() - start, 1500ms);
        EXPECT_EQ(Clock::instance().now().microsSinceEpoch - wall.microsSinceEpoch, 1'500'000);

        // The wall clock set back does not move monotonic time.
        clock.setWallMicros(wall.microsSinceEpoch - 3'600'000'000);
        // The wall clock now stands an hour back. Monotonic time adds 1 microsecond to the earlier
        // 1'500'000, and this step leaves the wall clock where it was set.
        clock.advanceMonotonic(1us);
        EXPECT_EQ(Clock::instance().monotonic() - start, 1'500'001us);
        EXPECT_EQ(Clock::instance().now().microsSinceEpoch, wall.microsSinceEpoch - 3'600'000'000);
    }
    EXPECT_EQ(&Clock::instance(), system);
    const auto a = Clock::instance().monotonic();
    const auto b = Clock::instance().monotonic();
    // Two quick readings may be equal, so the check asks for no step backwards and not for
    // progress.
    EXPECT_LE(a, b);
}

} // namespace

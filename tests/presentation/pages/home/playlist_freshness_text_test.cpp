/*
 * Checks the two captions that tell how fresh a playlist is: the main one, built from the last
 * fetch and the channel count, and the optional one about changed content. The tests write their
 * times as distances back from one fixed noon, and the fixture's scripted clock starts at that
 * same noon, so the expected ages are exact. English is set in the shared locale settings before
 * each test and also passed to the calls.
 */
#include <QDateTime>
#include <gtest/gtest.h>
#include <optional>

#include "core/localization/locale_settings.h"
#include "presentation/pages/home/playlist_freshness_text.h"
#include "support/scripted_clock.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Noon of 22 March in local time, so that eight days back is 14 March in any zone.
const std::int64_t kNow =
    QDateTime(QDate(2024, 3, 22), QTime(12, 0)).toMSecsSinceEpoch() * 1000;

// Works in microseconds, as kNow does. A negative distance gives a time ahead of the clock:
// ago(-1h) is 13:00 that day.
Timestamp ago(std::chrono::seconds by) {
    return Timestamp::fromMicros(kNow - std::chrono::microseconds(by).count());
}

class PlaylistFreshnessTextTest : public ::testing::Test {
protected:
    void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
    ScriptedClock clock{kNow};
};

TEST_F(PlaylistFreshnessTextTest, PrimaryCaptionByStatus) {
    struct Case {
        const char* name;
        PlaylistStatus status;
        QString expected;
    };
    // Without a fetch time the count of 12 is not shown. A missing count drops the channel part,
    // while a count of 0 is still printed.
    const Case cases[] = {
        {"never fetched, other fields set",
         {std::nullopt, ago(60s), 12, false, std::nullopt},
         "Not updated yet"},
        {"no channel count", {ago(2h), std::nullopt, std::nullopt, false, std::nullopt},
         "Updated 2h ago"},
        {"zero channels", {ago(5min), std::nullopt, 0, false, std::nullopt},
         "Updated 5m ago · 0 channels"},
        {"eight days back", {ago(8 * 24h), std::nullopt, std::nullopt, false, std::nullopt},
         "Updated 3/14"},
        {"in the future", {ago(-1h), std::nullopt, std::nullopt, false, std::nullopt},
         "Updated Just now"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaylistFreshnessText::primary(c.status, AppLocale::en), c.expected) << c.name;
}

TEST_F(PlaylistFreshnessTextTest, ChangeCaptionOnlyForAChangeAWholeMinuteBeforeTheFetch) {
    auto status = [](std::optional<Timestamp> fetched, std::optional<Timestamp> changed) {
        PlaylistStatus s;
        s.fetchedAt = fetched;
        s.contentChangedAt = changed;
        return s;
    };
    EXPECT_EQ(PlaylistFreshnessText::changed(status(std::nullopt, ago(3h)), AppLocale::en),
              std::nullopt);
    EXPECT_EQ(PlaylistFreshnessText::changed(status(ago(10min), std::nullopt), AppLocale::en),
              std::nullopt);
    // The change lies 30 seconds before the fetch, too close to count. In the next check the gap
    // is exactly 60 seconds, and the 11m is the age from now, not from the fetch.
    EXPECT_EQ(PlaylistFreshnessText::changed(status(ago(10min), ago(10min + 30s)), AppLocale::en),
              std::nullopt);
    EXPECT_EQ(PlaylistFreshnessText::changed(status(ago(10min), ago(11min)), AppLocale::en),
              QString("Content changed 11m ago"));
    // A change recorded after the fetch (clocks moved) is no older content.
    EXPECT_EQ(PlaylistFreshnessText::changed(status(ago(10min), ago(5min)), AppLocale::en),
              std::nullopt);
}

} // namespace
} // namespace kestro::test

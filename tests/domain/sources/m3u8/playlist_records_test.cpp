/*
 * Checks the plain values around an M3U playlist: date texts, the playlist's JSON form, the
 * refresh status and the download progress. Each test builds its values in memory and compares
 * them by equality or by their exact text, so a change of wording, key order or rounding shows up
 * here. The date test and the status test share one helper for local times. The JSON test starts
 * from parsed playlist text, so it covers the parser's output as well as the conversion both ways.
 */
#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include "data/models/source_config_error.h"
#include "domain/sources/m3u8/m3u8_parser.h"
#include "core/formatting/iso_date_time.h"
#include "domain/sources/m3u8/playlist_fetch_progress.h"
#include "domain/sources/m3u8/playlist_status.h"

using namespace kestro;
using Json = nlohmann::ordered_json;

namespace {

// Reads the given date and time in the machine's own time zone, so the expected values hold
// wherever the tests run. Qt counts milliseconds, hence the factor 1000 to microseconds.
Timestamp local(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return Timestamp::fromMicros(
        QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)).toMSecsSinceEpoch() * 1000);
}

TEST(PlaylistRecordsTest, IsoDateTimes) {
    const std::int64_t utcNoon =
        QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch() * 1000;
    struct Case {
        const char* text;
        std::optional<Timestamp> expected;
    };
    // Text without a zone is local time, while a Z or an offset gives a UTC value: 20:00+08:00 and
    // 07:00-0500 are both 12:00 UTC. Digits past the microsecond are cut, not rounded, so .1234567
    // gives 123456. A day or hour that does not exist gives no value instead of rolling over.
    const Case cases[] = {
        {"2024-05-01", local(2024, 5, 1, 0, 0, 0)},
        {"20240501T0630", local(2024, 5, 1, 6, 30, 0)},
        {"2024-05-01 06:30:15.25", local(2024, 5, 1, 6, 30, 15, 250)},
        {"2024-05-01T12:00:00Z", Timestamp::fromMicros(utcNoon, true)},
        {"2024-05-01T20:00+08:00", Timestamp::fromMicros(utcNoon, true)},
        {"2024-05-01T07:00:00-0500", Timestamp::fromMicros(utcNoon, true)},
        {"2024-05-01T12:00:00.000001z", Timestamp::fromMicros(utcNoon + 1, true)},
        {"2024-05-01T12:00:00.1234567Z", Timestamp::fromMicros(utcNoon + 123456, true)},
        {"2024-05-01T12:00:00.1234567+00:00", Timestamp::fromMicros(utcNoon + 123456, true)},
        {"2024-02-30", std::nullopt},
        {"2024-05-01T25:00", std::nullopt},
        {"tomorrow", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseIsoDateTime(QString::fromUtf8(c.text)), c.expected) << c.text;

    // 250 ms and 7 µs make the fraction .250007. Six digits are written when microseconds are
    // present, three when they are not, and Z only for UTC values.
    const Timestamp withMicros =
        Timestamp::fromMicros(local(2024, 5, 1, 6, 30, 15, 250).microsSinceEpoch + 7);
    EXPECT_EQ(formatIsoDateTime(withMicros), "2024-05-01T06:30:15.250007");
    EXPECT_EQ(formatIsoDateTime(Timestamp::fromMicros(utcNoon, true)), "2024-05-01T12:00:00.000Z");
    EXPECT_EQ(parseIsoDateTime(formatIsoDateTime(withMicros)), withMicros);
}

TEST(PlaylistRecordsTest, ChannelAndPlaylistJson) {
    const M3u8Playlist playlist = M3u8Parser::parse(QStringLiteral(
        "#EXTM3U x-tvg-url=\"http://g.example/e.xml\" refresh=\"600\" "
        "refresh_at=\"2024-05-01T06:00:00Z\"\n"
        "#EXTINF:5 tvg-id=\"a\" catchup=\"default\",A\nhttp://h.example/a$线路一|UA=box\n"
        "#EXTINF:-1,B\nhttp://h.example/b\n"));
    const Json json = playlist.toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : json["channels"][1].items())
        keys.push_back(key);
    // The order counts too: ordered_json keeps keys as they were inserted, and the vector compares
    // them in that order.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "name", "url", "group", "logo", "tvgId", "tvgName",
                                        "duration", "extras", "headers", "lineLabel"}));
    // Values the channel lacks are written as null, so the keys are the same with or without them.
    EXPECT_TRUE(json["channels"][1]["logo"].is_null());
    EXPECT_TRUE(json["channels"][1]["lineLabel"].is_null());
    EXPECT_EQ(json["channels"][0]["headers"]["User-Agent"], "box");
    // 600 seconds, stored as microseconds.
    EXPECT_EQ(json["refreshInterval"], 600'000'000);
    EXPECT_EQ(json["refreshAt"], "2024-05-01T06:00:00.000Z");
    EXPECT_EQ(M3u8Playlist::fromJson(json), playlist);
    EXPECT_EQ(qHash(M3u8Playlist::fromJson(json)), qHash(playlist));

    Json broken = json;
    // A value of the wrong type must throw instead of falling back to a default.
    broken["channels"][0]["duration"] = "five";
    EXPECT_THROW(M3u8Playlist::fromJson(broken), ConfigTypeError);
}

TEST(PlaylistRecordsTest, StatusCopiesAndText) {
    const Timestamp fetched = local(2024, 5, 1, 6, 30, 15, 250);
    const PlaylistStatus start;
    EXPECT_EQ(start.toString(), "PlaylistStatus(fetchedAt: null, contentChangedAt: null, "
                                "channels: null, refreshing: false, error: null)");

    // Fields not named here, such as contentChangedAt, keep the value of the status copied from.
    const PlaylistStatus failed = start.copyWith({.fetchedAt = fetched,
                                                  .channelCount = 12,
                                                  .isRefreshing = true,
                                                  .lastError = QStringLiteral("HTTP 503")});
    EXPECT_EQ(failed.fetchedAt, fetched);
    EXPECT_EQ(failed.contentChangedAt, std::nullopt);
    EXPECT_EQ(failed.toString(),
              "PlaylistStatus(fetchedAt: 2024-05-01 06:30:15.250, contentChangedAt: null, "
              "channels: 12, refreshing: true, error: HTTP 503)");

    // clearError wins over an error given with it; unnamed fields are kept.
    const PlaylistStatus cleared = failed.copyWith(
        {.isRefreshing = false, .lastError = QStringLiteral("ignored"), .clearError = true});
    EXPECT_EQ(cleared.lastError, std::nullopt);
    EXPECT_EQ(cleared.channelCount, 12);
    EXPECT_FALSE(cleared.isRefreshing);

    // Equal fields are equal values, so republishing one does not notify.
    EXPECT_EQ(failed.copyWith({}), failed);
    EXPECT_NE(cleared, failed);
}

TEST(PlaylistRecordsTest, FetchProgress) {
    EXPECT_EQ(PlaylistFetchProgress{}.toString(), "PlaylistFetchProgress(0/?)");
    // A total of 0 or less means the length is unknown, which the text form shows as a question
    // mark.
    EXPECT_EQ(PlaylistFetchProgress::receiving(512, 0), (PlaylistFetchProgress{512, {}, false}));
    EXPECT_EQ(PlaylistFetchProgress::receiving(512, -1).total, std::nullopt);
    EXPECT_EQ(PlaylistFetchProgress::receiving(512, 2048).toString(),
              "PlaylistFetchProgress(512/2048)");
    EXPECT_EQ((PlaylistFetchProgress{2048, 2048, true}).toString(),
              "PlaylistFetchProgress(2048/2048, done)");
}

} // namespace

/*
 * Pins the exact text shown for durations, sizes, progress, relative times and episode titles,
 * mostly through tables of input and expected output. The rows sit on the boundaries where the
 * text changes form, such as 59:59 to 1:00:00 or 1023 B to 1.00 KB. Labels depend on two locales,
 * one for the wording and one for the padding of numbers, and the tests vary them separately.
 * Relative times are read against a scripted process-wide clock, and the app's locale is
 * process-wide too, so tests that touch either must set it themselves.
 */
#include <QString>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

#include "core/formatting/formatters.h"
#include "core/localization/locale_settings.h"
#include "support/scripted_clock.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using namespace Formatters;
using std::chrono::microseconds;
constexpr AppLocale en = AppLocale::en;
constexpr AppLocale zh = AppLocale::zh;

// Fractions of a second are dropped, not rounded, so 59:59.999999 does not become an hour. Hours
// appear only from one hour on and are not padded or capped, and a negative duration gets one sign
// in front of the whole text.
TEST(FormattersTest, FormatDuration) {
    const struct {
        microseconds duration;
        const char* text;
    } cases[] = {
        {0s, "00:00"},
        {5min + 7s, "05:07"},
        {59min + 59s, "59:59"},
        {59min + 59s + 999'999us, "59:59"},
        {1h, "1:00:00"},
        {1h + 2min + 3s, "1:02:03"},
        {100h, "100:00:00"},
        {-5s, "-00:05"},
        {-(1h + 2min + 3s), "-1:02:03"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDuration(c.duration), c.text) << c.duration.count();
}

// The text is duration x (1 - progress) with a leading minus: 2 h at 0.25 leaves 1.5 h, hence
// "-1:30:00". Progress is held to 0..1 and NaN counts as 0, so bad input shows the full length or
// zero. The minus stays even at "-00:00".
TEST(FormattersTest, FormatRemaining) {
    const struct {
        microseconds duration;
        double progress;
        const char* text;
    } cases[] = {
        {10min, 0.5, "-05:00"},
        {10min, 0.0, "-10:00"},
        {10min, 1.0, "-00:00"},
        {10min, 1.5, "-00:00"},
        {10min, -0.5, "-10:00"},
        {10min, std::nan(""), "-10:00"},
        // 999,999.5 µs is rounded half away from zero to a whole second.
        {1'999'999us, 0.5, "-00:01"},
        {2h, 0.25, "-1:30:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatRemaining(c.duration, c.progress), c.text) << c.progress;
}

// Takes the remaining time itself, not a duration and progress. A negative value is shown as zero
// here, whereas formatDuration would print its sign.
TEST(FormattersTest, FormatRemainingLong) {
    EXPECT_EQ(formatRemainingLong(65s, en), "01:05 left");
    EXPECT_EQ(formatRemainingLong(65s, zh), QString::fromUtf16(u"剩余 01:05"));
    EXPECT_EQ(formatRemainingLong(1h + 1s, en), "1:00:01 left");
    EXPECT_EQ(formatRemainingLong(-30s, en), "00:00 left");
    EXPECT_EQ(formatRemainingLong(-30s, zh), QString::fromUtf16(u"剩余 00:00"));
}

TEST(FormattersTest, FormatBytes) {
    constexpr qint64 KiB = 1024;
    constexpr qint64 TiB = KiB * KiB * KiB * KiB;
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {-1, "0 B"},
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        // Below ten before rounding, so still two decimals.
        {10239, "10.00 KB"},
        {10240, "10.0 KB"},
        {KiB * KiB - 1, "1024.0 KB"},
        {KiB * KiB, "1.00 MB"},
        {3 * KiB * KiB * KiB / 2, "1.50 GB"},
        {TiB, "1.00 TB"},
        {TiB * 2048, "2048.0 TB"},
        {std::numeric_limits<qint64>::max(), "8388608.0 TB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatBytes(c.bytes), c.text) << c.bytes;
}

// The percentage is cut, not rounded, so 0.999 gives 99% and 100% appears only once the fraction
// reaches 1. There is no upper limit, a slightly negative fraction gives "0%" without a sign, and
// NaN gives "0%".
TEST(FormattersTest, FormatProgress) {
    const struct {
        double fraction;
        const char* text;
    } cases[] = {
        {0.0, "0%"},   {0.5, "50%"},   {0.999, "99%"},       {1.0, "100%"},
        {1.5, "150%"}, {-0.001, "0%"}, {std::nan(""), "0%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatProgress(c.fraction), c.text) << c.fraction;
}

TEST(FormattersTest, FormatRelativeTime) {
    // The clock must not move during the table: the row at 59.999999 s would otherwise tip over
    // into "1m ago".
    test::ScriptedClock clock; // 2024-01-15T10:00:00Z
    const std::int64_t now = clock.now().microsSinceEpoch;
    // Subtracts from now, so the negative row stands for a time ten minutes ahead, which still
    // reads "Just now".
    const auto ago = [&](microseconds d) { return Timestamp::fromMicros(now - d.count(), true); };
    // Each unit is cut to whole numbers, so 23 h 59 min is "23h ago" and not a day. In the last
    // row, 41 days before 15 January is 5 December, hence "12/5", the same in both languages.
    const struct {
        microseconds ago;
        const char* english;
        const char16_t* chinese;
    } cases[] = {
        {0s, "Just now", u"刚刚"},
        {-10min, "Just now", u"刚刚"},
        {59s + 999'999us, "Just now", u"刚刚"},
        {1min, "1m ago", u"1分钟前"},
        {59min + 59s, "59m ago", u"59分钟前"},
        {60min, "1h ago", u"1小时前"},
        {23h + 59min, "23h ago", u"23小时前"},
        {24h, "1d ago", u"1天前"},
        {6 * 24h + 23h + 59min, "6d ago", u"6天前"},
        // From seven days on: the month and day of the time itself, unpadded.
        {7 * 24h, "1/8", u"1/8"},
        {41 * 24h, "12/5", u"12/5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatRelativeTime(ago(c.ago), en), c.english) << c.ago.count();
        EXPECT_EQ(formatRelativeTime(ago(c.ago), zh), QString::fromUtf16(c.chinese))
            << c.ago.count();
    }
}

TEST(FormattersTest, FormatRelativeTimeReadsTheProcessClockByDefault) {
    test::ScriptedClock clock;
    const Timestamp time = clock.now();
    // The time was taken before the clock moved, so the five minutes can only come from the
    // formatter reading the scripted clock itself.
    clock.advance(5min);
    EXPECT_EQ(formatRelativeTime(time, en), "5m ago");
}

// An English app locale pads to two digits and a Chinese one does not pad. Padding is a minimum
// width, so episode 103 stays whole. The last two rows mix the locales to show that neither
// follows the other.
TEST(FormattersTest, SeasonAndEpisodeLabels) {
    const struct {
        int season;
        int episode;
        AppLocale tables;
        AppLocale appLocale;
        const char16_t* seasonEpisode;
        const char16_t* episodeOnly;
    } cases[] = {
        {1, 2, en, en, u"S01E02", u"E02"},
        {12, 103, en, en, u"S12E103", u"E103"},
        {1, 2, zh, zh, u"第1季 第2集", u"第2集"},
        // The words follow the tables, the padding the app's locale.
        {1, 2, en, zh, u"S1E2", u"E2"},
        {1, 2, zh, en, u"第01季 第02集", u"第02集"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatSeasonEpisode(c.season, c.episode, c.tables, c.appLocale),
                  QString::fromUtf16(c.seasonEpisode));
        EXPECT_EQ(formatEpisodeOnly(c.episode, c.tables, c.appLocale),
                  QString::fromUtf16(c.episodeOnly));
    }
}

// The argument given fixes the wording to English, so only the padding changes with the current
// locale: "S1E2" under Chinese, "S01E02" under English.
TEST(FormattersTest, LabelsWithoutALocaleReadTheCurrentOne) {
    LocaleSettings::instance().setLocale(AppLocale::zh);
    EXPECT_EQ(formatSeasonEpisode(1, 2, en), "S1E2");
    EXPECT_EQ(formatEpisodeOnly(2, en), "E2");
    EXPECT_EQ(formatEpisodeTitle("Pilot", 2, "t", 1, QString("Show"), en), "Show · S1E2 · Pilot");
    // Also leaves English set for the tests that run later in this process.
    LocaleSettings::instance().setLocale(AppLocale::en);
    EXPECT_EQ(formatSeasonEpisode(1, 2, en), "S01E02");
    EXPECT_EQ(formatEpisodeOnly(2, en), "E02");
}

// One title to build. The label in name only identifies the row in GoogleTest's output and is not
// part of the input; an empty optional stands for a part the file's metadata lacks.
struct TitleCase {
    const char* name;
    QString episodeName;
    std::optional<int> episode;
    std::optional<int> season;
    std::optional<QString> series;
    AppLocale tables;
    QString expected;
};

void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

class EpisodeTitleTable : public ::testing::TestWithParam<TitleCase> {};

TEST_P(EpisodeTitleTable, BuildsTheTitle) {
    const TitleCase& c = GetParam();
    // The same locale serves as tables and app locale, so wording and padding agree in these rows.
    // The fallback is a fixed file name, which makes it plain when it was used.
    EXPECT_EQ(formatEpisodeTitle(c.episodeName, c.episode, "fallback.mkv", c.season, c.series,
                                 c.tables, c.tables),
              c.expected);
}

const QString kShow = QStringLiteral("Show");

// Without a series, season or episode the fallback is returned whole, and no partial title is
// built. An episode name that merely repeats the marker is an echo and is left out, or the title
// would read "Show · S01E02 · S01E02". The name is trimmed and compared as a whole against padded
// and unpadded English forms and unpadded Chinese ones, whichever tables are in use, so "S01E02
// Pilot" is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, EpisodeTitleTable,
    ::testing::Values(
        TitleCase{"no series name", "Pilot", 2, 1, std::nullopt, en, "fallback.mkv"},
        TitleCase{"no season", "Pilot", 2, std::nullopt, kShow, en, "fallback.mkv"},
        TitleCase{"no episode", "Pilot", std::nullopt, 1, kShow, en, "fallback.mkv"},
        TitleCase{"all three parts", "Pilot", 2, 1, kShow, en, "Show · S01E02 · Pilot"},
        TitleCase{"name trimmed", "  Pilot \t", 2, 1, kShow, en, "Show · S01E02 · Pilot"},
        TitleCase{"blank name left out", "   ", 2, 1, kShow, en, "Show · S01E02"},
        TitleCase{"Chinese tables", "Pilot", 2, 1, kShow, zh,
                  QString::fromUtf16(u"Show · 第1季 第2集 · Pilot")},
        // marker echoes, in any case
        TitleCase{"echo S01E02", "S01E02", 2, 1, kShow, en, "Show · S01E02"},
        TitleCase{"echo s01e02", " s01e02 ", 2, 1, kShow, en, "Show · S01E02"},
        TitleCase{"echo S1E2", "S1E2", 2, 1, kShow, en, "Show · S01E02"},
        TitleCase{"echo E02", "E02", 2, 1, kShow, en, "Show · S01E02"},
        TitleCase{"echo e2", "e2", 2, 1, kShow, en, "Show · S01E02"},
        TitleCase{"echo episode in Chinese", QString::fromUtf16(u"第2集"), 2, 1, kShow, en,
                  "Show · S01E02"},
        TitleCase{"echo season and episode in Chinese", QString::fromUtf16(u"第1季第2集"), 2, 1,
                  kShow, zh, QString::fromUtf16(u"Show · 第1季 第2集")},
        TitleCase{"echo with the blank", QString::fromUtf16(u"第1季 第2集"), 2, 1, kShow, zh,
                  QString::fromUtf16(u"Show · 第1季 第2集")},
        // not echoes
        TitleCase{"another episode's marker", "S01E03", 2, 1, kShow, en, "Show · S01E02 · S01E03"},
        TitleCase{"marker inside a longer name", "S01E02 Pilot", 2, 1, kShow, en,
                  "Show · S01E02 · S01E02 Pilot"},
        TitleCase{"padded Chinese is not an echo", QString::fromUtf16(u"第02集"), 2, 1, kShow, zh,
                  QString::fromUtf16(u"Show · 第1季 第2集 · 第02集")}));

// The name is the part after the last " - ", and at least three parts are needed: "Show -
// Pilot.mkv" has two and gives none. The dashes need their blanks, so "Show-S01E02-Pilot.mkv" is
// not split. Only a video extension is removed, which is why "Pilot.srt" keeps its own, and a part
// that is empty after that counts as no name.
TEST(FormattersTest, ExtractEpisodeNameFromFilename) {
    const struct {
        const char* fileName;
        std::optional<QString> name;
    } cases[] = {
        {"Show - S01E02 - Pilot.mkv", QString("Pilot")},
        {"Show - Pilot.mkv", std::nullopt},
        {"Show.mkv", std::nullopt},
        {"  A - B - C - The End  .mp4", QString("The End")},
        {"Show - S01E02 - Pilot.srt", QString("Pilot.srt")},
        {"Show - S01E02 - .mkv", std::nullopt},
        {"Show-S01E02-Pilot.mkv", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extractEpisodeNameFromFilename(c.fileName), c.name) << c.fileName;
}

} // namespace
} // namespace kestro

/*
 * Checks how FilenameParser turns a file name and up to two folder names above it into a media
 * kind, series, season, episode, year and confidence. One parameterised test runs two tables of
 * cases through parse and compares the whole result. Plain tests below cover numeral conversion,
 * oversized numbers, the year limit, season folder names and the JSON built from a path. The
 * parser is called through static functions and is never handed a clock, so a ScriptedClock has to
 * be alive wherever a result may depend on the current year.
 */
#include <QString>
#include <gtest/gtest.h>
#include <optional>

#include "domain/media/filename_parser.h"
#include "support/qstring_printing.h"
#include "support/scripted_clock.h"

namespace kestro {
namespace {

using Opt = std::optional<QString>;

// One row of the tables: a label, the three inputs to parse, then the expected result. Rows are
// filled by position, so the field order is part of every row. season, episode and year share one
// type, so swapping two of them still compiles and merely expects the wrong thing.
struct ParseCase {
    const char* label;
    QString fileName;
    // An empty optional means that no such folder is known, which differs from a folder whose name
    // is an empty string.
    Opt parent;
    Opt grandParent;
    MediaKind kind = MediaKind::unknown;
    // Empty means the parser must report no series at all; an empty string in its place would fail
    // the comparison.
    Opt series;
    std::optional<int> season;
    std::optional<int> episode;
    std::optional<int> year;
    // Ranks how telling the matched pattern is. In the tables S01E02 gives 0.95, a Chinese episode
    // number 0.9, 1x05 gives 0.85, an ep word 0.8, a bracketed number 0.65, a bare dash number 0.6
    // and a season folder alone 0.55. Rows of unknown kind expect 0.0.
    double confidence = 0.0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase. Without it a failing row would be printed as raw bytes instead of its label.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.label;
}

// The current year is 2024 throughout, so years up to 2026 count.
class FilenameParseTable : public ::testing::TestWithParam<ParseCase> {
protected:
    // GoogleTest builds a new fixture for each row, so every row starts from the same time and no
    // row can move the clock for another.
    test::ScriptedClock clock_;
};

// Runs once per row of both instantiations below. The checks are EXPECT rather than ASSERT, so one
// failing row reports all of its wrong fields together.
TEST_P(FilenameParseTable, GuessesWhatTheFileIs) {
    const ParseCase& c = GetParam();
    const ParsedMediaInfo info = FilenameParser::parse(c.fileName, c.parent, c.grandParent);
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.seriesName, c.series);
    // The season may come from a folder: ep03.mp4 inside Season 2 expects season 2 and episode 3,
    // although the file name holds no season.
    EXPECT_EQ(info.seasonNumber, c.season);
    EXPECT_EQ(info.episodeNumber, c.episode);
    // Compared for episodes too: Doctor Who (2005) S01E01 is an episode, yet keeps 2005 as its
    // year while the series name loses the bracketed part.
    EXPECT_EQ(info.productionYear, c.year);
    EXPECT_DOUBLE_EQ(info.confidence, c.confidence);
}

// Short names for the kind column. A local variable called episode or movie hides them, as happens
// in the metadata test at the end.
const MediaKind episode = MediaKind::episode;
const MediaKind movie = MediaKind::movie;
const MediaKind unknown = MediaKind::unknown;
// U+3000, the full-width space of CJK names.
const QString ws = QString(QChar(0x3000));

// Several rows form pairs that differ in one input. The same "[Group] Title - 05" file is episode
// 5 under the folder Title but unknown under Downloads, so a weak pattern needs support from the
// folder. Future.2026 passes and Future.2027 fails because the limit is 2024 + 2. When changing a
// row, keep its partner in step, or the boundary is no longer pinned from both sides.
INSTANTIATE_TEST_SUITE_P(
    Examples, FilenameParseTable,
    ::testing::Values(
        ParseCase{"sxxexx",
                  "Show.Name.S01E02.1080p.WEB-DL.mkv",
                  {},
                  {},
                  episode,
                  "Show Name",
                  1,
                  2,
                  {},
                  0.95},
        ParseCase{"nxn", "Show 1x05.mkv", {}, {}, episode, "Show", 1, 5, {}, 0.85},
        ParseCase{"nxn name from folder", "1x05.mkv", "Show", {}, episode, "Show", 1, 5, {}, 0.85},
        ParseCase{"bare dash number in a series folder",
                  "[Group] Title - 05 [1080p].mkv",
                  "Title",
                  {},
                  episode,
                  "Title",
                  {},
                  5,
                  {},
                  0.6},
        ParseCase{"bare dash number in a generic folder",
                  "[Group] Title - 05 [1080p].mkv",
                  "Downloads",
                  {},
                  unknown,
                  {},
                  {},
                  {},
                  {},
                  0.0},
        ParseCase{"chinese episode in a season folder",
                  "第3集.mp4",
                  "Season 2",
                  "Show",
                  episode,
                  "Show",
                  2,
                  3,
                  {},
                  0.9},
        ParseCase{"movie year in the name",
                  "Movie.Name.2010.1080p.BluRay.x264.mkv",
                  "Movies",
                  {},
                  movie,
                  {},
                  {},
                  {},
                  2010,
                  0.85},
        ParseCase{"movie year from the folder",
                  "movie.mkv",
                  "Movie Name (2010)",
                  {},
                  movie,
                  {},
                  {},
                  {},
                  2010,
                  0.7},
        // Only the first delimited candidate counts, and 2049 lies beyond 2026.
        ParseCase{"first year out of range",
                  "Blade Runner 2049 (2017).mkv",
                  "Films",
                  {},
                  unknown,
                  {},
                  {},
                  {},
                  {},
                  0.0},
        ParseCase{
            "year at the upper bound", "Future.2026.mkv", {}, {}, movie, {}, {}, {}, 2026, 0.85},
        ParseCase{
            "year past the upper bound", "Future.2027.mkv", {}, {}, unknown, {}, {}, {}, {}, 0.0},
        ParseCase{
            "extras folder", "Show.S01E01.mkv", "Extras", "Show", unknown, {}, {}, {}, {}, 0.0},
        ParseCase{"sample folder", "Movie.2010.mkv", "Sample", {}, unknown, {}, {}, {}, {}, 0.0},
        ParseCase{"chinese skip word in the grandparent",
                  "Show.S01E01.mkv",
                  "Season 1",
                  "花絮",
                  unknown,
                  {},
                  {},
                  {},
                  {},
                  0.0},
        ParseCase{"trailer file", "Movie.2010.Trailer.mkv", {}, {}, unknown, {}, {}, {}, {}, 0.0},
        ParseCase{"behind the scenes",
                  "Movie.Behind_The-Scenes.mkv",
                  {},
                  {},
                  unknown,
                  {},
                  {},
                  {},
                  {},
                  0.0},
        ParseCase{"series from the grandparent",
                  "S01E01.mkv",
                  "Season 1",
                  "My Show",
                  episode,
                  "My Show",
                  1,
                  1,
                  {},
                  0.95},
        ParseCase{"no grandparent", "S01E01.mkv", "Season 1", {}, episode, {}, 1, 1, {}, 0.95},
        ParseCase{"ep word", "ep03.mp4", "Season 2", "Show", episode, "Show", 2, 3, {}, 0.8},
        ParseCase{
            "season folder alone", "episode.mkv", "S2", "Show", episode, "Show", 2, {}, {}, 0.55},
        ParseCase{"bracket number",
                  "[Sub] Anime Title [07][720p].mkv",
                  "Anime Title",
                  {},
                  episode,
                  "Anime Title",
                  {},
                  7,
                  {},
                  0.65},
        ParseCase{"chinese season and episode",
                  "某剧 第二季 第十二集.mp4",
                  {},
                  {},
                  episode,
                  "某剧",
                  2,
                  12,
                  {},
                  0.9},
        // A season number that does not convert leaves the parent's season.
        ParseCase{"zero season falls back to the parent",
                  "第零季第5话.mkv",
                  "第3季",
                  "剧名",
                  episode,
                  "剧名",
                  3,
                  5,
                  {},
                  0.9},
        ParseCase{"chinese season folder",
                  "第一百零五集.mkv",
                  "第二十三季",
                  "剧名",
                  episode,
                  "剧名",
                  23,
                  105,
                  {},
                  0.9},
        // An episode number that does not convert sends the name on to the next rules; the text
        // before the match still names the series.
        ParseCase{"unconvertible episode number",
                  "第零集 EP04.mkv",
                  "Season 1",
                  "Show",
                  episode,
                  "第零集",
                  1,
                  4,
                  {},
                  0.8},
        ParseCase{"release tags in the series name",
                  "[Group][1080p] Some Show S02E10.mkv",
                  {},
                  {},
                  episode,
                  "Some Show",
                  2,
                  10,
                  {},
                  0.95},
        ParseCase{"bracketed year in the series name",
                  "Doctor Who (2005) S01E01.mkv",
                  {},
                  {},
                  episode,
                  "Doctor Who",
                  1,
                  1,
                  2005,
                  0.95},
        ParseCase{"tag-only prefix takes the folder",
                  "1080p - S01E03.mkv",
                  "Real Show",
                  {},
                  episode,
                  "Real Show",
                  1,
                  3,
                  {},
                  0.95},
        ParseCase{"not a video extension stays in the name",
                  "Show.S01E02.nfo",
                  {},
                  {},
                  episode,
                  "Show",
                  1,
                  2,
                  {},
                  0.95}));

// Full-width spaces separate words as ASCII blanks do; full-width digits are not digits.
INSTANTIATE_TEST_SUITE_P(
    CjkNames, FilenameParseTable,
    ::testing::Values(ParseCase{"full-width spaces around a chinese episode",
                                "进击的巨人" + ws + "第二季" + ws + "第" + ws + "05" + ws +
                                    "话.mkv",
                                {},
                                {},
                                episode,
                                "进击的巨人",
                                2,
                                5,
                                {},
                                0.9},
                      ParseCase{"full-width spaces collapse in the series name",
                                "My" + ws + ws + "Show" + ws + "S01" + ws + "E02.mkv",
                                {},
                                {},
                                episode,
                                "My Show",
                                1,
                                2,
                                {},
                                0.95},
                      ParseCase{"full-width spaces around a bare dash number",
                                "[字幕组]" + ws + "标题" + ws + "-" + ws + "05.mkv",
                                "标题名",
                                {},
                                episode,
                                "标题",
                                {},
                                5,
                                {},
                                0.6},
                      ParseCase{"full-width space delimits a year",
                                "电影" + ws + "2012" + ws + "蓝光.mkv",
                                {},
                                {},
                                movie,
                                {},
                                {},
                                {},
                                2012,
                                0.85},
                      ParseCase{"full-width season folder",
                                "第4集.mkv",
                                ws + "第三季" + ws,
                                "剧名",
                                episode,
                                "剧名",
                                3,
                                4,
                                {},
                                0.9},
                      ParseCase{"full-width digits are no digits",
                                QString::fromUtf8("Show.S０１E０２.mkv"),
                                "Downloads",
                                {},
                                unknown,
                                {},
                                {},
                                {},
                                {},
                                0.0}));

// Units multiply the digit before them and the parts add up: 二十三 is 2 * 10 + 3 = 23 and 一百零五 is 1
// * 100 + 5 = 105. A unit with no digit before it counts once, so 十 is 10 and 百 is 100. Without a
// unit the last digit wins, so 一二 gives 2, not 12. Zero and a mix such as 1十 give no number, while
// plain ASCII digits may have leading zeros.
TEST(FilenameParser, ChineseNumeralsConvertAsTheRulesSay) {
    test::ScriptedClock clock;
    const struct {
        const char* numeral;
        // Empty where the numeral must not yield an episode number.
        std::optional<int> value;
    } cases[] = {{"十二", 12}, {"二十", 20}, {"二十三", 23}, {"一百零五", 105}, {"三", 3},
                 {"一二", 2},  {"十", 10},   {"零", {}},     {"1十", {}},       {"12", 12},
                 {"两", {}},   {"百", 100},  {"007", 7}};
    for (const auto& c : cases) {
        // 两 is no numeral of the episode pattern, so the rule does not apply at all.
        const auto info =
            FilenameParser::parse(QString::fromUtf8("第%1集.mkv").arg(QString::fromUtf8(c.numeral)),
                                  QStringLiteral("Season 1"), QStringLiteral("Show"));
        // Confidence is checked only for numerals that convert. After a failed one the parent
        // Season 1 may still mark the file as an episode with a lower score, as in the "season
        // folder alone" row, so only the missing number is asserted.
        if (c.value) {
            EXPECT_EQ(info.episodeNumber, c.value) << c.numeral;
            EXPECT_DOUBLE_EQ(info.confidence, 0.9) << c.numeral;
        } else {
            EXPECT_EQ(info.episodeNumber, std::nullopt) << c.numeral;
        }
    }
}

// A number that does not fit must come back empty, since a wrapped value would look like a real
// episode or season.
TEST(FilenameParser, HugeNumbersConvertToNothingRatherThanWrapping) {
    test::ScriptedClock clock;
    // This value exceeds even a signed 64-bit integer, so the conversion itself has to fail.
    const auto info = FilenameParser::parse(QStringLiteral("第99999999999999999999集.mkv"),
                                            QStringLiteral("Season 1"), QStringLiteral("Show"));
    EXPECT_EQ(info.episodeNumber, std::nullopt);
    // Here the number sits in the parent folder and the file name offers nothing. It fits in 64
    // bits but not in a 32-bit int, so converting through a wider type and then narrowing would be
    // caught.
    EXPECT_EQ(FilenameParser::parse(QStringLiteral("x.mkv"), QStringLiteral("第99999999999季"))
                  .seasonNumber,
              std::nullopt);
}

// The limit is the current year plus two, and it must be worked out on each call: the same file
// name is parsed twice and only the clock changes in between. A year cached at the first call
// would fail the second check.
TEST(FilenameParser, YearBoundFollowsTheClock) {
    test::ScriptedClock clock;
    // The clock starts in 2024, so the limit is 2026 and 2027 is one too many.
    EXPECT_EQ(FilenameParser::parse(QStringLiteral("Film.2027.mkv"), {}).productionYear,
              std::nullopt);
    // 2025-06-01: now 2027 is within two years.
    clock.setWallMicros(1'748'736'000'000'000);
    EXPECT_EQ(FilenameParser::parse(QStringLiteral("Film.2027.mkv"), {}).productionYear, 2027);
}

// The whole folder name has to be a season marker, apart from blanks around it, so Show Season 1
// and S1E1 are refused. Letter case and a space, underscore or dash before the number do not
// matter. Three digits are too many. 第零季 is accepted because only the form is tested here, even
// though parse gets no season number from it.
TEST(FilenameParser, SeasonFolders) {
    for (const char* yes :
         {"Season 1", "season_02", "S3", "s-12", "  Season 4 ", "第二季", "第 3 季", "第零季"})
        EXPECT_TRUE(FilenameParser::isSeasonFolder(QString::fromUtf8(yes))) << yes;
    for (const char* no :
         {"", "Season", "Season 123", "Seasons 1", "S1E1", "Show Season 1", "第二集"})
        EXPECT_FALSE(FilenameParser::isSeasonFolder(QString::fromUtf8(no))) << no;
    // A missing folder is answered like an empty name, so callers can pass an optional parent
    // straight in.
    EXPECT_FALSE(FilenameParser::isSeasonFolder(std::nullopt));
}

// Compares the dumped JSON as text, so the order of the keys counts as well as their values, and a
// field without a value must be left out rather than written as null.
TEST(FilenameParser, PlayerMetadataFromAPath) {
    test::ScriptedClock clock;
    // The third argument is the duration in seconds and appears as the last key. The calls that
    // leave it out expect no durationSeconds.
    const auto episode = FilenameParser::buildPlayerMetadata(
        QStringLiteral("Show.S01E02.mkv"), QStringLiteral("/TV/Show/Season 1/Show.S01E02.mkv"),
        1420);
    EXPECT_EQ(episode.dump(), R"({"embyType":"episode","seriesName":"Show","seasonNumber":1,)"
                              R"("episodeNumber":2,"durationSeconds":1420})");

    // The parent and grandparent come from the path: here Season 1 and Show.
    const auto fromFolders = FilenameParser::buildPlayerMetadata(
        QStringLiteral("E05.mkv"), QStringLiteral("/TV/Show/Season 1/E05.mkv"));
    // E05 without a season part is not read as an episode number, unlike ep03 in the table. The
    // kind and season come from the folder Season 1 and the series from Show above it, so
    // episodeNumber is absent.
    EXPECT_EQ(fromFolders.dump(), R"({"embyType":"episode","seriesName":"Show","seasonNumber":1})");

    // The file name has no year, so 2010 is taken from the parent folder, as in the "movie year
    // from the folder" row.
    const auto movie = FilenameParser::buildPlayerMetadata(
        QStringLiteral("movie.mkv"), QStringLiteral("/Movie Name (2010)/movie.mkv"));
    EXPECT_EQ(movie.dump(), R"({"embyType":"movie","productionYear":2010})");

    // None of these paths has a named folder above the file: no path, an empty one, the bare root,
    // a lone file name and a file directly in the root. Nothing in clip.mkv identifies it either,
    // and such an unrecognised file is still written with the type movie.
    for (const Opt& path : {Opt{}, Opt{""}, Opt{"/"}, Opt{"clip.mkv"}, Opt{"/clip.mkv"}}) {
        EXPECT_EQ(FilenameParser::buildPlayerMetadata(QStringLiteral("clip.mkv"), path).dump(),
                  R"({"embyType":"movie"})");
    }
    // The duration does not depend on what the parser recognises: it is kept even when there is no
    // path and nothing else to report.
    EXPECT_EQ(FilenameParser::buildPlayerMetadata(QStringLiteral("clip.mkv"), {}, 12).dump(),
              R"({"embyType":"movie","durationSeconds":12})");
}

} // namespace
} // namespace kestro

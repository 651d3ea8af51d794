/*
 * Checks the rules that choose an anime and an episode for a video: episode number patterns, score
 * terms, the threshold for a pick, title clean-up, search keywords and generated comments.
 * Everything is called directly on values, with no server or database. The score tests mostly
 * subtract two scores of the same title, so the title term cancels and one term is left. Facts
 * that a test leaves unset count as unknown and add nothing.
 */
#include <gtest/gtest.h>

#include "domain/danmaku/danmaku_matching.h"
#include "support/qstring_printing.h"

namespace kestro {
namespace {

// Gives a search result with just a title and a type. The episode list stays empty, so a test that
// needs a pick has to fill it.
DanmakuSearchAnime danmakuAnimeTitled(const QString& title, const QString& type = {}) {
    DanmakuSearchAnime anime;
    anime.animeId = 1;
    anime.animeTitle = title;
    anime.type = type;
    return anime;
}

TEST(DanmakuMatchingTest, EpisodeNumberTwelveInItsManySpellings) {
    const DanmakuEpisodeNumberTest twelve(12, std::nullopt);
    // The number must stand alone or in a known pattern. "EP120", "第112话" and "2012 回忆" contain
    // the digits 12 inside a longer number and fail. "勇者 12" passes because of the space, while
    // "勇者12话" does not.
    const std::pair<const char*, bool> cases[] = {
        {"第十二集 告别", true},  {"第12话", true},     {"EP12 真正的勇者", true},
        {"ep 012", true},         {"#12", true},        {"[12] 勇者", true},
        {"（12）", true},         {"【12】", true},     {"12 真正的勇者", true},
        {"12.勇者", true},        {"勇者 - 12", true},  {"勇者 12", true},
        {"第　12　话", true},     {"EP120", false},     {"第112话", false},
        {"第十一集", false},      {"勇者12话", false},  {"S01E12", true},
        {"2012 回忆", false},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(twelve.matches(QString::fromUtf8(title)), expected) << title;

    // The season check of an SxxEyy tag does not stop the "E01" pattern.
    const DanmakuEpisodeNumberTest first(1, 1);
    EXPECT_TRUE(first.matches(QStringLiteral("S02E01")));
    // Chinese numerals are read by value: 二十 is 2 × 10 = 20.
    EXPECT_TRUE(DanmakuEpisodeNumberTest(20, std::nullopt).matches(QStringLiteral("第二十话")));
}

TEST(DanmakuMatchingTest, SeasonYearTypeAndPenaltyTerms) {
    DanmakuMediaFacts facts;
    facts.kind = QStringLiteral("episode");
    const QString query = QStringLiteral("进击的巨人");
    // Keeps the query fixed, so two calls differ just in the title, facts or type under test.
    const auto scoreOf = [&](const QString& title, const DanmakuMediaFacts& f,
                             const QString& type = {}) {
        return danmakuAnimeScore(danmakuAnimeTitled(title, type), query, f);
    };
    const QString secondSeason = QStringLiteral("进击的巨人 第二季");
    // The baseline has no season in its facts, so subtracting it leaves the season term alone: +20
    // for the same season, −30 for another one.
    const double noSeason = scoreOf(secondSeason, facts);
    DanmakuMediaFacts season = facts;
    season.seasonNumber = 2;
    EXPECT_DOUBLE_EQ(scoreOf(secondSeason, season) - noSeason, 20);
    season.seasonNumber = 1;
    EXPECT_DOUBLE_EQ(scoreOf(secondSeason, season) - noSeason, -30);
    // A title that names no season costs nothing for season 1, but 10 points for season 3.
    EXPECT_DOUBLE_EQ(scoreOf(query, season) - scoreOf(query, facts), 0);
    season.seasonNumber = 3;
    EXPECT_DOUBLE_EQ(scoreOf(query, season) - scoreOf(query, facts), -10);
    EXPECT_EQ(danmakuSeasonOfTitle(QStringLiteral("X 第十三季")), 13);
    EXPECT_EQ(danmakuSeasonOfTitle(QStringLiteral("X Season 4")), 4);
    EXPECT_EQ(danmakuSeasonOfTitle(QStringLiteral("X S3")), 3);
    // A numeral the reader does not handle gives no season at all, not a partial reading such as 1
    // or 11.
    EXPECT_EQ(danmakuSeasonOfTitle(QStringLiteral("X 第二十一季")), std::nullopt);

    DanmakuMediaFacts year = facts;
    year.productionYear = 2015;
    // The term depends on the distance from 2015: 1 year gives +10, 3 years +5, 5 years 0 and 10
    // years −5.
    const std::pair<const char*, double> years[] = {{"2016", 10}, {"2018", 5}, {"2020", 0}, {"2025", -5}};
    for (const auto& [titleYear, delta] : years) {
        const QString title = query + QStringLiteral(" ") + QString::fromLatin1(titleYear);
        // Both scores use the title with the year appended, so what the longer title does to the
        // title term cancels out.
        EXPECT_DOUBLE_EQ(scoreOf(title, year) - scoreOf(title, facts), delta) << titleYear;
    }

    // An equal title is worth 50. A type that fits the kind adds 10 to make 60, and one that does
    // not takes 10 away to make 40. The film below shows that the type is compared without regard
    // to case.
    EXPECT_DOUBLE_EQ(scoreOf(query, facts, QStringLiteral("tvseries")), 60);
    EXPECT_DOUBLE_EQ(scoreOf(query, facts, QStringLiteral("ova")), 40);
    DanmakuMediaFacts movie;
    movie.kind = QStringLiteral("movie");
    EXPECT_DOUBLE_EQ(scoreOf(query, movie, QStringLiteral("Movie")), 60);
    // A compilation loses 25, a special 15 unless the query asks for one.
    EXPECT_DOUBLE_EQ(scoreOf(query + QStringLiteral("合集"), facts) -
                         scoreOf(query + QStringLiteral("全集"), facts),
                     -25);
    // Bracketed parts leave the title term at 50 both times; "sp" in the title is a plain
    // substring test.
    const DanmakuSearchAnime special = danmakuAnimeTitled(QStringLiteral("Frieren (SP)"));
    // Empty facts add no season, year or type term, so the 35 is 50 − 15. In the next call the
    // query itself contains "sp", and the 15 are not taken off.
    EXPECT_DOUBLE_EQ(danmakuAnimeScore(special, QStringLiteral("frieren"), {}), 35);
    EXPECT_DOUBLE_EQ(danmakuAnimeScore(special, QStringLiteral("Frieren [SP]"), {}), 50);
}

TEST(DanmakuMatchingTest, AnEpisodePickNeedsACombinedScoreOf35) {
    DanmakuMediaFacts facts;
    facts.kind = QStringLiteral("episode");
    facts.episodeNumber = 12;
    // Title term 30 + 15 × |Q|/|T|, compilation −25, a film for an episode −10, then 30 for the
    // episode number: 4 of 6 characters give 35.0, 33 of 50 give 34.9.
    const auto pickWith = [&](const QString& query, const QString& title) {
        // The type "movie" against facts of kind "episode" brings in the −10.
        DanmakuSearchAnime anime = danmakuAnimeTitled(title, QStringLiteral("movie"));
        anime.episodes = {{7, QStringLiteral("第12话")}};
        return pickDanmakuEpisode({anime}, query, facts, true, QString());
    };
    // Query length 4, title length 6: 30 + 15 × 4/6 = 40, then −25 and −10 leave 5, and 30 for the
    // episode number gives exactly 35. The threshold itself is therefore enough for a pick.
    const DanmakuPick at35 = pickWith(QStringLiteral("甲甲甲甲"), QStringLiteral("甲甲甲甲特辑"));
    ASSERT_TRUE(at35.match.has_value());
    EXPECT_EQ(at35.match->episodeId, 7);
    EXPECT_EQ(at35.log.back().message,
              QStringLiteral("[series] Picked: 甲甲甲甲特辑 → 第12话 (combined=35.0, ep=30.0)"));

    const QString q33 = QString(33, QChar(u'甲'));
    // The title has 33 + 2 + 15 = 50 characters: 30 + 15 × 33/50 = 39.9, less 35 is 4.9, plus 30
    // is 34.9. That is just short of 35, and 4.9 is the anime score seen in the first log line.
    const DanmakuPick below = pickWith(q33, q33 + QStringLiteral("特辑") + QString(15, QChar(u'乙')));
    EXPECT_FALSE(below.match.has_value());
    EXPECT_TRUE(below.log.back().isError);
    // The episode signal of 30.0 is above the 18.0 named in the message; the combined score is
    // what rules the pick out.
    EXPECT_EQ(below.log.back().message,
              QStringLiteral("[series] Best episode signals (need ≥18.0): \"第12话\"(ep=30.0)"));
    EXPECT_EQ(below.log.front().message, QStringLiteral("[series] Top anime: ") + q33 +
                                             QStringLiteral("特辑") + QString(15, QChar(u'乙')) +
                                             QStringLiteral("(4.9)"));
}

TEST(DanmakuMatchingTest, TitlesNormaliseAndCompareByBigrams) {
    // Bracketed parts and "from Madhouse" are dropped, letters become lower case, and runs of
    // spaces, the full-width one included, shrink to one.
    EXPECT_EQ(normalizeDanmakuTitle(QStringLiteral("【官方】Frieren　(2023) from Madhouse  TV")),
              QStringLiteral("frieren tv"));
    EXPECT_EQ(normalizeDanmakuEpisodeTitle(QStringLiteral("[字幕组]  第1话 【完】")),
              QStringLiteral("第1话"));
    // The series name, the episode tag, the dashes and the extension go, while the space inside
    // the episode name stays.
    EXPECT_EQ(cleanDanmakuEpisodeName(QStringLiteral("Show - S01E02 - 真正的 勇者.mkv"),
                                      QStringLiteral("Show")),
              QStringLiteral("真正的 勇者"));
    EXPECT_EQ(cleanDanmakuEpisodeName(QStringLiteral("Show S01E02 勇者"), QStringLiteral("Show")),
              QStringLiteral("勇者"));
    // "abc" has the pairs ab and bc, "abd" has ab and bd. One pair is shared out of three
    // different ones, hence 1/3.
    EXPECT_DOUBLE_EQ(danmakuBigramSimilarity(QStringLiteral("abc"), QStringLiteral("abd")), 1.0 / 3);
    // One character makes no pair, so such short texts score 1 when equal and 0 otherwise. An
    // empty text scores 0.
    EXPECT_DOUBLE_EQ(danmakuBigramSimilarity(QStringLiteral("a"), QStringLiteral("a")), 1.0);
    EXPECT_DOUBLE_EQ(danmakuBigramSimilarity(QStringLiteral("a"), QStringLiteral("ab")), 0.0);
    EXPECT_DOUBLE_EQ(danmakuBigramSimilarity(QString(), QStringLiteral("ab")), 0.0);
}

TEST(DanmakuMatchingTest, FallbackNamesKeywordsAndTheDefaultKeyword) {
    DanmakuMediaFacts film;
    film.kind = QStringLiteral("movie");
    film.productionYear = 2022;
    EXPECT_EQ(danmakuFallbackFileName(film, QStringLiteral("铃芽之旅")), QStringLiteral("铃芽之旅 (2022).mkv"));
    // A title that already holds the year is returned unchanged, without a second year and without
    // the extension.
    EXPECT_EQ(danmakuFallbackFileName(film, QStringLiteral("铃芽之旅 2022")), QStringLiteral("铃芽之旅 2022"));
    DanmakuMediaFacts episode;
    episode.seriesName = QStringLiteral("Show");
    episode.episodeNumber = 3;
    // No season is set, and the name falls back to S01. The series name is used rather than the
    // title passed in.
    EXPECT_EQ(danmakuFallbackFileName(episode, QStringLiteral("x")), QStringLiteral("Show S01E03.mkv"));

    // Duplicates are found without regard to case, and the first spelling is the one kept.
    EXPECT_EQ(splitDanmakuKeywords(QStringLiteral("Frieren，葬送 frieren")),
              (QStringList{QStringLiteral("Frieren"), QStringLiteral("葬送")}));
    // The text splits into seven pieces at the half-width and full-width separators, and the list
    // stops at five.
    EXPECT_EQ(splitDanmakuKeywords(QStringLiteral("a b;c；d、e　f,g")).size(), 5);
    EXPECT_TRUE(splitDanmakuKeywords(QStringLiteral(" ,， ")).isEmpty());

    DanmakuMediaFacts series;
    series.seriesName = QStringLiteral("  葬送的芙莉莲  ");
    // A series name in the facts is trimmed and wins over the title.
    EXPECT_EQ(defaultDanmakuSearchKeyword(series, QStringLiteral("x")), QStringLiteral("葬送的芙莉莲"));
    // Without a series name the title is cut at the episode tag and its dots become spaces.
    EXPECT_EQ(defaultDanmakuSearchKeyword({}, QStringLiteral("The.Big.Show.S01E02.1080p.mkv")),
              QStringLiteral("The Big Show"));
    // Nothing stands before the tag here, so the trimmed title itself is used instead of an empty
    // keyword.
    EXPECT_EQ(defaultDanmakuSearchKeyword({}, QStringLiteral(" S01E02 ")), QStringLiteral("S01E02"));
    EXPECT_EQ(defaultDanmakuSearchKeyword({}, QStringLiteral("勇者 第3集 后篇")), QStringLiteral("勇者"));
}

TEST(DanmakuMatchingTest, SyntheticCommentsAreSixASecondAndTheSameEachTime) {
    const std::vector<DanmakuComment> first = syntheticDanmaku(std::chrono::minutes(10));
    // 10 minutes are 600 seconds, and 600 × 6 = 3600.
    EXPECT_EQ(first.size(), 3600u);
    EXPECT_EQ(first, syntheticDanmaku(std::chrono::minutes(10)));
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end(), [](const auto& a, const auto& b) {
        return a.time < b.time;
    }));
    const auto scrolling = std::count_if(first.begin(), first.end(),
                                         [](const DanmakuComment& c) { return c.mode == 1; });
    // Most comments scroll, but the test leaves room for some in other modes: more than 3000 of
    // the 3600.
    EXPECT_GT(scrolling, 3000);
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](const DanmakuComment& c) {
        return c.time >= 0 && c.time <= 600 && c.serverId == QStringLiteral("synthetic");
    }));
    EXPECT_TRUE(syntheticDanmaku(std::chrono::milliseconds(0)).empty());
    // 100 hours would give 360,000 × 6 = 2,160,000 comments; the count is capped at 60,000.
    EXPECT_EQ(syntheticDanmaku(std::chrono::hours(100)).size(), 60'000u);
}

} // namespace
} // namespace kestro

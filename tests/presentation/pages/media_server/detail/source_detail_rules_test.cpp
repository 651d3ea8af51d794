/*
 * Checks the two rules that order a show's seasons and choose the one a target entry belongs to.
 * The helpers build bare items holding only the fields these rules are tested on, and one shuffled
 * season list feeds both tests. The second test sorts that list before looking a target up in it,
 * since the fallback by number takes the first match.
 */
#include <gtest/gtest.h>

#include "presentation/pages/media_server/detail/source_detail_rules.h"

namespace kestro {
namespace {

// ownNumber lands in episodeNumber, which ranks a season only when seasonNumber is empty: (4, 9)
// ranks 4, ({}, 3) ranks 3.
MediaItem season(const QString& id, std::optional<int> seasonNumber,
                 std::optional<int> ownNumber = std::nullopt) {
    MediaItem item;
    item.id = id;
    item.kind = MediaKind::season;
    item.seasonNumber = seasonNumber;
    item.episodeNumber = ownNumber;
    return item;
}

QStringList idsOf(const std::vector<MediaItem>& items) {
    QStringList ids;
    for (const MediaItem& item : items)
        ids << item.id;
    return ids;
}

// The server's answer: S2, Specials (0), S1a (1), Extras (no number), S1b (1, as its own number).
std::vector<MediaItem> serverSeasons() {
    return {season("S2", 2), season("Specials", 0), season("S1a", 1), season("Extras", {}),
            season("S1b", {}, 1)};
}

SeriesEntry entryFor(std::optional<QString> seasonId, std::optional<int> seasonNumber) {
    MediaItem episode;
    episode.id = "e1";
    episode.seasonId = std::move(seasonId);
    episode.seasonNumber = seasonNumber;
    SeriesEntry entry;
    entry.episode = episode;
    return entry;
}

TEST(SourceDetailRules, SeasonsGoByNumberThenSpecialsThenUnnumberedKeepingTies) {
    const std::vector<MediaItem> ordered = orderSeasons(serverSeasons());
    // S1a and S1b both rank 1, so they must keep the server's order.
    EXPECT_EQ(idsOf(ordered), (QStringList{"S1a", "S1b", "S2", "Specials", "Extras"}));
    EXPECT_EQ(seasonRank(season("x", {}, 3)), 3) << "a season with only its own number";
    // Number 0 ranks 1 << 30 rather than 0, which puts Specials behind the numbered seasons; a
    // season with no number ranks one higher still.
    EXPECT_EQ(seasonRank(season("x", 0)), 1 << 30);
    EXPECT_EQ(seasonRank(season("x", {})), (1 << 30) + 1);
    EXPECT_EQ(seasonRank(season("x", 4, 9)), 4) << "the season number comes first";
}

TEST(SourceDetailRules, TheTargetsSeasonByIdElseByNumber) {
    const std::vector<MediaItem> seasons = orderSeasons(serverSeasons());
    struct Case {
        std::optional<SeriesEntry> entry;
        std::optional<QString> expected;
    };
    // The S2 entry carries number 1 on purpose: a known id wins over a number that disagrees.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {SeriesEntry::empty(), std::nullopt},
        {entryFor(QString("S2"), 1), QString("S2")},
        // An unknown season id falls back to the first season with the target's number.
        {entryFor(QString("gone"), 1), QString("S1a")},
        {entryFor(std::nullopt, 2), QString("S2")},
        {entryFor(QString("gone"), 0), QString("Specials")},
        {entryFor(QString("gone"), 7), std::nullopt},
        {entryFor(QString("gone"), std::nullopt), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(seasonIdForTarget(c.entry, seasons), c.expected);
}

} // namespace
} // namespace kestro

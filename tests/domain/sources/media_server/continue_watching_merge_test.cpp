/*
 * Checks how the continue-watching row is built from plain lists of media items, with no server or
 * clock involved. The helpers make episodes and movies with just a few fields filled in.
 * Collapsing resume items, reading series activity and finding series that were only opened are
 * each tested alone on one list. The merge is then given activity and opened-only sets written by
 * hand, so a failure there does not depend on the functions that derive them.
 */
#include <gtest/gtest.h>
#include <vector>

#include "domain/sources/media_server/continue_watching_merge.h"
#include "support/media_server_sources.h"

using namespace kestro;
using namespace kestro::test;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kHour = 3'600'000'000LL;
constexpr qint64 kMonday = 1'765'152'000'000'000LL; // 2025-12-08T00:00:00Z

Timestamp at(qint64 micros) {
    return Timestamp::fromMicros(micros, true);
}

// An omitted playedAt leaves lastPlayedAt unset, which the tests tell apart from an old date.
MediaItem episodeItem(const char* id, const char* series, std::optional<qint64> playedAt = {},
                      bool played = false, std::optional<std::chrono::microseconds> resume = {}) {
    MediaItem item;
    item.id = QString::fromLatin1(id);
    item.kind = MediaKind::episode;
    item.seriesId = QString::fromLatin1(series);
    if (playedAt)
        item.lastPlayedAt = at(*playedAt);
    item.isPlayed = played;
    item.resumePosition = resume;
    return item;
}

MediaItem movieItem(const char* id, std::optional<qint64> playedAt = {}) {
    MediaItem item;
    item.id = QString::fromLatin1(id);
    item.kind = MediaKind::movie;
    if (playedAt)
        item.lastPlayedAt = at(*playedAt);
    return item;
}

} // namespace

TEST(ContinueWatchingMergeTest, ResumeItemsCollapseToTheLatestEpisodeOfEachSeries) {
    // The series keeps the slot of its first entry while the episode in it changes: s1e4 at 11 h
    // replaces s1e3 at 10 h and so lands before s2e1, which it follows in the input.
    const std::vector<MediaItem> resume{
        movieItem("m1"),
        episodeItem("s1e3", "s1", kMonday + 10 * kHour),
        episodeItem("s2e1", "s2"),
        episodeItem("s1e4", "s1", kMonday + 11 * kHour),
        episodeItem("s2e2", "s2"),                       // no time: the kept one stays
        episodeItem("s1e2", "s1", kMonday + 11 * kHour), // an equal time: the kept one stays
    };
    EXPECT_EQ(idsOf(collapseResumeBySeries(resume)), (std::vector<QString>{"m1", "s1e4", "s2e1"}));
}

TEST(ContinueWatchingMergeTest, RecentEpisodesTellActivityAndOpenedOnlySeries) {
    const std::vector<MediaItem> recent{
        episodeItem("a1", "a", kMonday, true),
        episodeItem("a2", "a", kMonday + kHour, false, 10s),
        episodeItem("a3", "a", kMonday + 2 * kHour), // only opened: no activity
        episodeItem("b1", "b", kMonday + 3 * kHour),
        episodeItem("c1", "c", std::nullopt, true), // no time: engaged, no activity
        episodeItem("d1", "d"),                     // no time, no progress: not opened
    };
    const QHash<QString, Timestamp> activity = seriesActivityOf(recent);
    // Series a is dated by a2 at one hour, not by a3 at two, because a3 has neither a played mark
    // nor a resume position.
    ASSERT_EQ(activity.size(), 1);
    EXPECT_EQ(activity.value("a").microsSinceEpoch, kMonday + kHour);
    // One engaged episode is enough to keep a series out of this set, so a stays out although a3
    // was only opened.
    EXPECT_EQ(seriesOnlyOpenedIn(recent), QSet<QString>{"b"});
}

TEST(ContinueWatchingMergeTest, TheRowMovesOnWithTheSeriesAndSortsNewestFirst) {
    const qint64 wednesday = kMonday + 48 * kHour;
    struct Case {
        const char* name;
        std::vector<MediaItem> nextUp;
        QSet<QString> openedOnly;
        std::vector<MediaItem> resume;
        QHash<QString, Timestamp> activity;
        std::vector<QString> row;
    };
    // In the first case s1 was active at 48 h, after its resume item at 0 h, so s1e5 takes over
    // and sorts by 48 h, ahead of m1 at 30 h; s2e1 has no date and goes last.
    const std::vector<Case> cases{
        {"a later episode played since: the next one, dated by the series",
         {episodeItem("s1e5", "s1"), episodeItem("s2e1", "s2")},
         {},
         {episodeItem("s1e3", "s1", kMonday), movieItem("m1", kMonday + 30 * kHour)},
         {{"s1", at(wednesday)}},
         {"s1e5", "m1", "s2e1"}},
        {"no next-up item: the resume item, sorted by the series",
         {},
         {},
         {movieItem("m1", kMonday + 30 * kHour), episodeItem("s1e3", "s1", kMonday)},
         {{"s1", at(wednesday)}},
         {"s1e3", "m1"}},
        {"a series only opened shows no next-up item",
         {episodeItem("s3e1", "s3"), episodeItem("s4e1", "s4")},
         {"s3"},
         {},
         {{"s4", at(kMonday)}},
         {"s4e1"}},
        {"a series shown through its resume item is not shown again",
         {episodeItem("s1e4", "s1", kMonday + 2 * kHour)},
         {},
         {episodeItem("s1e3", "s1", kMonday + kHour)},
         {},
         {"s1e3"}},
        {"undated entries after dated ones, resume entries first",
         {episodeItem("s5e1", "s5"), movieItem("m9")},
         {},
         {movieItem("m2"), episodeItem("s6e2", "s6"), movieItem("m3", kMonday)},
         {},
         {"m3", "m2", "s6e2", "s5e1", "m9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsOf(mergeResumeAndNextUp(c.nextUp, c.openedOnly, c.resume, c.activity)), c.row);
    }
    // The dates rise by one microsecond from m0 to m19. A cut to 12 before the sort would leave
    // m11 in front, so m19 proves that sorting comes first.
    std::vector<MediaItem> many;
    for (int i = 0; i < 20; ++i)
        many.push_back(movieItem(qPrintable(QStringLiteral("m%1").arg(i)), kMonday + i));
    const std::vector<MediaItem> row = mergeResumeAndNextUp({}, {}, many, {});
    ASSERT_EQ(row.size(), 12u);
    EXPECT_EQ(row.front().id, "m19");
}

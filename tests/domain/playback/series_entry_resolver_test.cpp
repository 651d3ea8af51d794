#include <gtest/gtest.h>
#include <vector>

#include "domain/playback/resume_progress.h"
#include "domain/playback/series_entry_resolver.h"
#include "support/media_server_sources.h"
#include "support/scripted_clock.h"

using namespace kestro;
using namespace kestro::test;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kDay = 86'400'000'000LL;

struct Ep {
    int season;
    int number;
    bool played = false;
    std::optional<std::chrono::seconds> resume; // of a 1,000 s episode
    std::optional<qint64> playedAgo;            // micros before now
};

std::vector<MediaItem> seriesOf(const std::vector<Ep>& eps, qint64 now) {
    std::vector<MediaItem> items;
    for (const Ep& ep : eps) {
        MediaItem item;
        item.id = QStringLiteral("s%1e%2").arg(ep.season).arg(ep.number);
        item.kind = MediaKind::episode;
        item.seasonNumber = ep.season;
        item.episodeNumber = ep.number;
        item.duration = 1000s;
        item.isPlayed = ep.played;
        item.resumePosition = ep.resume;
        if (ep.playedAgo)
            item.lastPlayedAt = Timestamp::fromMicros(now - *ep.playedAgo);
        items.push_back(item);
    }
    return items;
}

} // namespace

TEST(SeriesEntryResolverTest, TheEntryFollowsTheLatestSittingAndItsAge) {
    ScriptedClock clock;
    const qint64 now = clock.now().microsSinceEpoch;
    struct Case {
        const char* name;
        std::vector<Ep> episodes;
        std::optional<QString> hint;
        QString anchor; // empty: none
        QString target;
        SeriesEntryMode mode;
        std::vector<QString> unfinishedBefore;
        bool stale;
        int focusIndex;
    };
    const std::vector<Case> cases{
        {"three watched in order",
         {{1, 1, true, {}, 3 * kDay},
          {1, 2, true, {}, 2 * kDay},
          {1, 3, true, {}, kDay},
          {1, 4},
          {1, 5}},
         {},
         "s1e3",
         "s1e4",
         SeriesEntryMode::nextUp,
         {},
         false,
         3},
        {"an earlier episode resumed lately",
         {{1, 1, true, {}, 50 * kDay},
          {1, 2, false, 300s, 10 * kDay},
          {1, 3, true, {}, 50 * kDay},
          {1, 4}},
         {},
         "s1e2",
         "s1e2",
         SeriesEntryMode::resume,
         {},
         false,
         1},
        {"an earlier episode resumed long ago",
         {{1, 1, true, {}, 50 * kDay},
          {1, 2, false, 300s, 40 * kDay},
          {1, 3, true, {}, 50 * kDay},
          {1, 4}},
         {},
         "s1e3",
         "s1e4",
         SeriesEntryMode::nextUp,
         {"s1e2"},
         true,
         3},
        {"all watched",
         {{1, 1, true, {}, 2 * kDay}, {1, 2, true, {}, kDay}},
         {},
         "s1e2",
         "s1e1",
         SeriesEntryMode::complete,
         {},
         false,
         0},
        {"nothing touched", {{1, 2}, {1, 1}}, {}, "", "s1e1", SeriesEntryMode::start, {}, false, 0},
        {"the furthest of one sitting",
         {{1, 1}, {1, 2, true, {}, kDay}, {1, 5}, {1, 6, true, {}, kDay + 90'000'000}, {1, 7}},
         {},
         "s1e6",
         "s1e7",
         SeriesEntryMode::nextUp,
         {},
         false,
         4},
        {"specials alone are the series",
         {{0, 2, true, {}, kDay}, {0, 1, true, {}, 2 * kDay}, {0, 3}},
         {},
         "s0e2",
         "s0e3",
         SeriesEntryMode::nextUp,
         {},
         false,
         2},
        {"specials beside regular episodes are left out",
         {{0, 1, true, {}, kDay}, {1, 1}, {1, 2}},
         {},
         "",
         "s1e1",
         SeriesEntryMode::start,
         {},
         false,
         0},
        {"the server's hint wins when that episode was touched",
         {{1, 1, true}, {1, 2, true}, {1, 3}},
         QStringLiteral("s1e1"),
         "s1e1",
         "s1e3",
         SeriesEntryMode::nextUp,
         {},
         false,
         2},
        {"a hint on an untouched episode is ignored",
         {{1, 1, true}, {1, 2}, {1, 3}},
         QStringLiteral("s1e3"),
         "s1e1",
         "s1e2",
         SeriesEntryMode::nextUp,
         {},
         false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SeriesEntry entry = resolveSeriesEntry(seriesOf(c.episodes, now), c.hint);
        EXPECT_EQ(entry.anchor ? entry.anchor->id : QString(), c.anchor);
        ASSERT_TRUE(entry.episode);
        EXPECT_EQ(entry.episode->id, c.target);
        EXPECT_EQ(entry.mode, c.mode);
        EXPECT_EQ(idsOf(entry.unfinishedBefore), c.unfinishedBefore);
        EXPECT_EQ(entry.isStale, c.stale);
        EXPECT_EQ(entry.focusIndex, c.focusIndex);
        EXPECT_EQ(episodeFocusIndex(entry, entry.episodes), c.focusIndex);
    }
    EXPECT_EQ(resolveSeriesEntry({}), SeriesEntry::empty());
    std::vector<Ep> many;
    for (int i = 1; i <= 5000; ++i)
        many.push_back({1, i});
    EXPECT_TRUE(resolveSeriesEntry(seriesOf(many, now)).mayBeTruncated);
    many.pop_back();
    EXPECT_FALSE(resolveSeriesEntry(seriesOf(many, now)).mayBeTruncated);
}

// The entry's list is the input in watching order, without live items, repeated ids or (beside
// regular episodes) specials, each item whole.
TEST(SeriesEntryResolverTest, TheListIsTheInputInWatchingOrder) {
    ScriptedClock clock;
    std::vector<MediaItem> input =
        seriesOf({{2, 1}, {1, 3}, {0, 1}, {1, 1}, {1, 3}, {1, 2}, {2, 2}, {1, 4}}, clock.now().microsSinceEpoch);
    input[1].title = QStringLiteral("first of its id");
    input[4].title = QStringLiteral("repeated");
    input[6].isLive = true;
    input[7].isPlayed = true;
    const SeriesEntry entry = resolveSeriesEntry(input);
    EXPECT_EQ(idsOf(entry.episodes.items()),
              (std::vector<QString>{"s1e1", "s1e2", "s1e3", "s1e4", "s2e1"}));
    ASSERT_EQ(entry.episodes.size(), 5u);
    EXPECT_EQ(entry.episodes[2].title, "first of its id");
    EXPECT_EQ(entry.episodes[4].seasonNumber, 2);
    EXPECT_EQ(entry.episode->id, "s2e1");
    EXPECT_EQ(entry.focusIndex, 4);

    // Entries compare by their episodes, held apart or shared; a copy changed anew leaves the
    // list it was copied from as it was.
    EXPECT_EQ(resolveSeriesEntry(input), entry);
    SeriesEntry changed = entry;
    std::vector<MediaItem> retitled = changed.episodes.items();
    retitled[0].title = QStringLiteral("renamed");
    changed.episodes = std::move(retitled);
    EXPECT_NE(changed, entry);
    EXPECT_TRUE(entry.episodes[0].title.isEmpty());
}

TEST(SeriesEntryResolverTest, ProgressPredicatesAndEarlierEpisodes) {
    MediaItem item;
    item.duration = 1000s;
    struct Case {
        std::optional<std::chrono::microseconds> resume;
        std::optional<double> percent;
        bool played;
        bool inProgress;
    };
    for (const Case& c :
         {Case{5s, {}, false, false}, Case{20s, {}, false, true}, Case{19s, {}, false, false},
          Case{899s, {}, false, true}, Case{4s, 0.5, false, false}, Case{6s, 0.5, false, true},
          Case{900s, {}, false, false}, Case{100s, 0.95, false, false},
          Case{100s, 0.5, true, false}, Case{{}, 0.5, false, false}}) {
        SCOPED_TRACE(c.resume ? c.resume->count() : -1);
        item.resumePosition = c.resume;
        item.watchedPercent = c.percent;
        item.isPlayed = c.played;
        EXPECT_EQ(isInProgress(item), c.inProgress);
    }
    item.watchedPercent.reset();
    item.resumePosition = 250s;
    EXPECT_EQ(watchedFraction(item), 0.25);
    item.duration = 999us;
    EXPECT_EQ(watchedFraction(item), std::nullopt);

    const std::vector<MediaItem> eps = seriesOf({{1, 3}, {0, 1}, {1, 1, true}, {1, 2}, {2, 1}}, 0);
    std::vector<MediaItem> withLive = eps;
    withLive[3].isLive = true;
    EXPECT_EQ(idsOf(episodesBefore(eps, eps[4])), (std::vector<QString>{"s1e2", "s1e3"}));
    EXPECT_EQ(idsOf(episodesBefore(withLive, eps[4])), std::vector<QString>{"s1e3"});
    EXPECT_EQ(idsOf(episodesBefore(eps, eps[1])), (std::vector<QString>{"s1e2", "s1e3", "s2e1"}));
}

TEST(ResumeProgressTest, FractionOfAProgressBar) {
    struct Case {
        bool finished;
        qint64 position;
        qint64 duration;
        std::optional<double> fraction;
    };
    for (const Case& c :
         {Case{false, 600, 60'000, {}}, Case{false, 4000, 133'334, {}},
          Case{false, 6000, 200'000, 0.03}, Case{false, 90'000, 100'000, 1.0},
          Case{true, 0, 100'000, 1.0}, Case{true, 10, 0, {}}, Case{false, 5000, 100'000, {}}}) {
        SCOPED_TRACE(testing::Message() << c.position << "/" << c.duration);
        EXPECT_EQ(ResumeProgress::fraction(c.finished, c.position, c.duration), c.fraction);
    }
}

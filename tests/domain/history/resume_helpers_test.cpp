/*
 * Checks the small helpers that decide how playback resumes and what it is called. A stored origin
 * string is turned into a PlaybackOrigin, and that value together with the queue flag gives the
 * context to resume in. Other cases pick the favourite played last, build an episode's title and
 * pin down the values of an empty series entry. All of it works on plain values, without a
 * database or event loop.
 */
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "data/database/rows/play_history_row.h"
#include "domain/history/episode_title_resolver.h"
#include "domain/history/playback_origin_context.h"
#include "domain/history/series_entry.h"
#include "domain/media/media_item.h"

namespace kestro::test {
namespace {

// The stored text is matched exactly, capitals included, so "Favorites" is not "favorites".
// Whatever is not recognised, or is missing, becomes "other" and raises no error.
TEST(PlaybackOriginContextTest, OriginOfTheRowAndTheContextItResumesIn) {
    const std::vector<std::pair<std::optional<QString>, PlaybackOrigin>> origins = {
        {"favorites", PlaybackOrigin::favorites},
        {"browser", PlaybackOrigin::browser},
        {"other", PlaybackOrigin::other},
        {"Favorites", PlaybackOrigin::other},
        {"", PlaybackOrigin::other},
        {std::nullopt, PlaybackOrigin::other},
    };
    for (const auto& [stored, origin] : origins) {
        PlayHistoryRow row;
        row.lastPlaybackOrigin = stored;
        EXPECT_EQ(originOfLastPlayback(row), origin) << stored.value_or("<none>").toStdString();
    }

    struct Case {
        bool queue;
        PlaybackOrigin origin;
        ResumeContext context;
    };
    // Only a favourites origin with the queue flag set resumes in the queue. Without the flag it
    // falls back to "other", whereas a browser origin is kept whatever the flag says.
    const std::vector<Case> cases = {
        {true, PlaybackOrigin::favorites, {true, PlaybackOrigin::favorites}},
        {false, PlaybackOrigin::favorites, {false, PlaybackOrigin::other}},
        {true, PlaybackOrigin::browser, {false, PlaybackOrigin::browser}},
        {false, PlaybackOrigin::browser, {false, PlaybackOrigin::browser}},
        {true, PlaybackOrigin::other, {false, PlaybackOrigin::other}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveResumeContext(c.queue, c.origin), c.context)
            << toWire(c.origin).toStdString();
}

// Only the time of the last play from the favourites is compared; the general time of the last
// play has no say.
TEST(PlaybackOriginContextTest, TheItemLastPlayedFromTheFavouritesIsTheOneWithTheLatestTime) {
    // An empty favoritesAt leaves that time unset, which disqualifies the row. The general time
    // defaults to 900, later than most favourites times here.
    const auto row = [](std::optional<qint64> favoritesAt, qint64 lastPlayedAt = 900) {
        PlayHistoryRow made;
        made.lastPlayed = Timestamp{lastPlayedAt};
        if (favoritesAt)
            made.lastPlayedFromFavorites = Timestamp{*favoritesAt};
        return made;
    };
    struct Case {
        const char* name;
        QHash<QString, PlayHistoryRow> histories;
        std::optional<QString> picked;
    };
    // In the browser case "b" was played last of all, at 999, but never from the favourites, so
    // "a" wins with 100. "ref-x" has the highest favourites time of its case, yet belongs to no
    // listed item.
    const std::vector<Case> cases = {
        {"latest wins", {{"ref-a", row(100)}, {"ref-b", row(300)}, {"ref-c", row(200)}}, "b"},
        {"a tie keeps the earlier item", {{"ref-a", row(300)}, {"ref-b", row(300)}}, "a"},
        {"a later browser play does not count",
         {{"ref-a", row(100, 100)}, {"ref-b", row(std::nullopt, 999)}},
         "a"},
        {"rows of other items are ignored", {{"ref-x", row(999)}, {"ref-c", row(1)}}, "c"},
        {"no qualifying row", {{"ref-a", row(std::nullopt)}}, std::nullopt},
        {"no rows", {}, std::nullopt},
    };
    // The order matters: when two times are equal, the item that comes first in this list is
    // picked.
    const std::vector<QString> items = {"a", "b", "c"};
    for (const Case& c : cases) {
        // The callback turns an item into the key of its history row, here "a" into "ref-a".
        EXPECT_EQ(mostRecentlyPlayedIn(items, c.histories,
                                       [](const QString& item) { return "ref-" + item; }),
                  c.picked)
            << c.name;
    }
}

// The long form needs the episode kind, a series name and both numbers. If one of them is missing,
// the plain title is used.
TEST(EpisodeTitleResolverTest, EpisodesGetSeriesAndMarkerOthersKeepTheirName) {
    auto itemOf = [](MediaKind kind, std::optional<QString> series, std::optional<int> season,
                     std::optional<int> episode) {
        MediaItem item;
        item.title = "The Pilot";
        item.kind = kind;
        item.seriesName = std::move(series);
        item.seasonNumber = season;
        item.episodeNumber = episode;
        return item;
    };
    struct Case {
        MediaItem item;
        QString title;
    };
    // Each of the last three cases takes away one condition: the season, the series name, the
    // episode kind.
    const std::vector<Case> cases = {
        {itemOf(MediaKind::episode, "Show", 1, 2), "Show \u00b7 S01E02 \u00b7 The Pilot"},
        {itemOf(MediaKind::episode, "Show", std::nullopt, 2), "The Pilot"},
        {itemOf(MediaKind::episode, std::nullopt, 1, 2), "The Pilot"},
        {itemOf(MediaKind::movie, "Show", 1, 2), "The Pilot"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EpisodeTitleResolver::embyItemToTitle(c.item, AppLocale::en), c.title)
            << c.title.toStdString();
}

// A focus index of -1 means that no episode is focused, as 0 would already point at the first one.
TEST(SeriesEntryTest, TheEmptyEntryStartsWithNothingFocused) {
    const SeriesEntry entry = SeriesEntry::empty();
    EXPECT_FALSE(entry.episode);
    EXPECT_EQ(entry.mode, SeriesEntryMode::start);
    EXPECT_EQ(entry.focusIndex, -1);
    EXPECT_TRUE(entry.episodes.empty() && entry.unfinishedBefore.empty());
    EXPECT_FALSE(entry.isStale || entry.mayBeTruncated || entry.lastActivity || entry.anchor);
    EXPECT_EQ(toString(SeriesEntryMode::nextUp), "SeriesEntryMode.nextUp");
}

} // namespace
} // namespace kestro::test

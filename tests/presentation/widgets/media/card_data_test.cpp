/*
 * Checks how a media item becomes the data of a card: which progress, image and flags it carries
 * over, and how the subtitle is put together. Each case fills in only the optional fields it is
 * about, so the fallbacks between them show.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "domain/media/media_item.h"
#include "presentation/widgets/media/card_data.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

TEST(MediaCardDataTest, ProgressComesFromTheWatchedFractionElseTheResumePosition) {
    struct Case {
        const char* name;
        std::optional<double> watched;
        std::optional<std::chrono::microseconds> resume;
        std::optional<std::chrono::microseconds> duration;
        std::optional<double> expected;
    };
    // A fraction above 0 wins over the resume position: the first case gives 0.4, not 30 min / 2 h
    // = 0.25. With fraction 0 that 0.25 is used. 3 h / 2 h = 1.5 is cut to 1.0, and 900 us is 0 in
    // whole milliseconds, so it leaves no progress.
    const Case cases[] = {
        {"watched fraction", 0.4, 30min, 2h, 0.4},
        {"fraction over 1 is clamped", 1.7, std::nullopt, std::nullopt, 1.0},
        {"fraction 0 falls back to the resume position", 0.0, 30min, 2h, 0.25},
        {"resume past the end is clamped", std::nullopt, 3h, 2h, 1.0},
        {"no duration", std::nullopt, 30min, std::nullopt, std::nullopt},
        {"zero duration", std::nullopt, 30min, 0us, std::nullopt},
        {"sub-millisecond resume counts as none", std::nullopt, 900us, 2h, std::nullopt},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        MediaItem item;
        item.watchedPercent = c.watched;
        item.resumePosition = c.resume;
        item.duration = c.duration;
        EXPECT_EQ(CardData::fromMediaItem(item, true).progress, c.expected) << c.name;
        // Progress is opt-in: without the second argument it stays empty, whatever the item holds.
        EXPECT_EQ(CardData::fromMediaItem(item).progress, std::nullopt) << c.name;
    }
}

TEST(MediaCardDataTest, ImageIsThePosterElseTheThumbnail) {
    MediaItem item;
    item.title = QStringLiteral("Heat");
    item.isPlayed = true;
    item.images.thumbUrl = QStringLiteral("http://127.0.0.1/thumb");
    CardData data = CardData::fromMediaItem(item);
    EXPECT_EQ(data.imageUrl, QStringLiteral("http://127.0.0.1/thumb"));
    EXPECT_EQ(data.title, QStringLiteral("Heat"));
    EXPECT_TRUE(data.isPlayed);
    EXPECT_FALSE(data.isFavorite);

    item.images.posterUrl = QStringLiteral("http://127.0.0.1/poster");
    EXPECT_EQ(CardData::fromMediaItem(item).imageUrl, QStringLiteral("http://127.0.0.1/poster"));
    // With neither URL the image is nullopt, which callers can tell from an empty string.
    EXPECT_EQ(CardData::fromMediaItem(MediaItem{}).imageUrl, std::nullopt);
}

TEST(MediaCardDataTest, SubtitleJoinsYearAndRatingLeavingOutWhatIsMissing) {
    struct Case {
        std::optional<int> year;
        std::optional<double> rating;
        QString expected;
    };
    // The rating has one decimal, so 7.84 becomes 7.8 and 8.0 keeps its zero. The separator
    // appears only when both parts are present.
    const Case cases[] = {
        {2019, 7.84, QStringLiteral("2019  ·  7.8")},
        {std::nullopt, 7.84, QStringLiteral("7.8")},
        {2019, std::nullopt, QStringLiteral("2019")},
        {std::nullopt, 8.0, QStringLiteral("8.0")},
        {std::nullopt, std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        CardData data;
        data.year = c.year;
        data.rating = c.rating;
        EXPECT_EQ(data.subtitle(), c.expected);
    }
}

} // namespace
} // namespace kestro::test

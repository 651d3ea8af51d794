// The item every screen hands to the player page.
#include <gtest/gtest.h>

#include "domain/playback/player_media_item.h"

namespace kestro {
namespace {

TEST(PlayerMediaItemTest, EmptyIdsAreNoneAndWithUrlChangesOnlyTheUrl) {
    // The last two arguments are empty strings, not absent values; both must read back as nullopt.
    const PlayerMediaItem blank(QStringLiteral("file:///a.mkv"), QStringLiteral("A"), QString(),
                                QString());
    EXPECT_EQ(blank.sourceId(), std::nullopt);
    EXPECT_EQ(blank.path(), std::nullopt);
    EXPECT_FALSE(blank.isWatched());
    EXPECT_EQ(blank.origin(), PlaybackOrigin::other);

    const PlayerMediaItem item(
        QStringLiteral("/Shows/a.mkv"), QStringLiteral("A"), QStringLiteral("src"),
        QStringLiteral("/Shows/a.mkv"),
        {.subtitle = QStringLiteral("/Shows"),
         .metadata = nlohmann::ordered_json{{"embyType", "movie"}},
         .isWatched = true,
         .origin = PlaybackOrigin::browser});
    const PlayerMediaItem opened = item.withUrl(QStringLiteral("http://127.0.0.1/a.mkv"));
    EXPECT_EQ(opened.url(), QStringLiteral("http://127.0.0.1/a.mkv"));
    // Equality takes the URL into account. Putting the first URL back must give an item equal to
    // the original, which shows that path, subtitle, metadata, watched flag and origin came
    // through both copies without listing them one by one.
    EXPECT_NE(opened, item);
    EXPECT_EQ(opened.withUrl(item.url()), item);
}

} // namespace
} // namespace kestro

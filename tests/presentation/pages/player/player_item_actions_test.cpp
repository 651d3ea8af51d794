/*
 * Checks two free functions behind the player's item menu by calling them with literal inputs: one
 * takes a server item id out of a source id and a path, the other builds the menu rows from what
 * the item allows. Neither needs a page or an event loop.
 */
#include <gtest/gtest.h>

#include "presentation/pages/player/player_item_actions.h"

namespace kestro::test {
namespace {

TEST(PlayerItemActionsRules, TheServerItemIdIsThePathsLastSegment) {
    struct Case {
        std::optional<QString> sourceId;
        std::optional<QString> path;
        std::optional<QString> id;
    };
    // A path without a slash is its own last segment, and a trailing slash leaves an empty one,
    // which counts as no id. Without a source there is no id, even if the path ends in one.
    const Case cases[] = {
        {QStringLiteral("emby-1"), QStringLiteral("/Shows/S1/4711"), QStringLiteral("4711")},
        {QStringLiteral("emby-1"), QStringLiteral("4711"), QStringLiteral("4711")},
        {QStringLiteral("emby-1"), QStringLiteral("/Shows/"), std::nullopt},
        {QStringLiteral("emby-1"), std::nullopt, std::nullopt},
        {std::nullopt, QStringLiteral("/Shows/4711"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(serverItemIdOf(c.sourceId, c.path), c.id);
    }
}

TEST(PlayerItemActionsRules, TheMoreMenuOffersWhatTheItemAllows) {
    auto values = [](const QList<TVMenuEntry>& entries) {
        QStringList names;
        for (const TVMenuEntry& entry : entries)
            names << entry.value.toString();
        return names;
    };
    EXPECT_TRUE(moreMenuEntries(false, true, true).isEmpty()) << "no source, no menu";
    EXPECT_EQ(values(moreMenuEntries(true, true, std::nullopt)),
              (QStringList{"tags", "download", "playlist", "delete"}))
        << "the watched row waits for the server's answer";
    EXPECT_EQ(values(moreMenuEntries(true, true, false)),
              (QStringList{"tags", "download", "playlist", "watched", "delete"}));
    EXPECT_EQ(values(moreMenuEntries(true, false, false)), (QStringList{"watched"}));

    // The indexes hold because all five rows are present here: the watched row is at 3 and delete
    // at 4.
    const QList<TVMenuEntry> watched = moreMenuEntries(true, true, true);
    EXPECT_EQ(watched[3].icon, "check_circle");
    EXPECT_EQ(moreMenuEntries(true, true, false)[3].icon, "check_circle_outline");
    EXPECT_TRUE(watched[4].color.has_value()) << "delete is drawn in red";
}

} // namespace
} // namespace kestro::test

/*
 * Checks the rows built for a list of watch-next actions and the answer the sheet gives for an
 * empty list, both without a window. The rows come from a plain function that takes the actions
 * and a flag for the hint on the removal row, and their labels follow the app's current locale.
 * That locale is shared by the whole process, so the fixture sets English before and after each
 * test.
 */
#include <gtest/gtest.h>
#include <vector>

#include "core/localization/locale_settings.h"
#include "presentation/widgets/icon/icon_font.h"
#include "presentation/widgets/watch_next/watch_next_actions.h"
#include "router/app_router.h"
#include "support/run_task.h"

namespace kestro::test {
namespace {

using A = WatchNextAction;

class WatchNextRowsTest : public ::testing::Test {
protected:
    void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
    // Runs after a failed ASSERT as well, so the switch to Chinese cannot leak into the next test.
    void TearDown() override { LocaleSettings::instance().setLocale(AppLocale::en); }
};

TEST_F(WatchNextRowsTest, RowsFollowTheGivenOrderWithTheirLooks) {
    // A mixed order, with the removal row in the middle, shows that the rows keep the order of the
    // caller and are not sorted.
    const std::vector<A> all = {A::goToSeries,  A::play,          A::removeFromRow,
                                A::clearResume, A::markWatched,   A::markUnwatched,
                                A::playFromStart, A::markPreviousWatched};
    const std::vector<WatchNextActionRow> rows = watchNextActionRows(all, true);
    const std::vector<WatchNextActionRow> expected = {
        {A::goToSeries, "video_library", "Go to series", std::nullopt, false},
        {A::play, "play_arrow", "Play", std::nullopt, false},
        {A::removeFromRow, "close", "Remove from Continue Watching",
         "Removes it from this row. Your watched marks are kept.", true},
        {A::clearResume, "restart_alt", "Clear resume position", std::nullopt, false},
        {A::markWatched, "check_circle", "Mark as watched", std::nullopt, false},
        {A::markUnwatched, "remove_circle", "Mark as unwatched", std::nullopt, false},
        {A::playFromStart, "replay", "Play from the beginning", std::nullopt, false},
        {A::markPreviousWatched, "playlist_add_check", "Mark all previous as watched",
         std::nullopt, false},
    };
    // Must hold before the loop, which uses one index for both vectors.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i], expected[i]) << rows[i].label.toStdString();
        // An icon is only a name in the row, so this catches a name that the icon font has no
        // glyph for.
        EXPECT_FALSE(IconFont::glyph(rows[i].icon).isEmpty()) << "no icon " << rows[i].icon.toStdString();
    }

    // Without the promise to keep the marks the removal row has no hint.
    const std::vector<WatchNextActionRow> bare = watchNextActionRows({A::removeFromRow}, false);
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_FALSE(bare.front().hint);
    EXPECT_TRUE(bare.front().destructive);

    // Labels are looked up when the rows are built, so a call after the switch gives the new
    // language.
    LocaleSettings::instance().setLocale(AppLocale::zh);
    EXPECT_EQ(watchNextActionRows({A::play}, true).front().label, QString::fromUtf8("播放"));
}

TEST_F(WatchNextRowsTest, AnEmptyListAnswersNoneAtOnceAndOpensNothing) {
    AppRouter router;
    SharedFuture<std::optional<A>> answer =
        startTask(showWatchNextActionsSheet(router, {}, std::nullopt, "Title"));
    // No event loop has run since the start, so the task must have ended without waiting for
    // anything.
    ASSERT_TRUE(answer.isFinished());
    EXPECT_EQ(answer.qfuture().result(), std::nullopt);
    // An opened sheet would have added a second route.
    EXPECT_EQ(router.routes().size(), 1);
}

} // namespace
} // namespace kestro::test

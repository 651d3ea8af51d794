/*
 * Shows the watch-next sheet and the question about earlier episodes in a real app view, then
 * answers them with keys and clicks. Each round starts the task, waits with shows() until the
 * sheet or dialog has the focus, checks its items, acts, and collects the result with answerOf().
 * A dismissed sheet answers with an empty optional, a dismissed question with false. The rounds
 * within a test share one app and router, so each has to be answered before the next one opens.
 */
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "core/localization/locale_settings.h"
#include "presentation/widgets/watch_next/watch_next_actions.h"
#include "router/app_router.h"
#include "support/app_view_fixture.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"

namespace kestro::test {
namespace {

using A = WatchNextAction;

// The sheet and the question over the app's root view. Focus is checked, so this folder runs
// offscreen.
class WatchNextSheetTest : public ::testing::Test {
protected:
    void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
    // A test that stops early after switching to Chinese still leaves English behind.
    void TearDown() override { LocaleSettings::instance().setLocale(AppLocale::en); }

    QQuickItem* item(const char* name) const {
        return findVisualItem(app.root(), QString::fromLatin1(name));
    }
    std::string focused() const { return app.focused(); }
    // Waits for the sheet or dialog as a whole: a focus scope counts as having the active focus
    // while an item inside it has it. That is why focused() can name a row at the same time.
    bool shows(const char* name) {
        return processEventsUntil([&] {
            QQuickItem* found = item(name);
            return found && found->isVisible() && found->hasActiveFocus();
        });
    }
    void key(Qt::Key key) { QTest::keyClick(&app.window(), key); }
    // Clicks the centre of the item, mapped to the window's coordinates. The function returns void
    // because ASSERT_TRUE needs that, and a missing item ends it before the click.
    void click(QQuickItem* target) {
        ASSERT_TRUE(target);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&app.window(), Qt::LeftButton, {}, centre.toPoint());
    }
    // If the answer does not come in time, the failure is recorded and T{} returned, because
    // result() would block on an unfinished future. T{} is an empty optional or false, which a
    // dismissal gives too, but the recorded failure still fails the test.
    template <typename T> T answerOf(const SharedFuture<T>& answer) {
        EXPECT_TRUE(processEventsUntil([&] { return answer.isFinished(); }));
        return answer.isFinished() ? answer.qfuture().result() : T{};
    }

    AppViewFixture app;
    // Bound to app's router, so it has to stay declared after app.
    AppRouter& router = app.router();
};

TEST_F(WatchNextSheetTest, TheFirstRowHasTheFocusAndSelectingARowAnswersItsAction) {
    SharedFuture<std::optional<A>> answer = startTask(showWatchNextActionsSheet(
        router, {A::play, A::markWatched, A::removeFromRow}, QStringLiteral("S01E02"),
        QStringLiteral("Show")));
    ASSERT_TRUE(shows("watchNextActionsSheet"));
    EXPECT_EQ(item("watchNextActionsTitle")->property("text").toString(), "Show");
    EXPECT_EQ(item("watchNextActionsSecondary")->property("text").toString(), "S01E02");
    // Rows are named after the number of their action and not after their place. The three rows
    // here are watchNextAction0, 2 and 6, so one Down leads from 0 to 2.
    EXPECT_EQ(focused(), "watchNextAction0");
    EXPECT_EQ(item("watchNextAction6")->property("subtitle").toString(),
              "Removes it from this row. Your watched marks are kept.");

    key(Qt::Key_Down);
    EXPECT_EQ(focused(), "watchNextAction2");
    key(Qt::Key_Return);
    EXPECT_EQ(answerOf(answer), A::markWatched);
    // By the time the answer is there, the sheet's route must be gone.
    EXPECT_FALSE(router.currentRoute()->isModal());

    // A click chooses as well; without the promise to keep marks the removal has no hint.
    answer = startTask(showWatchNextActionsSheet(router, {A::play, A::removeFromRow}, std::nullopt,
                                                 QStringLiteral("Film"), false));
    ASSERT_TRUE(shows("watchNextActionsSheet"));
    // Without a second text its line is hidden, not just left empty.
    EXPECT_FALSE(item("watchNextActionsSecondary")->isVisible());
    EXPECT_EQ(item("watchNextAction6")->property("subtitle").toString(), "");
    click(item("watchNextAction6"));
    EXPECT_EQ(answerOf(answer), A::removeFromRow);
}

TEST_F(WatchNextSheetTest, BackDismissesWithNoneAndManyRowsScrollInsideTheCard) {
    const std::vector<A> all = {A::play,        A::playFromStart,       A::markWatched,
                                A::markUnwatched, A::markPreviousWatched, A::clearResume,
                                A::removeFromRow, A::goToSeries};
    SharedFuture<std::optional<A>> answer =
        startTask(showWatchNextActionsSheet(router, all, std::nullopt, QStringLiteral("Show")));
    // A short window, so that eight rows need more than the card may take.
    app.window().resize(1024, 400);
    ASSERT_TRUE(shows("watchNextActionsSheet"));
    // The card may take 80 percent of the window, 0.8 * 400 = 320, with half a pixel for rounding.
    // The resize and the new layout take effect later, so the height is polled.
    ASSERT_TRUE(processEventsUntil([&] { return item("watchNextActionsCard")->height() <= 320.5; }));
    QQuickItem* card = item("watchNextActionsCard");
    QQuickItem* list = item("watchNextActionsList");
    EXPECT_LE(card->height(), 0.8 * app.window().height() + 0.5);
    // Content taller than the list means that the rows were not squeezed to fit the card.
    EXPECT_GT(list->property("contentHeight").toReal(), list->height()) << "the list scrolls";

    key(Qt::Key_Escape);
    EXPECT_EQ(answerOf(answer), std::nullopt);
    EXPECT_FALSE(router.currentRoute()->isModal());
}

TEST_F(WatchNextSheetTest, TheQuestionCountsEpisodesAndAnswersFalseUnlessConfirmed) {
    // A count of 1 checks the singular title; the next round uses 3 for the plural.
    SharedFuture<bool> answer =
        startTask(showMarkPreviousWatchedDialog(router, QStringLiteral("S01E04"), 1));
    ASSERT_TRUE(shows("markPreviousWatchedDialog"));
    EXPECT_EQ(item("markPreviousTitle")->property("text").toString(), "Mark 1 episode as watched?");
    EXPECT_EQ(item("markPreviousMessage")->property("text").toString(),
              "Everything before S01E04 will be marked watched on the server.");
    // The dialog opens on Cancel, the choice that answers false.
    EXPECT_EQ(focused(), "markPreviousCancel");
    key(Qt::Key_Escape);
    EXPECT_FALSE(answerOf(answer));

    answer = startTask(showMarkPreviousWatchedDialog(router, QStringLiteral("S01E04"), 3));
    ASSERT_TRUE(shows("markPreviousWatchedDialog"));
    EXPECT_EQ(item("markPreviousTitle")->property("text").toString(),
              "Mark 3 episodes as watched?");
    click(item("markPreviousConfirm"));
    EXPECT_TRUE(answerOf(answer));

    // Cancel is clicked here, while the first round left with Escape; both must answer false.
    answer = startTask(showMarkPreviousWatchedDialog(router, QStringLiteral("S01E04"), 2));
    ASSERT_TRUE(shows("markPreviousWatchedDialog"));
    click(item("markPreviousCancel"));
    EXPECT_FALSE(answerOf(answer));

    // Switched before the dialog opens, as its texts are expected in the new language from the
    // start.
    LocaleSettings::instance().setLocale(AppLocale::zh);
    answer = startTask(showMarkPreviousWatchedDialog(router, QStringLiteral("S01E04"), 1));
    ASSERT_TRUE(shows("markPreviousWatchedDialog"));
    EXPECT_EQ(item("markPreviousTitle")->property("text").toString(),
              QString::fromUtf8("把 1 集标记为已观看？"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(answerOf(answer));
    LocaleSettings::instance().setLocale(AppLocale::en);
}

} // namespace
} // namespace kestro::test

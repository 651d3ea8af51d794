/*
 * Drives the player's modal sheets and the More menu in a window with key events, checking what
 * the viewer sees and what reaches the page, the queue and the preferences. A small QML page opens
 * each sheet through the router, and the callbacks it passes append what they receive to `calls`,
 * which the tests read back. The sheets and the tests share one provider container, so a test can
 * change the queue behind an open sheet and then look at the rows. Sheets appear and take the
 * focus over several turns of the event loop, so steps wait for a condition before the next key
 * goes out.
 */
#include <QPointer>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "domain/subtitle/subtitle_providers.h"
#include "domain/subtitle/subtitle_style.h"
#include "presentation/pages/player/player_item_actions.h"
#include "presentation/widgets/tv_menu/tv_menu.h"
#include "support/app_view_fixture.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"

namespace kestro::test {
namespace {

// A page whose functions open the player's sheets with actions that record what they got.
const QByteArray kPage = R"(
import QtQuick
import Kestro
FocusScope {
    id: page
    objectName: "page"
    property var calls: []
    function record(what) { page.calls = page.calls.concat([what]) }
    function openSettings(turns) {
        Router.openModal("PlayerSettingsSheet", {
            "fitMode": 0, "quarterTurns": turns, "showStats": false,
            "subtitleStyleAction": () => page.record("style"),
            "fitModeAction": (mode) => page.record("fit " + mode),
            "rotationAction": (n) => page.record("rotate " + n),
            "showStatsAction": (show) => page.record("stats " + show)
        })
    }
    function openQueue() {
        Router.openModal("PlayQueueSheet", { "selectAction": (index) => page.record("select " + index) })
    }
    function openStyle() { Router.openModal("SubtitleStyleSheet", {}) }
    function openSubtitles() {
        Router.openModal("SubtitleTrackDialog", {
            "options": [{ "id": "no", "label": "Off", "selected": false, "bitmap": false, "unavailable": false },
                        { "id": "2", "label": "English", "selected": true, "bitmap": false, "unavailable": false },
                        { "id": "3", "label": "PGS", "selected": false, "bitmap": true, "unavailable": true }],
            "focusIndex": 1,
            "pickAction": (index) => page.record("pick " + index + (Router.currentRoute.modal ? " open" : " closed"))
        })
    }
}
)";


// The two raw pointers borrow from `app`, which is declared first and so is destroyed after them.
class PlayerSheetsWindowTest : public ::testing::Test {
protected:
    // The locale lives in a process-wide singleton, so it is set for every test instead of relying
    // on what an earlier one left. The store goes into the container before the page is shown, so
    // that a sheet reading preferences gets this file in the temporary directory.
    void SetUp() override {
        LocaleSettings::instance().setLocale(AppLocale::en);
        std::unique_ptr<PreferencesStore> opened =
            runTask(PreferencesStore::open(app.temp().filePath(QStringLiteral("prefs.json"))));
        // Taken before the move below, which leaves `opened` null; the pointer stays good while
        // the container holds the store.
        prefs = opened.get();
        app.container().provide(sharedPreferencesProvider,
                                std::shared_ptr<PreferencesStore>(std::move(opened)));
        page = app.showPage(kPage);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, which is why the
        // tests use `page` unchecked.
        ASSERT_NE(page, nullptr);
    }

    // Searches from the root on every call, so it finds items of an open sheet as well as of the
    // page. Don't keep the result over a close or a queue change, since the item may be gone by
    // then.
    QQuickItem* item(const char* name) const {
        return findVisualItem(app.root(), QString::fromLatin1(name));
    }
    // The item holds the focus, and a frame shows it: keys come once the user sees the sheet.
    bool focusOn(const char* name) {
        // The lookup is repeated on each turn because the sheet may not have built the item yet.
        // The frame is waited for only once the focus has arrived; a timeout there also gives
        // false.
        return processEventsUntil([&] {
            QQuickItem* found = item(name);
            return found && found->isVisible() && found->hasActiveFocus();
        }) && app.view().waitForFrame();
    }
    // Press and release come together, so this can't stand for a held key; the held-select test
    // sends its events one by one.
    void key(Qt::Key k) { QTest::keyClick(&app.window(), k); }
    bool modalOpen() { return app.router().currentRoute()->isModal(); }
    // A queue of episodes, the one at `current` playing, over a database for the thumbnails.
    void queueOf(int count, int current) {
        // Tests that loop over cases call this again on the same container, so the database is
        // opened and provided the first time only.
        if (!app.container().exists(databaseProvider))
            app.container().provide(databaseProvider,
                                    std::shared_ptr<AppDatabase>(AppDatabase::openFile(
                                        app.temp().filePath(QStringLiteral("kestro.db")))));
        std::vector<PlayerMediaItem> items;
        // Names count from 1 while queue indexes count from 0: index 2 is "Episode 3" at
        // /queue/3.mkv.
        for (int i = 1; i <= count; ++i)
            items.emplace_back(QStringLiteral("file:///queue/%1.mkv").arg(i),
                               QStringLiteral("Episode %1").arg(i), QStringLiteral("local"),
                               QStringLiteral("/queue/%1.mkv").arg(i));
        app.container().read(playQueueProvider).setQueue(items, current);
    }
    // The item must exist when this is called; there is no null check, so wait for the sheet
    // first.
    QString text(const char* name) const { return item(name)->property("text").toString(); }
    QStringList calls() const { return page->property("calls").toStringList(); }
    // An invalid QVariant, the default, means a call without arguments. The parameters of an
    // untyped QML function are QVariant to the meta-object system, so the argument has to be
    // passed as one for the method to be found.
    void open(const char* function, QVariant arg = {}) {
        if (arg.isValid())
            QMetaObject::invokeMethod(page, function, Q_ARG(QVariant, arg));
        else
            QMetaObject::invokeMethod(page, function);
    }

    AppViewFixture app;
    // Not owned; the container holds the store.
    PreferencesStore* prefs = nullptr;
    QQuickItem* page = nullptr;
};

TEST_F(PlayerSheetsWindowTest, SettingsPicksReachThePageAndTheRepeatChipFollowsTheQueue) {
    // The argument becomes `quarterTurns`, so the chip for one turn has to start out selected.
    open("openSettings", 1);
    ASSERT_TRUE(focusOn("settingsSubtitleStyle")) << "no track rows: the style row has the focus";
    // Nothing has been stored yet, so the row sums up the default style.
    EXPECT_EQ(item("settingsSubtitleStyle")->property("trailing").toString(),
              QStringLiteral("100% · 6% · 0.0s"));
    EXPECT_FALSE(item("settingsAudioTrack")->isVisible());
    EXPECT_FALSE(item("settingsTextureSubtitles")->isVisible()) << "no texture output";
    EXPECT_TRUE(item("rotationChip1")->property("selected").toBool());

    QMetaObject::invokeMethod(item("rotationChip2"), "select");
    // The same chip picked again is reported again: the sheet passes on every pick, not just
    // changes.
    QMetaObject::invokeMethod(item("rotationChip2"), "select");
    QMetaObject::invokeMethod(item("fitChip2"), "select");
    QMetaObject::invokeMethod(item("settingsStats"), "select");
    // `showStats` was opened as false, so selecting the row reports true. The page merely records
    // and hands nothing back, so the chips checked next follow the sheet's own state.
    EXPECT_EQ(calls(), (QStringList{"rotate 2", "rotate 2", "fit 2", "stats true"}));
    EXPECT_TRUE(item("rotationChip2")->property("selected").toBool());
    EXPECT_TRUE(item("fitChip2")->property("selected").toBool());

    // This is the manager the sheet works on, read from the same container, so a chip's effect can
    // be checked on it directly and a change made here must show in the sheet.
    PlayQueueManager& queue = app.container().read(playQueueProvider);
    QMetaObject::invokeMethod(item("repeatChip2"), "select");
    EXPECT_EQ(queue.state().repeatMode, RepeatMode::all);
    EXPECT_TRUE(item("repeatChip2")->property("selected").toBool());
    // No events are processed before the next check, so the chip has to follow the queue's change
    // at once.
    queue.setRepeatMode(RepeatMode::one);
    EXPECT_TRUE(item("repeatChip1")->property("selected").toBool()) << "a change made elsewhere";

    // A navigation row closes the sheet before it acts.
    QMetaObject::invokeMethod(item("settingsSubtitleStyle"), "select");
    EXPECT_TRUE(processEventsUntil([&] { return !app.router().currentRoute()->isModal(); }));
    EXPECT_EQ(calls().last(), QStringLiteral("style"));
}

TEST_F(PlayerSheetsWindowTest, StyleSliderStepsByKeyAndStoresThePlainSum) {
    open("openStyle");
    ASSERT_TRUE(focusOn("styleSlider_font"));
    // Quicker than the preferences store: each press steps from the one before.
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Right);
    // Three steps of 5 points from 100% make 115%. If a press started from the stored value, quick
    // presses could begin from the same number and end short of it.
    ASSERT_TRUE(processEventsUntil([&] { return text("styleValue_font") == "115%"; }))
        << text("styleValue_font").toStdString();
    // The label and the store are waited for separately, as the write may end after the label has
    // changed.
    ASSERT_TRUE(processEventsUntil([&] {
        // Compared exactly and spelled as a sum on purpose: adding 0.05 three times in binary
        // floating point need not give the same double as the literal 1.15.
        return prefs->getDouble(SubtitleStyle::kFontScaleKey) == 1.0 + 0.05 + 0.05 + 0.05;
    }));
    EXPECT_TRUE(item("styleSlider_font")->hasActiveFocus()) << "Right is the slider's own";
    // Left and Right belong to the slider, while Down moves the focus to the next one.
    key(Qt::Key_Down);
    EXPECT_TRUE(focusOn("styleSlider_position"));
}

TEST_F(PlayerSheetsWindowTest, TheSubtitleDialogFocusesTheSelectedTrackAndPicksBeforeClosing) {
    // Set up before the dialog opens, so that the guard is measured on scripted time and ends when
    // the test says so.
    ScriptedClock clock; // the option's guard after it took the focus
    open("openSubtitles");
    ASSERT_TRUE(focusOn("subtitleOption1"));
    // Option 2 is the one the page lists with `unavailable` true.
    EXPECT_TRUE(findVisualItem(item("subtitleOption2"), "subtitleOptionUnavailable")->isVisible());
    key(Qt::Key_Up);
    ASSERT_TRUE(focusOn("subtitleOption0"));
    // The guard starts when the option takes the focus, so the clock moves after the focus has
    // reached option 0 and before Return; without it the key would fall inside the guard.
    clock.advance(std::chrono::milliseconds(500));
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return !modalOpen(); }));
    // The page's callback adds "open" or "closed" from the route at the moment of the pick, so
    // this shows that the pick ran while the dialog was still the current route.
    EXPECT_EQ(calls(), QStringList{"pick 0 open"});
}

// On a desktop the focus ring follows the keys through the subtitle dialog and the More menu, and
// goes back to the page when they close.
TEST_F(PlayerSheetsWindowTest, TheSubtitleDialogAndTheMoreMenuRingTheFocusedRowAtEveryStep) {
    open("openSubtitles");
    ASSERT_TRUE(focusOn("subtitleOption1"));
    EXPECT_TRUE(app.ringedAlone("subtitleOption1"));
    // Starting from option 1, the keys go 1, 0, 1, 2, 1. Tab and Backtab step like Down and Up,
    // and the unavailable option 2 takes the focus too.
    const std::pair<Qt::Key, const char*> subtitleSteps[] = {
        {Qt::Key_Up, "subtitleOption0"}, {Qt::Key_Tab, "subtitleOption1"}, {Qt::Key_Down, "subtitleOption2"},
        {Qt::Key_Backtab, "subtitleOption1"}};
    for (const auto& [k, row] : subtitleSteps) {
        key(k);
        EXPECT_TRUE(app.ringedAlone(QString::fromLatin1(row)));
    }
    key(Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return !modalOpen(); }));
    // The route being gone does not yet mean that the page has the focus back, so that is waited
    // for on its own.
    EXPECT_TRUE(processEventsUntil([&] { return app.focused() == "page"; })) << app.focused();

    // Started, not run to its end: the task finishes when the menu closes, and the keys that close
    // it are sent further down.
    auto chosen = startTask(showTVMenu(app.router(), moreMenuEntries(true, true, false)));
    ASSERT_TRUE(focusOn("tvMenuRow0"));
    EXPECT_TRUE(app.ringedAlone("tvMenuRow0"));
    const std::pair<Qt::Key, const char*> menuSteps[] = {
        {Qt::Key_Down, "tvMenuRow1"}, {Qt::Key_Up, "tvMenuRow0"}, {Qt::Key_Tab, "tvMenuRow1"}};
    for (const auto& [k, row] : menuSteps) {
        key(k);
        EXPECT_TRUE(app.ringedAlone(QString::fromLatin1(row)));
    }
    key(Qt::Key_Escape);
    // Escape ends the task with no value, which tells a dismissed menu from a chosen entry.
    EXPECT_EQ(runTask(chosen.wait()), std::nullopt);
    EXPECT_TRUE(processEventsUntil([&] { return app.focused() == "page"; })) << app.focused();
}

// The row's place in the list's view: its top and bottom there.
std::pair<double, double> placeInList(QQuickItem* row, QQuickItem* list) {
    // Mapped to the list itself and not to its scrolling content, so 0 is the upper edge of the
    // visible part and `list->height()` the lower one. A negative top means the row is cut off
    // above.
    const QRectF r = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
    return {r.top(), r.bottom()};
}

TEST_F(PlayerSheetsWindowTest, TheQueueSheetOpensOnTheCurrentRowAndItsArrowsReachEveryItem) {
    // `topRow` is the row that should sit flush at the top: the one before the current row, so
    // index 2 has row 1 above it, or row 0 itself at the start. With nullptr the list can't scroll
    // that far, and the last row sits flush at the bottom instead.
    struct Case {
        int current;
        const char* topRow;
    } const cases[] = {{0, "playQueueRow0"}, {2, "playQueueRow1"}, {19, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        queueOf(20, c.current);
        open("openQueue");
        const QString current = QStringLiteral("playQueueRow%1").arg(c.current);
        ASSERT_TRUE(focusOn(qPrintable(current))) << app.focused();
        QQuickItem* list = item("playQueueList");
        EXPECT_EQ(text("playQueuePosition"), QStringLiteral("%1 / 20").arg(c.current + 1));
        // The first-frame correction has run once the last of twenty sits flush at the bottom.
        ASSERT_TRUE(processEventsUntil([&] {
            return c.topRow ? placeInList(item(c.topRow), list).first == 0
                            : placeInList(item("playQueueRow19"), list).second == list->height();
        }));
        EXPECT_GE(placeInList(item(qPrintable(current)), list).first, 0);

        // The list builds only the rows near its view; the focus still walks the whole queue.
        auto walk = [&](Qt::Key k, int step, int from, int end) {
            for (int i = from + step; i != end + step; i += step) {
                key(k);
                const QString name = QStringLiteral("playQueueRow%1").arg(i);
                ASSERT_TRUE(focusOn(qPrintable(name))) << "on to " << i << ", at " << app.focused();
                const auto [top, bottom] = placeInList(item(qPrintable(name)), list);
                // Half a pixel of slack allows for rounding in the scroll position.
                EXPECT_TRUE(top >= -0.5 && bottom <= list->height() + 0.5) << i << ": " << top;
            }
            key(k);
            // A fixed wait, because there is no change to wait for: the focus should stay where it
            // is.
            processEventsFor(std::chrono::milliseconds(20));
            EXPECT_EQ(app.focused(), QStringLiteral("playQueueRow%1").arg(end).toStdString());
        };
        walk(Qt::Key_Down, 1, c.current, 19);
        walk(Qt::Key_Up, -1, 19, 0);

        // The next case replaces the queue and opens a new sheet, so this one has to be gone
        // first.
        key(Qt::Key_Escape);
        ASSERT_TRUE(processEventsUntil([&] { return !modalOpen(); }));
    }
}

// The queue moving on, growing and losing an item under the open sheet: each row that stays is
// the same item, the highlight and the numbers follow, and the viewer's focus stays put.
TEST_F(PlayerSheetsWindowTest, AQueueChangeUnderTheOpenSheetUpdatesItsRowsInPlace) {
    queueOf(5, 0);
    open("openQueue");
    ASSERT_TRUE(focusOn("playQueueRow0"));
    key(Qt::Key_Down);
    ASSERT_TRUE(focusOn("playQueueRow1"));
    // A QPointer becomes null when its item is destroyed, so a row that went away and a row that
    // was made again can both be told from one that was kept.
    std::vector<QPointer<QQuickItem>> rows;
    for (int i = 0; i < 5; ++i)
        rows.emplace_back(item(qPrintable(QStringLiteral("playQueueRow%1").arg(i))));
    const auto current = [](QQuickItem* row) {
        return row->property("row").value<QObject*>()->property("isCurrent").toBool();
    };
    const auto number = [](QQuickItem* row) {
        return row->property("row").value<QObject*>()->property("number").toInt();
    };
    // `from` and `to` are indexes into `rows` as first recorded, and old row i must now be named i
    // + `shift`. After the first item is removed, sameRows(1, 5, -1) expects old rows 1 to 4 as
    // playQueueRow0 to playQueueRow3.
    const auto sameRows = [&](int from, int to, int shift) {
        for (int i = from; i < to; ++i) {
            QQuickItem* now = item(qPrintable(QStringLiteral("playQueueRow%1").arg(i + shift)));
            if (rows[size_t(i)].isNull() || now != rows[size_t(i)].data())
                return ::testing::AssertionFailure() << "row " << i << " was made again";
        }
        return ::testing::AssertionSuccess();
    };

    PlayQueueManager& queue = app.container().read(playQueueProvider);
    // The queue moves to index 2, shown as 3 of 5, while the viewer's focus is on row 1; the two
    // must not be tied together.
    queue.goToIndex(2);
    ASSERT_TRUE(processEventsUntil([&] { return text("playQueuePosition") == "3 / 5"; }));
    EXPECT_TRUE(sameRows(0, 5, 0));
    EXPECT_FALSE(current(rows[0]));
    EXPECT_TRUE(current(rows[2])) << "the highlight follows the queue";
    EXPECT_TRUE(rows[1]->hasActiveFocus()) << "the focus stays where the viewer left it";

    // A copy of the current items with one appended, set as a whole new queue. The sheet has to
    // recognise the five old items in it to keep their rows.
    std::vector<PlayerMediaItem> grown = queue.state().items;
    grown.emplace_back(QStringLiteral("file:///queue/6.mkv"), QStringLiteral("Episode 6"),
                       QStringLiteral("local"), QStringLiteral("/queue/6.mkv"));
    queue.setQueue(grown, 2);
    ASSERT_TRUE(processEventsUntil([&] { return text("playQueuePosition") == "3 / 6"; }));
    EXPECT_TRUE(sameRows(0, 5, 0));
    EXPECT_TRUE(processEventsUntil([&] { return item("playQueueRow5") != nullptr; }));
    EXPECT_TRUE(rows[1]->hasActiveFocus());

    // The removed item lies before the current one, so the current index drops from 2 to 1 and the
    // label reads 2 of 5.
    queue.removeAt(0);
    ASSERT_TRUE(processEventsUntil([&] { return text("playQueuePosition") == "2 / 5"; }));
    EXPECT_TRUE(processEventsUntil([&] { return rows[0].isNull(); })) << "the removed item's row goes";
    EXPECT_TRUE(sameRows(1, 5, -1)) << "the rest move up";
    // The displayed number starts at 1, so the old second row now carries it.
    EXPECT_EQ(number(rows[1]), 1);
    EXPECT_TRUE(current(rows[2]));
    EXPECT_TRUE(rows[1]->hasActiveFocus());
    // The focused row is now playQueueRow0, so Down must reach playQueueRow1. Going on from the
    // old index 1 would land on playQueueRow2.
    key(Qt::Key_Down);
    EXPECT_TRUE(focusOn("playQueueRow1")) << "arrows go on from the focused row";
}

TEST_F(PlayerSheetsWindowTest, ASelectHeldOnAQueueRowPicksOnceOnItsKeyDown) {
    // `downs` is both the number of Down presses and the index of the row they reach, as the queue
    // starts at index 0.
    struct Case {
        const char* what;
        Qt::Key key;
        int downs;
        QStringList calls;
    } const cases[] = {{"the third item", Qt::Key_Return, 2, {"select 2"}},
                       {"the current item closes only", Qt::Key_Enter, 0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases use the same page, so the record of the first is cleared.
        page->setProperty("calls", QStringList());
        queueOf(5, 0);
        open("openQueue");
        ASSERT_TRUE(focusOn("playQueueRow0"));
        for (int i = 0; i < c.downs; ++i)
            key(Qt::Key_Down);
        ASSERT_TRUE(focusOn(qPrintable(QStringLiteral("playQueueRow%1").arg(c.downs)))) << app.focused();

        // A held key as X11 reaches the items: the press, then repeats, then the release.
        const QString text = QStringLiteral("\r");
        // The checks right after it process no further events, so both the pick and the close have
        // to happen inside the press itself.
        QTest::simulateEvent(&app.window(), true, c.key, Qt::NoModifier, text, false);
        EXPECT_FALSE(modalOpen()) << "the pick runs on the key-down";
        EXPECT_EQ(calls(), c.calls);
        // The sheet is closed by now, so these repeats go to whatever has the focus behind it;
        // none of them may select anything.
        for (int i = 0; i < 5; ++i)
            QTest::simulateEvent(&app.window(), true, c.key, Qt::NoModifier, text, true);
        QTest::simulateEvent(&app.window(), false, c.key, Qt::NoModifier, text, false);
        // Gives a late pick time to show up before the record is read again.
        processEventsFor(std::chrono::milliseconds(100));
        EXPECT_EQ(calls(), c.calls) << "no second pick from the repeats or the release";
        EXPECT_FALSE(modalOpen());
    }
}

} // namespace
} // namespace kestro::test

// The comment settings sheet in the app's window, worked with keys, over a real library and
// preferences file and a comment server on loopback.
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "presentation/providers/settings_providers.h"
#include "presentation/widgets/danmaku_sheets/danmaku_sheet_scene.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// open() and loadComments() both use this reference, so the sheet shows the binding that was
// loaded beforehand.
const QString kSheetRef = QStringLiteral("src-1:/anime/frieren/12.mkv");

// A page that opens the sheet for an episode, noting the keyword its manual search hands back.
const QByteArray kSettingsPage = R"(
import QtQuick
import Kestro
FocusScope {
    id: page
    objectName: "page"
    property var calls: []
    function openSettings(refId) {
        Router.openModal("DanmakuSettingsSheet", {
            "mediaRefId": refId,
            "itemTitle": "真正的勇者",
            "metadata": { "embyType": "episode", "seriesName": "葬送的芙莉莲",
                          "seasonNumber": 1, "episodeNumber": 12 },
            "manualSearchAction": (keyword) => { page.calls = page.calls.concat(["search " + keyword]) }
        })
    }
}
)";

// Adds a preferences store in the scene's temp folder, so the tests can compare three things: what
// the sheet shows, what the notifiers hold and what was stored.
class DanmakuSettingsSheetTest : public ::testing::Test, public DanmakuSheetScene {
protected:
    void SetUp() override {
        std::unique_ptr<PreferencesStore> opened =
            runTask(PreferencesStore::open(app.temp().filePath(QStringLiteral("prefs.json"))));
        // The raw pointer has to be taken before the move on the next line, which leaves `opened`
        // null.
        store = opened.get();
        // Provided before the page is shown, so that whatever the page and sheet read from the
        // container finds this store.
        app.container().provide(sharedPreferencesProvider, std::shared_ptr<PreferencesStore>(std::move(opened)));
        page = app.showPage(kSettingsPage);
        ASSERT_NE(page, nullptr);
    }
    // Settles the store while the temp folder still exists: the scene's members are destroyed only
    // after TearDown.
    void TearDown() override { runTask(store->settle()); }

    // Read from the app's own container, so a value set here is the one the open sheet shows, and
    // the other way round.
    DanmakuDisplayConfigNotifier& display() { return app.container().read(danmakuDisplayConfigProvider); }
    DanmakuEnabledNotifier& enabled() { return app.container().read(danmakuEnabledProvider); }
    void open(const QString& refId = kSheetRef) {
        QMetaObject::invokeMethod(page, "openSettings", Q_ARG(QVariant, refId));
        ASSERT_TRUE(focusOn("danmakuSwitch")) << "the header's switch takes the first focus";
    }
    // Answers false when the item never gets the focus in time; the frame is then not awaited, as
    // && stops at the first false.
    bool focusOn(const QString& name) {
        return processEventsUntil([&] {
            QQuickItem* found = item(name);
            return found && found->isVisible() && found->hasActiveFocus();
        }) && app.view().waitForFrame();
    }
    // Runs the load to its end before returning. The metadata and title match those the page
    // passes to the sheet, so a new search from the sheet finds the same episode.
    void loadComments() {
        runTask(notifier->loadDanmaku(kSheetRef,
                                      {{QStringLiteral("embyType"), QStringLiteral("episode")},
                                       {QStringLiteral("seriesName"), QStringLiteral("葬送的芙莉莲")},
                                       {QStringLiteral("seasonNumber"), 1},
                                       {QStringLiteral("episodeNumber"), 12}},
                                      QStringLiteral("真正的勇者")));
    }

    // Not owned: the shared pointer given to the container keeps the store alive.
    PreferencesStore* store = nullptr;
    QQuickItem* page = nullptr;
};

TEST_F(DanmakuSettingsSheetTest, TheSlidersStepATwentiethAndTheSwitchTheKindsAndTheAreaStoreAtOnce) {
    // Less than one step below the top, so a single Right has to stop at 1.0 and not run past it.
    display().setOpacity(0.955);
    display().setSpeed(1.0);
    enabled().set(true);
    ASSERT_NO_FATAL_FAILURE(open());

    // The switch turns comments off without a question.
    clock.advance(500ms);
    // open() left the focus on the switch, so the key goes there directly, without select().
    key(Qt::Key_Return);
    EXPECT_FALSE(enabled().state());

    // Unlike select(), nothing moves the clock between the focus and the key: the arrow is
    // expected to step the slider at once.
    item("danmakuSlider_opacity")->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(key(Qt::Key_Right));
    EXPECT_DOUBLE_EQ(display().state().opacity, 1.0);
    EXPECT_EQ(text("danmakuValue_opacity"), "100%");
    EXPECT_TRUE(key(Qt::Key_Right)) << "at the end the key is still handled";
    EXPECT_DOUBLE_EQ(display().state().opacity, 1.0);

    item("danmakuSlider_speed")->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(key(Qt::Key_Left));
    // One step is 0.075, a twentieth of a range 1.5 wide. The label keeps one decimal, so 0.925
    // reads 0.9x.
    EXPECT_DOUBLE_EQ(display().state().speed, 0.925);
    EXPECT_EQ(text("danmakuValue_speed"), "0.9x");
    item("danmakuSlider_fontScale")->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(key(Qt::Key_Right));
    // The scale was not set above, so the expected value rests on its default plus one step. 107.5
    // is shown rounded up to 108%.
    EXPECT_DOUBLE_EQ(display().state().fontScale, 1.075);
    EXPECT_EQ(text("danmakuValue_fontScale"), "108%");

    select("danmakuKindTop");
    EXPECT_FALSE(display().state().showTop);
    EXPECT_FALSE(item("danmakuKindTop")->property("selected").toBool());
    EXPECT_TRUE(item("danmakuKindScrolling")->property("selected").toBool());
    select("danmakuAvoidSubtitles");
    EXPECT_FALSE(display().state().avoidSubtitles);

    EXPECT_TRUE(item("danmakuArea1")->property("selected").toBool()) << "0.5 is 1/2";
    select("danmakuArea3");
    EXPECT_DOUBLE_EQ(display().state().displayArea, 1.0);
    EXPECT_TRUE(item("danmakuArea3")->property("selected").toBool());
    // Set from outside the sheet while it is open. A segment is selected only when its value
    // equals the area; the nearest one is not picked.
    display().setDisplayArea(0.6);
    for (const char* segment : {"danmakuArea0", "danmakuArea1", "danmakuArea2", "danmakuArea3"})
        EXPECT_FALSE(item(segment)->property("selected").toBool()) << segment << ": 0.6 is none";

    // What the sheet set is what the preferences hold.
    runTask(store->settle());
    // Read from the store itself, since the notifiers would show the new values even if nothing
    // had been written.
    EXPECT_EQ(store->getDouble(SettingsKeys::danmakuSpeed), 0.925);
    EXPECT_EQ(store->getBool(SettingsKeys::danmakuShowTop), false);
}

TEST_F(DanmakuSettingsSheetTest, TheBindingCardCopiesUnbindsAfterAskingAndHandsTheManualSearchOn) {
    // Loaded before the sheet opens, so the card has a match and a log to show from the start.
    loadComments();
    ASSERT_TRUE(notifier->state().matchResult.has_value());
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(text("danmakuMatchText"), "葬送的芙莉莲 - 第12话 真正的勇者");
    ASSERT_TRUE(shown("danmakuLog"));

    select("danmakuEpisodeId");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "177130012");
    EXPECT_EQ(app.router().snackBars().current().text, "Success");
    select("danmakuCopyLog");
    const QStringList copied = QGuiApplication::clipboard()->text().split(u'\n');
    // One line per log entry and no line break at the end: three entries with a closing break
    // would split into four pieces.
    ASSERT_EQ(copied.size(), qsizetype(notifier->state().logs.size()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d  Starting danmaku load for: 真正的勇者$"))
                    .match(copied.front())
                    .hasMatch())
        << copied.front().toStdString();

    // Re-search unbinds and loads from scratch; the sheet stays.
    const size_t searched = server.journalOf("/search/episodes").size();
    // The copies above left messages showing, perhaps more than one in turn. They are cleared so
    // that the next current message is the one from the new search.
    while (app.router().snackBars().isShowing())
        app.router().snackBars().hideCurrent();
    select("danmakuResearch");
    EXPECT_EQ(app.router().snackBars().current().text, "Re-searching danmaku…");
    ASSERT_TRUE(processEventsUntil([&] { return !notifier->state().isLoading; }));
    // loadComments() has searched already, so the count is compared with the one taken before;
    // exactly one more request may follow.
    EXPECT_EQ(server.journalOf("/search/episodes").size(), searched + 1);
    EXPECT_EQ(text("danmakuMatchText"), "葬送的芙莉莲 - 第12话 真正的勇者");
    EXPECT_TRUE(sheetOpen());

    // Unbind asks first; Cancel keeps the binding.
    select("danmakuUnbind");
    ASSERT_TRUE(processEventsUntil([&] { return shown("exitConfirmCard"); }));
    // The confirm card is the current route, on top of the sheet. Removing it with false stands
    // for Cancel, and with true, further down, for the confirmation.
    app.router().removeRoute(app.router().currentRoute(), false);
    // Cancel should change nothing, so there is no state to wait for; the pause gives a wrong
    // unbinding time to show itself.
    processEventsFor(50ms);
    EXPECT_TRUE(notifier->state().matchResult.has_value());
    select("danmakuUnbind");
    ASSERT_TRUE(processEventsUntil([&] { return shown("exitConfirmCard"); }));
    app.router().removeRoute(app.router().currentRoute(), true);
    ASSERT_TRUE(processEventsUntil([&] { return text("danmakuMatchText") == "Not matched yet"; }));
    // The match is gone, and with it the controls that act on one.
    EXPECT_FALSE(shown("danmakuUnbind"));
    EXPECT_FALSE(shown("danmakuEpisodeId"));
    EXPECT_TRUE(notifier->state().comments.empty());

    // Manual search closes the sheet and hands the page the keyword.
    select("danmakuManualSearch");
    ASSERT_TRUE(processEventsUntil([&] { return !sheetOpen(); }));
    // The keyword is the series name from the metadata, not the item's title, and it is handed
    // over exactly once.
    EXPECT_EQ(page->property("calls").toStringList(), QStringList{"search 葬送的芙莉莲"});
}

TEST_F(DanmakuSettingsSheetTest, WithoutAMediaRefNoActionsAndWithoutALogNoLogBox) {
    // Nothing is loaded in this test, so there is neither a match nor a log, on top of the empty
    // reference.
    ASSERT_NO_FATAL_FAILURE(open(QString()));
    // The arrows lead from the switch down into the sheet's controls.
    clock.advance(500ms);
    EXPECT_TRUE(key(Qt::Key_Down));
    QQuickItem* next = app.window().activeFocusItem();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->objectName().startsWith("danmaku") && next->objectName() != "danmakuSwitch")
        << next->objectName().toStdString();
    EXPECT_EQ(text("danmakuMatchText"), "Not matched yet");
    // shown() answers false for a missing item as well as for a hidden one, so either way of
    // leaving an action out passes.
    for (const char* action : {"danmakuResearch", "danmakuManualSearch", "danmakuUnbind", "danmakuEpisodeId"})
        EXPECT_FALSE(shown(action)) << action;
    EXPECT_FALSE(shown("danmakuLog")) << "an empty log shows no box";
}

} // namespace
} // namespace kestro::test

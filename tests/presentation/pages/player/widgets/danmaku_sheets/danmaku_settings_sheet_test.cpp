// The comment settings sheet in the app's window, worked with keys, over a real library and
// preferences file and a comment server on loopback.
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "data/database/app_database.h"
#include "domain/danmaku/danmaku_notifier.h"
#include "domain/danmaku/danmaku_providers.h"
#include "domain/danmaku/danmaku_server_repository.h"
#include "presentation/providers/settings_providers.h"
#include "support/app_view_fixture.h"
#include "support/fake_comment_server.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Both loadComments() and open() use this ref, so the binding a load creates belongs to the media
// the sheet is opened for.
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

// Wires a real database, repository, notifier and preferences store into the app's container, then
// drives the sheet by key events and checks it through item properties and notifier state. A test
// may call loadComments() before open() when it needs a matched episode; without it the sheet
// starts unmatched.
class DanmakuSettingsSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare label text such as "Not matched yet", so the language is fixed before
        // any page is built.
        LocaleSettings::instance().setLocale(AppLocale::en);
        server.serveFixture("/search/episodes", "search_frieren.json");
        server.serveFixture("/comment/177130012", "comments_177130012.json");
        // Registers the loopback server as a comment source, so a load sends its requests there
        // and gets the two fixtures back.
        runTask(repository->insert(server.baseUrl(), std::nullopt, std::nullopt, QStringLiteral("A")));
        auto comments = std::make_shared<DanmakuNotifier>(*db, repository.get());
        // The container shares ownership of the notifier; this is a borrowed pointer for the
        // tests.
        notifier = comments.get();
        app.container().provide(danmakuProvider, comments);
        std::unique_ptr<PreferencesStore> opened =
            runTask(PreferencesStore::open(app.temp().filePath(QStringLiteral("prefs.json"))));
        // The raw pointer has to be taken before the next line moves ownership into the container,
        // since opened is null afterwards.
        store = opened.get();
        app.container().provide(sharedPreferencesProvider, std::shared_ptr<PreferencesStore>(std::move(opened)));
        // The page comes last, so that what it reads from the container is what was provided
        // above.
        page = app.showPage(kSettingsPage);
        ASSERT_NE(page, nullptr);
    }
    // Pending preference work is finished while app, and with it the temporary directory of
    // prefs.json, still exists. A failed ASSERT in SetUp doesn't skip this, but store is already
    // set by then.
    void TearDown() override { runTask(store->settle()); }

    DanmakuDisplayConfigNotifier& display() { return app.container().read(danmakuDisplayConfigProvider); }
    DanmakuEnabledNotifier& enabled() { return app.container().read(danmakuEnabledProvider); }
    // Looks the item up anew on each call, as controls come and go with the sheet's state. text()
    // and select() use the result directly, so their item must exist; shown() treats a missing
    // item as not shown.
    QQuickItem* item(const char* name) const { return findVisualItem(app.root(), QString::fromLatin1(name)); }
    QString text(const char* name) const { return item(name)->property("text").toString(); }
    bool shown(const char* name) const { return item(name) && item(name)->isVisible(); }
    // A failed ASSERT leaves just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    void open(const QString& refId = kSheetRef) {
        QMetaObject::invokeMethod(page, "openSettings", Q_ARG(QVariant, refId));
        ASSERT_TRUE(focusOn("danmakuSwitch")) << "the header's switch takes the first focus";
    }
    bool focusOn(const char* name) {
        // The sheet may not exist on the first passes, so the lookup is repeated inside the wait.
        // A frame is awaited once the focus has arrived.
        return processEventsUntil([&] {
            QQuickItem* found = item(name);
            return found && found->isVisible() && found->hasActiveFocus();
        }) && app.view().waitForFrame();
    }
    // A key press and release through the window; answers whether the press was taken.
    bool key(Qt::Key k) {
        // sendEvent delivers at once and leaves ownership here, so the events can live on the
        // stack and the accepted flag can be read after the release.
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(&app.window(), &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QCoreApplication::sendEvent(&app.window(), &release);
        return press.isAccepted();
    }
    // Select on a control: the focus goes there and, past the guard after a focus change, the
    // select key acts.
    void select(const char* name) {
        item(name)->forceActiveFocus(Qt::TabFocusReason);
        // The clock has to move after the focus change: advanced earlier, the key would still fall
        // within the guard.
        clock.advance(500ms);
        key(Qt::Key_Return);
    }
    // Asks whether the current route is a modal, not which one, so a confirmation on top would
    // count too.
    bool sheetOpen() { return app.router().currentRoute()->isModal(); }
    void loadComments() {
        // The metadata repeats what kSettingsPage passes to the sheet, so a re-search from the
        // sheet looks for the same episode.
        runTask(notifier->loadDanmaku(kSheetRef,
                                      {{QStringLiteral("embyType"), QStringLiteral("episode")},
                                       {QStringLiteral("seriesName"), QStringLiteral("葬送的芙莉莲")},
                                       {QStringLiteral("seasonNumber"), 1},
                                       {QStringLiteral("episodeNumber"), 12}},
                                      QStringLiteral("真正的勇者")));
    }

    ScriptedClock clock;
    FakeCommentServer server;
    AppViewFixture app;
    // Declaration order matters from here: the database path needs app's temporary directory and
    // the repository needs the database. Destruction runs in reverse, so the repository goes
    // before the database and the database before the directory.
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(app.temp().filePath(QStringLiteral("k.db")));
    std::unique_ptr<DanmakuServerRepository> repository = std::make_unique<DanmakuServerRepository>(*db, nullptr);
    DanmakuNotifier* notifier = nullptr;
    PreferencesStore* store = nullptr;
    QQuickItem* page = nullptr;
};

TEST_F(DanmakuSettingsSheetTest, TheSlidersStepATwentiethAndTheSwitchTheKindsAndTheAreaStoreAtOnce) {
    // Starts close enough to the top that one step to the right reaches 1.0, which lets the second
    // press test the end of the range.
    display().setOpacity(0.955);
    display().setSpeed(1.0);
    enabled().set(true);
    ASSERT_NO_FATAL_FAILURE(open());

    // The switch turns comments off without a question.
    clock.advance(500ms);
    // No select() is needed, as open() has left the focus on the switch.
    key(Qt::Key_Return);
    EXPECT_FALSE(enabled().state());

    // Arrow keys act right after the focus change; the clock is advanced for the select key alone.
    item("danmakuSlider_opacity")->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(key(Qt::Key_Right));
    EXPECT_DOUBLE_EQ(display().state().opacity, 1.0);
    EXPECT_EQ(text("danmakuValue_opacity"), "100%");
    EXPECT_TRUE(key(Qt::Key_Right)) << "at the end the key is still handled";
    EXPECT_DOUBLE_EQ(display().state().opacity, 1.0);

    item("danmakuSlider_speed")->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(key(Qt::Key_Left));
    // A step of 0.075 is a twentieth of a range 1.5 wide. The label rounds to one decimal while
    // the state keeps 0.925.
    EXPECT_DOUBLE_EQ(display().state().speed, 0.925);
    EXPECT_EQ(text("danmakuValue_speed"), "0.9x");
    item("danmakuSlider_fontScale")->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(key(Qt::Key_Right));
    // The test never sets the font scale, so 1.075 is one step up from its default of 1.0. The
    // label shows 107.5% rounded to 108%.
    EXPECT_DOUBLE_EQ(display().state().fontScale, 1.075);
    EXPECT_EQ(text("danmakuValue_fontScale"), "108%");

    select("danmakuKindTop");
    EXPECT_FALSE(display().state().showTop);
    EXPECT_FALSE(item("danmakuKindTop")->property("selected").toBool());
    // The kinds toggle independently: switching one off leaves its neighbour selected, unlike the
    // area segments, where one value is in force.
    EXPECT_TRUE(item("danmakuKindScrolling")->property("selected").toBool());
    select("danmakuAvoidSubtitles");
    EXPECT_FALSE(display().state().avoidSubtitles);

    EXPECT_TRUE(item("danmakuArea1")->property("selected").toBool()) << "0.5 is 1/2";
    select("danmakuArea3");
    EXPECT_DOUBLE_EQ(display().state().displayArea, 1.0);
    EXPECT_TRUE(item("danmakuArea3")->property("selected").toBool());
    // Set through the notifier instead of the sheet, so this also checks that the open sheet
    // follows outside changes. A segment is selected on a match, not as the nearest value.
    display().setDisplayArea(0.6);
    for (const char* segment : {"danmakuArea0", "danmakuArea1", "danmakuArea2", "danmakuArea3"})
        EXPECT_FALSE(item(segment)->property("selected").toBool()) << segment << ": 0.6 is none";

    // What the sheet set is what the preferences hold.
    runTask(store->settle());
    // Reading by key from the store shows that the changes got past the notifier's state.
    EXPECT_EQ(store->getDouble(SettingsKeys::danmakuSpeed), 0.925);
    EXPECT_EQ(store->getBool(SettingsKeys::danmakuShowTop), false);
}

TEST_F(DanmakuSettingsSheetTest, TheBindingCardCopiesUnbindsAfterAskingAndHandsTheManualSearchOn) {
    // Loading first means the sheet opens on an existing binding with a log to show.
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
    // The copied text holds one line per log entry, oldest first. The pattern below leaves the
    // digits of the time open because they change with each run.
    ASSERT_EQ(copied.size(), qsizetype(notifier->state().logs.size()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d  Starting danmaku load for: 真正的勇者$"))
                    .match(copied.front())
                    .hasMatch())
        << copied.front().toStdString();

    // Re-search unbinds and loads from scratch; the sheet stays.
    const size_t searched = server.journalOf("/search/episodes").size();
    // The copy actions left messages behind; hiding one may bring up the next, so the loop runs
    // until none shows and the re-search message becomes the current one.
    while (app.router().snackBars().isShowing())
        app.router().snackBars().hideCurrent();
    select("danmakuResearch");
    EXPECT_EQ(app.router().snackBars().current().text, "Re-searching danmaku…");
    ASSERT_TRUE(processEventsUntil([&] { return !notifier->state().isLoading; }));
    EXPECT_EQ(server.journalOf("/search/episodes").size(), searched + 1);
    EXPECT_EQ(text("danmakuMatchText"), "葬送的芙莉莲 - 第12话 真正的勇者");
    EXPECT_TRUE(sheetOpen());

    // Unbind asks first; Cancel keeps the binding.
    select("danmakuUnbind");
    ASSERT_TRUE(processEventsUntil([&] { return shown("exitConfirmCard"); }));
    // Removing the route with false gives the answer Cancel would, without pressing a button; true
    // further down confirms.
    app.router().removeRoute(app.router().currentRoute(), false);
    // Cancel should change nothing, so there is no condition to wait for. A fixed spell of event
    // processing gives an unwanted unbind time to show.
    processEventsFor(50ms);
    EXPECT_TRUE(notifier->state().matchResult.has_value());
    select("danmakuUnbind");
    ASSERT_TRUE(processEventsUntil([&] { return shown("exitConfirmCard"); }));
    app.router().removeRoute(app.router().currentRoute(), true);
    ASSERT_TRUE(processEventsUntil([&] { return text("danmakuMatchText") == "Not matched yet"; }));
    EXPECT_FALSE(shown("danmakuUnbind"));
    EXPECT_FALSE(shown("danmakuEpisodeId"));
    EXPECT_TRUE(notifier->state().comments.empty());

    // Manual search closes the sheet and hands the page the keyword.
    select("danmakuManualSearch");
    ASSERT_TRUE(processEventsUntil([&] { return !sheetOpen(); }));
    // The keyword is the series name alone, without the episode title, and the single entry shows
    // that the action ran once.
    EXPECT_EQ(page->property("calls").toStringList(), QStringList{"search 葬送的芙莉莲"});
}

TEST_F(DanmakuSettingsSheetTest, WithoutAMediaRefNoActionsAndWithoutALogNoLogBox) {
    // The empty ref stands for media the sheet can't identify. Nothing has been loaded either,
    // which leaves the log empty.
    ASSERT_NO_FATAL_FAILURE(open(QString()));
    EXPECT_EQ(text("danmakuMatchText"), "Not matched yet");
    for (const char* action : {"danmakuResearch", "danmakuManualSearch", "danmakuUnbind", "danmakuEpisodeId"})
        EXPECT_FALSE(shown(action)) << action;
    EXPECT_FALSE(shown("danmakuLog")) << "an empty log shows no box";
}

} // namespace
} // namespace kestro::test

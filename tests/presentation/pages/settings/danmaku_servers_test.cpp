/*
 * Drives the comment-server list and its dialog with X key events, then compares what the items on
 * screen show with what the database and the vault hold. The helpers build on one another:
 * openServers() walks in from the settings page, addServer() strings together openAddDialog(),
 * fill() and save(), and stored(), storedNamed() and sealedOf() read the outcome back without the
 * UI. Keys go to whatever has the focus, so the focus has to be right before a key is tapped.
 * Writes and redraws arrive through the event loop, which is why results are polled with
 * processEventsUntil() instead of being read straight after a key.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include "core/device/device_utils.h"
#include "core/localization/locale_notifier.h"
#include "core/logging/file_log_service.h"
#include "data/database/app_database.h"
#include "data/database/daos/danmaku_dao.h"
#include "data/database/daos/vault_dao.h"
#include "data/database/database_providers.h"
#include "support/settings_scene.h"
#include "support/x_keyboard.h"

#include <X11/keysym.h>

namespace kestro::test {
namespace {

const QString kServerUrl = QStringLiteral("http://127.0.0.1:9/api/v2");

// The comment-server list opened from its settings row, over the real repository, library and
// vault of the settings fixture, driven by keys typed through the X server.
class DanmakuServersTest : public SettingsFixture {
protected:
    DanmakuServersTest() : SettingsFixture(true) {}

    // Looked up through the container at each call, so no reference is carried over a restart().
    AppDatabase& db() { return container().read(databaseProvider); }

    // Select held past the long press.
    void holdSelect() {
        // The order matters: the press must reach the view before the timers move, or there would
        // be no long press under way to advance. The release comes last, since an earlier one
        // would make this a tap.
        keyboard.key(XK_Return, true);
        processEventsFor(30ms);
        timers.advance(700ms);
        keyboard.key(XK_Return, false);
        processEventsFor(100ms);
    }
    // The settings page, then its comment-server row by keys.
    QQuickItem* openServers() {
        // Every step is checked before the next key, as Return on a wrong row would open something
        // else. A nullptr tells the calling test that one of the steps failed.
        if (!openSettings() || !takeKeyboard())
            return nullptr;
        focus("settingsDanmaku");
        tap(XK_Down);
        if (!focusedOn("settingsDanmakuServers"))
            return nullptr;
        tap(XK_Return);
        return shows("danmakuServersPage") ? item("danmakuServersPage") : nullptr;
    }
    // The row showing that title, or nullptr.
    QQuickItem* rowTitled(const QString& title) {
        // Rows are numbered from 0 without gaps, so the first name that finds no item ends the
        // search; an empty list gives nullptr at once. With equal titles the first row wins.
        for (int i = 0; QQuickItem* row = item(QStringLiteral("danmakuServer_%1").arg(i)); ++i) {
            if (row->property("title").toString() == title)
                return row;
        }
        return nullptr;
    }
    // Queries afresh at each call and waits for the answer. The order counts: the tests take
    // stored().at(0) to be the row shown as danmakuServer_0.
    std::vector<DanmakuServerRow> stored() {
        return runTask(db().run([&](DbConnection& c) { return db().danmakuDao().allServersOrdered(c); }));
    }
    // Returns a copy, because the list it searches is a temporary that is gone when the function
    // returns.
    std::optional<DanmakuServerRow> storedNamed(const QString& name) {
        for (const DanmakuServerRow& row : stored()) {
            if (row.name == name)
                return row;
        }
        return std::nullopt;
    }
    // Counts the secrets filed under this server's id without looking at their values: 1 for a
    // server with a header value, 0 once it is deleted.
    qsizetype sealedOf(const QString& id) {
        return runTask(db().vaultDao().secretsOf(QStringLiteral("danmaku_server"), QStringList{id})).size();
    }
    // The field's text input: the desktop's TextField or the TV's TVTextField.
    QQuickItem* input(const QString& field) {
        // Takes the field's name without its suffix: "danmakuServerUrl" finds the wrapper
        // "danmakuServerUrlInput" and follows its "field" property to the real input, whose text
        // and placeholder can then be read.
        QQuickItem* adaptive = item(field + "Input");
        return adaptive ? adaptive->property("field").value<QQuickItem*>() : nullptr;
    }
    // Opens the add dialog from the "+" of the bar, by keys (past its guard after the focus).
    bool openAddDialog() {
        focus("danmakuServersAdd");
        choose();
        // The focus check is what lets fill() type straight away: the first text lands in the name
        // field.
        return shows("danmakuServerDialog") && focusedOn("adaptiveTextFieldInput");
    }
    // Types the four fields of the open dialog, Tab moving from one to the next.
    void fill(const char* name, const char* url, const char* headerName, const char* headerValue) {
        // Begins at whichever field has the focus, so that must be the name. An empty text only
        // tabs past its field, and the last Tab leaves the header value, which is why save() sets
        // its own focus.
        for (const char* text : {name, url, headerName, headerValue}) {
            type(text);
            tap(XK_Tab);
        }
    }
    // Closed means that the item has left the scene, not that it is hidden.
    bool dialogOpen() { return item("danmakuServerDialog") != nullptr; }
    void save() {
        // Returns before the save has finished; callers wait for the dialog to close, for the
        // error line, or for a fixed time when nothing should happen.
        focus("danmakuServerSave");
        tap(XK_Return);
    }
    // Adds a user server through the dialog and waits for its row.
    QQuickItem* addServer(const char* name, const char* headerValue) {
        if (!openAddDialog())
            return nullptr;
        fill(name, kServerUrl.toLatin1().constData(), "X-Token", headerValue);
        save();
        QQuickItem* row = nullptr;
        // Both conditions are needed: the row can turn up while the dialog is still closing, and
        // the caller's next keys would then go to the dialog.
        processEventsUntil([&] { return (row = rowTitled(QString::fromLatin1(name))) && !dialogOpen(); }, 5s);
        return row;
    }
};

TEST_F(DanmakuServersTest, BuiltInsOnlySwitchOnAndOff) {
    QQuickItem* page = openServers();
    ASSERT_TRUE(page);
    EXPECT_EQ(textOf("danmakuServersTitle"), "Danmaku Servers");
    ASSERT_TRUE(focusedOn("danmakuServer_0")) << "the first row takes the focus";
    QQuickItem* dandan = rowTitled("弹弹play");
    QQuickItem* aggregate = rowTitled("弹幕聚合");
    ASSERT_TRUE(dandan && aggregate);
    EXPECT_EQ(dandan->property("subtitle").toString(), "Built-in");
    EXPECT_FALSE(item("danmakuServer_0Delete")->isVisible()) << "a built-in has no delete button";

    // Choosing it flips its switch; the list shows the stored state.
    const bool wasOn = stored().at(0).isEnabled;
    // On a built-in row Return is the switch itself; on a user's row the same key opens the edit
    // dialog.
    tap(XK_Return);
    ASSERT_TRUE(processEventsUntil([&] {
        return item("danmakuServer_0Switch")->property("value").toBool() != wasOn;
    }));
    EXPECT_EQ(stored().at(0).isEnabled, !wasOn);
    // Three routes mean that the servers page is on top with nothing over it; a row's menu makes
    // it four.
    EXPECT_EQ(routeNames().size(), 3) << "no edit dialog";
    EXPECT_TRUE(focusedOn("danmakuServer_0")) << "the row keeps its focus through the redraw";

    // A long press does nothing, not even a tap.
    holdSelect();
    // There is no event to wait for when nothing should happen, so a wrong menu or write gets time
    // to show itself before the checks.
    processEventsFor(100ms);
    EXPECT_EQ(routeNames().size(), 3) << "no menu";
    EXPECT_EQ(stored().at(0).isEnabled, !wasOn);

    // No text shows empty or as its id, in either language; the built-ins' names stay.
    for (const AppLocale locale : {AppLocale::en, AppLocale::zh}) {
        runTask(container().read(localeNotifierProvider).setLocale(locale));
        processEventsFor(50ms);
        // Comparing with an empty list, rather than testing isEmpty(), prints the offending texts
        // when this fails.
        EXPECT_EQ(badTexts(page), QStringList{}) << toWire(locale).toStdString();
    }
    EXPECT_TRUE(rowTitled("弹弹play"));
    // The loop ends in Chinese, so the subtitle must have followed the language while the name
    // checked above stayed the same.
    EXPECT_NE(dandan->property("subtitle").toString(), "Built-in");

    tap(XK_Escape);
    EXPECT_TRUE(processEventsUntil([&] { return item("danmakuServersPage") == nullptr; }));
    EXPECT_TRUE(focusedOn("settingsDanmakuServers"));
}

TEST_F(DanmakuServersTest, AddingTrimsTheFieldsAndSealsTheMaskedHeaderValue) {
    ASSERT_TRUE(openServers());
    ASSERT_TRUE(openAddDialog());
    EXPECT_EQ(input("danmakuServerName")->property("placeholderText").toString(), "My Server");
    // 2 is Qt Quick's TextInput.Password.
    EXPECT_EQ(input("danmakuServerHeaderValue")->property("echoMode").toInt(), 2) << "masked";

    // Blank name or URL: nothing happens, nothing shows.
    const size_t before = stored().size();
    fill("   ", "   ", "", "");
    save();
    processEventsFor(200ms);
    EXPECT_TRUE(dialogOpen());
    EXPECT_FALSE(item("danmakuServerSaveError")->isVisible());
    EXPECT_EQ(stored().size(), before);

    // Back to the name, whose blanks go key by key, as do the URL's.
    focus("danmakuServerNameInput");
    // fill() left three blanks in each of the first two fields, so three BackSpaces empty one and
    // Tab moves to the next. The loop ends on the header name, hence the return to the name field
    // before the second fill().
    for (int field = 0; field < 2; ++field) {
        for (int i = 0; i < 3; ++i)
            tap(XK_BackSpace);
        tap(XK_Tab);
    }
    EXPECT_EQ(input("danmakuServerUrl")->property("text").toString(), "");
    focus("danmakuServerNameInput");
    // All four texts carry outer blanks. "  Mine " has to be stored as "Mine", and the header
    // value has to come back as "secret-1" when the dialog is opened again.
    fill("  Mine ", "  http://127.0.0.1:9/api/v2 ", " X-Token ", " secret-1 ");
    save();
    ASSERT_TRUE(processEventsUntil([&] { return !dialogOpen(); }, 5s));
    QQuickItem* row = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (row = rowTitled("Mine")) != nullptr; }));
    EXPECT_EQ(row->property("subtitle").toString(), kServerUrl);
    const std::optional<DanmakuServerRow> mine = storedNamed("Mine");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->baseUrl, kServerUrl);
    EXPECT_EQ(mine->headerName, "X-Token");
    EXPECT_EQ(mine->headerValue, std::nullopt) << "the value is kept sealed, not in the row";
    EXPECT_EQ(sealedOf(mine->id), 1);
    // The plain value must not have leaked into the log on its way to the vault.
    EXPECT_FALSE(runTask(fileLog().readRecentLogs()).contains("secret-1"));

    // Editing opens with the stored fields, the value unsealed behind its mask.
    focus(row->objectName());
    tap(XK_Return);
    ASSERT_TRUE(shows("danmakuServerDialog"));
    EXPECT_EQ(item("danmakuServerDialog")->property("title").toString(), "Edit");
    EXPECT_EQ(input("danmakuServerName")->property("text").toString(), "Mine");
    EXPECT_EQ(input("danmakuServerName")->property("placeholderText").toString(), "");
    EXPECT_EQ(input("danmakuServerHeaderName")->property("text").toString(), "X-Token");
    EXPECT_EQ(input("danmakuServerHeaderValue")->property("text").toString(), "secret-1");
    EXPECT_EQ(input("danmakuServerHeaderValue")->property("placeholderText").toString(), "your-secret-token");
    ASSERT_TRUE(focusedOn("adaptiveTextFieldInput"));
    // End puts the cursor behind "Mine", so the typed "s" makes "Mines" wherever the cursor stood
    // on opening.
    tap(XK_End);
    type("s");
    save();
    ASSERT_TRUE(processEventsUntil([&] { return rowTitled("Mines") != nullptr && !dialogOpen(); }, 5s));
    // The same id shows that the row was changed, not replaced, and the count of 1 that saving
    // again did not pile up a second sealed value.
    EXPECT_EQ(storedNamed("Mines")->id, mine->id);
    EXPECT_EQ(sealedOf(mine->id), 1);
}

TEST_F(DanmakuServersTest, TheMenuSwitchesAndDeletesAfterAsking) {
    ASSERT_TRUE(openServers());
    QQuickItem* row = addServer("Mine", "secret-1");
    ASSERT_TRUE(row);
    // Both are copied while the row exists: the id is still needed to count sealed values after
    // the row is gone, and the object name is used to find the row again after each menu.
    const QString id = storedNamed("Mine")->id;
    const QString name = row->objectName();
    const auto menuLabels = [&] {
        QStringList labels;
        for (int i = 0; QQuickItem* entry = item(QStringLiteral("tvMenuRow%1").arg(i)); ++i)
            labels << entry->property("title").toString();
        return labels;
    };

    focus(name);
    holdSelect();
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == 4; })) << "the row's menu";
    EXPECT_EQ(menuLabels(), (QStringList{"Disable", "Delete"}));
    tap(XK_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == 3; }));
    EXPECT_TRUE(storedNamed("Mine")->isEnabled) << "a dismissed menu does nothing";

    focus(name);
    holdSelect();
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == 4; }));
    // The menu opens on its first entry, here Disable, so no arrow is needed. Afterwards that
    // entry reads Enable, because its label follows the stored state.
    choose();
    ASSERT_TRUE(processEventsUntil([&] { return !item(name + "Switch")->property("value").toBool(); }));
    EXPECT_FALSE(storedNamed("Mine")->isEnabled);

    focus(name);
    holdSelect();
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == 4; }));
    EXPECT_EQ(menuLabels(), (QStringList{"Enable", "Delete"}));
    tap(XK_Down);
    choose();
    ASSERT_TRUE(focusedOn("danmakuServerDeleteCancel")) << "the question, Cancel first";
    EXPECT_EQ(textOf("danmakuServerDeleteCancel", "label"), "Cancel");
    // Cancel has the focus, so this answers no. Back at three routes, both the question and the
    // menu are gone and the row is still stored.
    choose();
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == 3; }));
    EXPECT_TRUE(storedNamed("Mine"));

    // The delete button asks the same, and Delete removes the row with its sealed value.
    QMetaObject::invokeMethod(item("danmakuServersPage")->property("model").value<QObject*>(),
                              "confirmDelete", Q_ARG(QString, id));
    // Asked through the model, with no menu opened first, the question must still start on Cancel,
    // so that a stray select deletes nothing.
    ASSERT_TRUE(focusedOn("danmakuServerDeleteCancel"));
    // The route settles its focus once shown, on the view's timers; an arrow before that would
    // be taken back.
    timers.advance(500ms);
    processEventsFor(100ms);
    tap(XK_Right);
    ASSERT_TRUE(focusedOn("danmakuServerDeleteConfirm"));
    choose();
    ASSERT_TRUE(processEventsUntil([&] { return rowTitled("Mine") == nullptr; }));
    EXPECT_FALSE(storedNamed("Mine"));
    EXPECT_EQ(sealedOf(id), 0);
}

TEST_F(DanmakuServersTest, AVaultFailureShowsUnderTheFieldsAndWritesNothing) {
    // The key store's folder cannot be made: a regular file stands where its parent would be.
    QFile blocker(xdg.appDataDir());
    // The parent folder has to exist first, as opening a file for writing creates the file but no
    // folders. The open would fail on an existing folder, so its check also shows that the app's
    // data folder was not there yet.
    ASSERT_TRUE(QDir().mkpath(xdg.dataHome()));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(openServers());
    const size_t before = stored().size();
    ASSERT_TRUE(openAddDialog());
    fill("Mine", kServerUrl.toLatin1().constData(), "X-Token", "secret-1");
    save();
    ASSERT_TRUE(shows("danmakuServerSaveError"));
    EXPECT_EQ(textOf("danmakuServerSaveError"),
              "Couldn't save the password securely: this device's secure storage can't be used.");
    // The dialog stays open with its input, so a failed save costs the user no typing.
    EXPECT_EQ(input("danmakuServerHeaderValue")->property("text").toString(), "secret-1") << "kept as typed";
    EXPECT_EQ(stored().size(), before) << "neither the row nor the value";

    focus("danmakuServerCancel");
    tap(XK_Return);
    ASSERT_TRUE(processEventsUntil([&] { return !dialogOpen(); }));
    // Leaves time for a late write, which the count below would then reveal.
    processEventsFor(100ms);
    EXPECT_EQ(stored().size(), before);
    EXPECT_FALSE(runTask(fileLog().readRecentLogs()).contains("secret-1"));
}

TEST_F(DanmakuServersTest, AnUnreadableValueAsksToBeEnteredAgain) {
    ASSERT_TRUE(openServers());
    ASSERT_TRUE(addServer("Mine", "secret-1"));
    // The key's file turns into a folder: the key store can read nothing there now.
    const QString vaultDir = xdg.appDataDir() + "/vault";
    QStringList keys = QDir(vaultDir).entryList(QDir::Files);
    // Adding the server wrote one key file; the test needs exactly that one to damage.
    ASSERT_EQ(keys.size(), 1) << vaultDir.toStdString();
    restart();
    ASSERT_TRUE(QFile::remove(vaultDir + "/" + keys[0]));
    // A folder of the same name keeps the path taken, so the key counts as unreadable and not as
    // missing.
    ASSERT_TRUE(QDir().mkpath(vaultDir + "/" + keys[0]));
    // Starts the app again on the damaged store, as a key read earlier could still be in memory
    // and open the value.
    restart();
    ASSERT_TRUE(openServers());
    QQuickItem* row = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (row = rowTitled("Mine")) != nullptr; }));
    // The row can appear before the vault has answered, so its subtitle is polled as well.
    EXPECT_TRUE(processEventsUntil([&] {
        return row->property("subtitle").toString() == kServerUrl + " · Can't read saved credentials right now";
    })) << row->property("subtitle").toString().toStdString();

    focus(row->objectName());
    tap(XK_Return);
    ASSERT_TRUE(shows("danmakuServerDialog"));
    EXPECT_EQ(input("danmakuServerHeaderValue")->property("text").toString(), "");
    EXPECT_EQ(input("danmakuServerHeaderValue")->property("placeholderText").toString(), "Needs to be re-entered");
}

TEST_F(DanmakuServersTest, AnEmptyOrFailedListLeavesTheFocusOnAdd) {
    // Emptied before the page opens, so the first load already finds no rows and the focus has
    // only the add button to go to.
    runTask(db().run([](DbConnection& c) { c.execute("DELETE FROM danmaku_servers"); }));
    ASSERT_TRUE(openServers());
    ASSERT_TRUE(shows("danmakuServersNotice"));
    EXPECT_EQ(textOf("danmakuServersNotice"), "Add Server");
    EXPECT_TRUE(focusedOn("danmakuServersAdd"));

    runTask(db().run([](DbConnection& c) { c.execute("DROP TABLE danmaku_servers"); }));
    // Makes the open list query again; with the table dropped, that query fails and the notice
    // changes from the empty text to the error.
    runTask(db().notifyTablesChanged(TableSet{QStringLiteral("danmaku_servers")}));
    EXPECT_TRUE(processEventsUntil([&] { return textOf("danmakuServersNotice") == "Couldn't load the danmaku servers"; }));
    EXPECT_TRUE(focusedOn("danmakuServersAdd"));
}

// Made before the app's view, so that its first question finds a TV.
struct DanmakuServersTVDevice {
    ScopedInstance<DeviceFacts> facts{DeviceFacts{.isTV = true}};
};
// Base classes are built from left to right and destroyed in reverse, so the TV facts are in place
// before the fixture's constructor runs and outlast it. Swapping the two would build the fixture
// without them.
class DanmakuServersOnTVTest : public DanmakuServersTVDevice, public DanmakuServersTest {};

TEST_F(DanmakuServersOnTVTest, TheOnScreenKeyboardFillsTheDialog) {
    ASSERT_TRUE(openServers());
    focus("danmakuServersAdd");
    choose();
    ASSERT_TRUE(shows("danmakuServerDialog"));
    ASSERT_TRUE(processEventsUntil([&] { return input("danmakuServerName")->property("ringShown").toBool(); }));
    ASSERT_TRUE(input("danmakuServerName")->property("builtInKeyboard").toBool());
    // The on-screen keyboard is a route of its own, so one more than this count means open and the
    // same count means closed.
    const int routes = routeNames().size();
    // The name: the keyboard opens on "g"; two selects type it twice.
    tap(XK_Return);
    ASSERT_TRUE(processEventsUntil([&] { return app->focused() == "tvKey:g"; })) << app->focused();
    EXPECT_EQ(routeNames().size(), routes + 1);
    tap(XK_Return);
    tap(XK_Return);
    tap(XK_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == routes; }));
    EXPECT_EQ(input("danmakuServerName")->property("text").toString(), "gg");

    // The URL, one field below, from its keyboard's first key.
    tap(XK_Down);
    ASSERT_TRUE(processEventsUntil([&] { return input("danmakuServerUrl")->property("ringShown").toBool(); })) << app->focused();
    tap(XK_Return);
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == routes + 1; }));
    // Which key has the focus is not checked here, unlike for the name, so the keyboard gets time
    // to take it before the select.
    processEventsFor(100ms);
    tap(XK_Return);
    tap(XK_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == routes; }));
    const QString url = input("danmakuServerUrl")->property("text").toString();
    // Any text will do: the row is later compared with whatever was typed. Both header fields stay
    // blank, so this also covers saving a server without a header.
    ASSERT_FALSE(url.isEmpty());

    save();
    QQuickItem* row = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (row = rowTitled("gg")) != nullptr && !dialogOpen(); }, 5s));
    EXPECT_EQ(row->property("subtitle").toString(), url);
}

} // namespace
} // namespace kestro::test

/*
 * Drives the source setup forms in a window through key events and checks what they show and what
 * they store. A small QML page wraps the form under test and records its signals as words, while a
 * testing manager put into the container collects the sources the form saves. A typical test
 * replaces the providers it needs, shows the page, fills fields and presses actions by object
 * name, then compares the page's words, the collected sources and the snack bar. Network and
 * folder work finishes later than the key press, so results are awaited with processEventsUntil.
 * The last tests look at the folder dialog and at how the forms fit windows of several widths.
 */
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QTest>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <memory>

#include "core/device/device_utils.h"
#include "core/localization/locale_settings.h"
#include "data/models/local_config.h"
#include "data/models/m3u8_config.h"
#include "data/models/smb_config.h"
#include "data/models/webdav_config.h"
#include "domain/sources/discovery/network_discovery_notifier.h"
#include "domain/sources/registry/source_registry.h"
#include "domain/sources/source_providers.h"
#include "form_window_keys.h"
#include "presentation/pages/source_setup/folder_picker.h"
#include "presentation/providers/app_providers.h"
#include "registry_testing_manager.h"
#include "router/app_router.h"
#include "support/app_view_fixture.h"
#include "support/loopback_http_server.h"
#include "support/qml_window_fixture.h"
#include "support/rclone_webdav.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace Qt::StringLiterals;

// A form as a page of the app's root view, saving through a manager that tests with the real
// adapters and keeps what it is asked to store.
QByteArray formPage(const QByteArray& form, const QByteArray& arguments = {}) {
    // The form's type name and its extra property lines are pasted into the QML text as they are,
    // so both have to be valid QML at that spot. The form starts at x 20 and is 40 narrower than
    // the page, which leaves 20 on each side; a 500 wide page gives a 460 wide form.
    return R"(
import QtQuick
import Kestro
FocusScope {
    id: page
    objectName: "page"
    property string events: ""
    Flickable {
        anchors.fill: parent
        contentHeight: form.implicitHeight + 40
        )" + form + R"( {
            id: form
            objectName: "form"
            x: 20; y: 20; width: page.width - 40
            focus: true
            )" + arguments + R"(
            onCancelled: page.events += "cancelled "
            onSaved: page.events += "saved "
        }
    }
}
)";
}

class SourceFormsWindowTest : public ::testing::Test {
protected:
    // The expected texts are English literals, so the locale is set for each test, whatever the
    // one before left behind. The manager goes into the container here, before a test shows its
    // page, so that the form saves into this one.
    SourceFormsWindowTest() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        SourceRegistry::instance().bootstrap();
        app.container().provide(sourceManagerProvider, std::shared_ptr<SourceManager>(manager));
    }

    void select() { keys.select(); }
    // The real folder dialog in the window once it shows; nullptr when it never does.
    QObject* shownFolderDialog() {
        // Existing is not enough: the wait ends only when the dialog is visible. On a timeout the
        // result is nullptr even if a hidden dialog was found, so callers assert on it before use.
        QObject* dialog = nullptr;
        const bool shown = processEventsUntil([&] {
            dialog = app.window().findChild<QObject*>(u"folderPickerDialog"_s);
            return dialog && dialog->property("visible").toBool();
        });
        return shown ? dialog : nullptr;
    }
    // Puts the keyboard into a field's text input, emptied, and types `text`.
    void fill(const char* name, const QString& text) {
        // A failed ASSERT returns from this helper only, not from the calling test, which goes on.
        // The field name is added to the message so that the failing step can be told from it.
        ASSERT_TRUE(keys.clear(app.item(QString::fromLatin1(name)))) << name;
        keys.type(text);
    }
    // Focus is put on the control directly, so the tests do not depend on the order in which arrow
    // keys move between controls. Only the activation itself goes through the keyboard.
    void press(const char* name) {
        app.item(QString::fromLatin1(name))->forceActiveFocus();
        select();
    }
    // The header is reached through the section's own property, not by an object name. The check
    // at the end expects the section to be open after one select, so call this while it is closed.
    void openAdvanced() {
        auto* header =
            app.item(u"advancedSection"_s)->property("header").value<QQuickItem*>();
        header->forceActiveFocus();
        select();
        ASSERT_TRUE(app.item(u"advancedSection"_s)->property("expanded").toBool());
    }
    // The page appends each word with a trailing blank, which is trimmed here. Comparing with
    // "saved" therefore proves exactly one save and no cancel; two saves would read "saved saved".
    QString events() { return page->property("events").toString().trimmed(); }
    // The active focus is on the named field or inside it (its text input).
    bool focusIn(const char* name) {
        QQuickItem* field = app.item(QString::fromLatin1(name));
        // Climbs the visual parents from the focused item until it meets the field. With no
        // focused item the loop body never runs and the answer is false.
        for (QQuickItem* item = app.window().activeFocusItem(); item; item = item->parentItem())
            if (item == field)
                return true;
        return false;
    }
    QString snackText() { return app.router().snackBars().current().text; }

    // The container holds the same object as a plain SourceManager; this pointer keeps the testing
    // type, through which the tests read `added`.
    std::shared_ptr<RegistryTestingManager> manager = std::make_shared<RegistryTestingManager>();
    AppViewFixture app;
    // Built from the app's window, so it has to stay declared after `app`: members are initialised
    // in declaration order.
    FormWindowKeys keys{app.window()};
    // Set by each test from showPage. events() dereferences it, which is why the tests assert that
    // it is not null first.
    QQuickItem* page = nullptr;
};

TEST_F(SourceFormsWindowTest, WebDavSavesByKeysAfterItsTestAndShowsAFailedOne) {
    TempDir dir;
    RcloneWebDav dav;
    // The form is filled from the server's address and options further down, so a server that did
    // not start ends the test here with its own error text.
    ASSERT_TRUE(dav.start(dir.path(), dir.path() + u"/rclone.conf"_s)) << dav.error().toStdString();
    page = app.showPage(formPage("WebDavSourceForm"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(focusIn("serverUrlField")) << app.focused();

    // A bare host is refused by the validator, before any test.
    fill("serverUrlField", u"nas.local"_s);
    press("actionRowSave");
    // Read right after the key press without waiting: a refusal by the validator has to be there
    // at once.
    EXPECT_EQ(app.item(u"serverUrlField"_s)->property("errorText").toString(),
              u"Please enter a valid http(s) URL"_s);

    // Everything but the password is right, so the failure that follows comes from the login. The
    // form keeps these values afterwards, and the second attempt retypes the password alone.
    fill("serverUrlField", dav.serverUrl());
    fill("usernameField", dav.options().user);
    fill("passwordField", u"wrong"_s);
    // The base path field belongs to the advanced section, which is opened first so that the
    // keyboard can reach the field.
    openAdvanced();
    fill("basePathField", dav.options().basePath);
    press("actionRowSave");
    ASSERT_TRUE(processEventsUntil([&] {
        return app.item(u"webDavError"_s)->isVisible();
    }));
    EXPECT_TRUE(app.item(u"webDavError"_s)->property("message").toString().startsWith(
        u"Connection failed: "_s));
    // A source whose test failed must not reach the manager.
    EXPECT_TRUE(manager->added.empty());

    fill("passwordField", dav.options().password);
    press("actionRowSave");
    ASSERT_TRUE(processEventsUntil([&] { return events() == u"saved"_s; }))
        << app.item(u"webDavError"_s)->property("message").toString().toStdString();
    // Save was pressed three times by now, but only the last press may store a source.
    ASSERT_EQ(manager->added.size(), 1u);
    const WebdavConfig config = manager->added.front().configByKind<WebdavConfig>();
    EXPECT_EQ(config.basePath, dav.options().basePath);
    EXPECT_EQ(config.password, dav.options().password);
    // The name field was never filled, so the name is the host part of the server address.
    EXPECT_EQ(manager->added.front().name, u"127.0.0.1"_s);
    EXPECT_EQ(snackText(), u"Source \"127.0.0.1\" added successfully"_s);
}

// An edit form made once the page holds the source.
const QByteArray kEditPage = R"(
import QtQuick
import Kestro
FocusScope {
    id: page
    objectName: "page"
    property var source
    Loader {
        objectName: "loader"
        x: 20; y: 20; width: 560
        active: false
        focus: true
        sourceComponent: WebDavSourceForm { objectName: "form"; existingSource: page.source }
    }
}
)";

TEST_F(SourceFormsWindowTest, AnEditedWebDavSourceWithAnUnreadableSecretAsksForItAgain) {
    WebdavConfig stored;
    // The address is plain data here: this test presses neither Test nor Save, so the form needs
    // no server behind it.
    stored.serverUrl = u"http://127.0.0.1:9/"_s;
    stored.basePath = u"/dav"_s;
    stored.authType = WebDavAuthType::bearer;
    MediaSource source = MediaSource::webdav(stored, u"Home"_s);
    source.credentialStatus = CredentialStatus::needsReentry;
    page = app.showPage(kEditPage);
    ASSERT_NE(page, nullptr);
    // The order matters: the loader creates the form when it turns active, and the form binds its
    // existing source to this property. Activated first, the form would be built without a source.
    page->setProperty("source", QVariant::fromValue(source));
    app.item(u"loader"_s)->setProperty("active", true);
    ASSERT_TRUE(processEventsUntil([&] {
        // The form may not exist yet while this is polled, so the lookup result is checked for
        // null before it is asked for its visibility.
        QQuickItem* token = findVisualItem(app.window().contentItem(), u"bearerTokenField"_s);
        return token && token->isVisible();
    }));
    EXPECT_EQ(app.item(u"bearerTokenField"_s)->property("hint").toString(),
              u"Needs to be re-entered"_s);
    EXPECT_FALSE(app.item(u"usernameField"_s)->isVisible());
    // "/dav" opens the advanced section.
    EXPECT_TRUE(app.item(u"advancedSection"_s)->property("expanded").toBool());
    EXPECT_EQ(app.item(u"nameField"_s)->property("text").toString(), u"Home"_s);

    // Changing the login type swaps the visible fields, and the hint to enter the secret again has
    // to follow to the password field, since the stored credentials stay unreadable whichever type
    // is chosen.
    press("authType_basic");
    EXPECT_TRUE(app.item(u"usernameField"_s)->isVisible());
    EXPECT_FALSE(app.item(u"bearerTokenField"_s)->isVisible());
    EXPECT_EQ(app.item(u"passwordField"_s)->property("hint").toString(),
              u"Needs to be re-entered"_s);
}

TEST_F(SourceFormsWindowTest, SmbNamesTheShareByTheLookupAndABadPortInAClosedSectionBlocksSave) {
    // Listening without a port number takes a free one, read back later with serverPort(). The
    // listener never sends a byte, and the save further down still succeeds, so the form's check
    // needs no SMB answer from the other side.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    auto lookup = std::make_shared<HostNameLookup>();
    // The replacement answers with a fixed name for whatever address it is given, so the expected
    // name does not depend on the machine's network.
    lookup->resolve = [](QString) -> QCoro::Task<QString> { co_return u"MEDIA-BOX"_s; };
    app.container().provide(hostNameLookupProvider, lookup);
    page = app.showPage(formPage("SmbSourceForm"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(focusIn("hostField")) << app.focused();

    fill("hostField", u"127.0.0.1"_s);
    keys.select();
    // Anonymous access hides the user name field, so the save further down needs no login data.
    press("anonymousTile");
    EXPECT_FALSE(app.item(u"usernameField"_s)->isVisible());
    QObject* state = app.item(u"form"_s)->property("formState").value<QObject*>();
    // The name arrives from the asynchronous lookup. It is read from the form's state, which is
    // what the test waits on, and not from the text field.
    ASSERT_TRUE(processEventsUntil([&] {
        return state->property("fields").toMap().value(u"name"_s) == u"MEDIA-BOX"_s;
    }));

    // The port field sits in the closed section: its validator still runs.
    QMetaObject::invokeMethod(state, "setField", Q_ARG(QString, u"port"_s), Q_ARG(QVariant, u"abc"_s));
    // Setting the value through the state must leave the section closed, otherwise the save below
    // would not exercise a hidden field.
    EXPECT_FALSE(app.item(u"advancedSection"_s)->property("expanded").toBool());
    press("actionRowSave");
    EXPECT_EQ(app.item(u"portField"_s)->property("errorText").toString(), u"Port"_s);
    // The condition is never true, so this simply runs events for 100 ms. A save that wrongly went
    // ahead gets time to reach the manager before the list is checked for being empty.
    processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(manager->added.empty());

    openAdvanced();
    // Replaces the invalid "abc" with the port of the local listener, which makes the same form
    // valid again.
    fill("portField", QString::number(listener.serverPort()));
    press("actionRowSave");
    ASSERT_TRUE(processEventsUntil([&] { return events() == u"saved"_s; }))
        << state->property("errorText").toString().toStdString();
    ASSERT_EQ(manager->added.size(), 1u);
    EXPECT_EQ(manager->added.front().name, u"MEDIA-BOX"_s);
    const SmbConfig config = manager->added.front().configByKind<SmbConfig>();
    EXPECT_EQ(config.host, u"127.0.0.1"_s);
    EXPECT_EQ(config.port, listener.serverPort());
    EXPECT_EQ(snackText(), u"Source \"MEDIA-BOX\" added successfully"_s);
}

TEST_F(SourceFormsWindowTest, AnIptvTestShowsTenGroupChipsAndTheRestAsALineThenSaves) {
    // arg() replaces every %1 in the text, so entry 3 gets group "G3", channel "C3" and the
    // address ending in /3.ts. Twelve entries give twelve channels, each in a group of its own.
    QString list = u"#EXTM3U\n"_s;
    for (int i = 0; i < 12; ++i)
        list += u"#EXTINF:-1 group-title=\"G%1\",C%1\nhttp://127.0.0.1/%1.ts\n"_s.arg(i);
    LoopbackHttpServer server;
    server.route("GET", "/list.m3u", HttpReply::text(list.toStdString()));
    server.route("GET", "/empty.m3u", HttpReply::text(""));
    page = app.showPage(formPage("M3u8SourceForm"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(focusIn("playlistUrlField")) << app.focused();

    fill("playlistUrlField", server.baseUrl() + u"/empty.m3u"_s);
    press("actionRowTest");
    ASSERT_TRUE(processEventsUntil([&] { return app.item(u"m3u8Result"_s)->isVisible(); }));
    EXPECT_EQ(app.item(u"m3u8ResultMessage"_s)->property("text").toString(),
              u"Failed: Exception: Empty response"_s);

    fill("playlistUrlField", server.baseUrl() + u"/list.m3u"_s);
    // Editing the address hides the old result at once. The failure message can then not be taken
    // for the outcome of the next test.
    EXPECT_FALSE(app.item(u"m3u8Result"_s)->isVisible());
    press("actionRowTest");
    // Twelve groups less the ten shown as chips leave two for this line. Its text also marks the
    // moment when the result is complete enough to count the chips.
    ASSERT_TRUE(processEventsUntil([&] {
        return app.item(u"moreGroups"_s)->property("text").toString() == u"+2 more groups"_s;
    })) << app.item(u"m3u8ResultMessage"_s)->property("text").toString().toStdString();
    int chips = 0;
    // Chips can sit at any depth below the result, so each child is visited recursively;
    // std::function is used so that the lambda can call itself by name. Hidden chips are not
    // counted.
    const std::function<void(QQuickItem*)> count = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            chips += child->objectName() == u"groupChip"_s && child->isVisible() ? 1 : 0;
            count(child);
        }
    };
    count(app.item(u"m3u8Result"_s));
    EXPECT_EQ(chips, 10);
    EXPECT_EQ(app.item(u"m3u8Info0"_s)->property("text").toString(), u"12"_s) << "channels";
    EXPECT_EQ(app.item(u"m3u8Info1"_s)->property("text").toString(), u"12"_s) << "groups";

    press("actionRowSave");
    ASSERT_TRUE(processEventsUntil([&] { return events() == u"saved"_s; }));
    ASSERT_EQ(manager->added.size(), 1u);
    // No name was typed: it comes from the playlist's file name without its extension, so
    // /list.m3u gives "list".
    EXPECT_EQ(manager->added.front().name, u"list"_s);
    EXPECT_EQ(manager->added.front().configByKind<M3u8Config>().playlistUrl,
              server.baseUrl() + u"/list.m3u"_s);
    EXPECT_EQ(snackText(), u"IPTV source added successfully"_s);
}

// The advanced section's interval menu and headers dialog, by keys, reach the saved config.
TEST_F(SourceFormsWindowTest, AnIptvIntervalIsPickedFromItsMenuAndHeadersKeptByTheirDialog) {
    page = app.showPage(formPage("M3u8SourceForm"));
    ASSERT_NE(page, nullptr);
    // Nothing in this test serves this address, yet the save at the end succeeds: storing an IPTV
    // source does not depend on a playlist that loads.
    fill("playlistUrlField", u"http://127.0.0.1:9/tv.m3u"_s);
    openAdvanced();
    const auto label = [&](const char* name) {
        return app.item(QString::fromLatin1(name))->property("label").toString();
    };
    // Answers nullptr both for an item that does not exist and for one that is hidden, so the same
    // helper can wait for a dialog to appear and to go away. The search starts at the window's
    // content, which also finds parts drawn outside the page.
    const auto shown = [&](const QString& name) -> QQuickItem* {
        QQuickItem* item = findVisualItem(app.window().contentItem(), name);
        return item && item->isVisible() ? item : nullptr;
    };
    const auto arrowDown = [&] {
        keys.send(QEvent::KeyPress, Qt::Key_Down);
        keys.send(QEvent::KeyRelease, Qt::Key_Down);
    };
    EXPECT_EQ(label("refreshIntervalButton"), u"Automatic (every 30 min)"_s);
    press("refreshIntervalButton");
    // The arrow keys below go to whatever has the focus, so they must wait until the menu's first
    // row has it.
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "tvMenuRow0"; })) << app.focused();
    EXPECT_EQ(shown(u"tvMenuRow3"_s)->property("title").toString(), u"Manual only"_s);
    // Two steps down from row 0 reach row 2, "Every 24 hours", which the saved config holds as 24
    // * 60 = 1440 minutes. Row 3 is the manual choice checked above.
    arrowDown();
    arrowDown();
    select();
    ASSERT_TRUE(processEventsUntil([&] { return label("refreshIntervalButton") == u"Every 24 hours"_s; }));

    // A half-filled row drops out; the value is trimmed.
    EXPECT_EQ(label("headersButton"), u"Add Headers"_s);
    press("headersButton");
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"headerName0"_s) != nullptr; }));
    EXPECT_EQ(shown(u"headerName1"_s), nullptr) << "one empty row when none are stored";
    // Unlike fill(), this does not empty the field first, which is enough for new rows. It
    // dereferences the result of shown(), so the row must have been waited for.
    const auto typeInto = [&](const QString& name, const QString& text) {
        shown(name)->forceActiveFocus();
        keys.type(text);
    };
    typeInto(u"headerName0"_s, u"X-Token"_s);
    typeInto(u"headerValue0"_s, u" abc "_s);
    shown(u"addHeaderButton"_s)->forceActiveFocus();
    select();
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"headerName1"_s) != nullptr; }));
    // This row gets a name but no value. The button therefore still counts one header after
    // saving.
    typeInto(u"headerName1"_s, u"X-Half"_s);
    shown(u"customHeadersSave"_s)->forceActiveFocus();
    select();
    ASSERT_TRUE(processEventsUntil([&] { return label("headersButton") == u"1 headers configured"_s; }));
    // The label and the card are awaited separately: the new count may be there while the card is
    // still on screen, and the button is pressed again right after this.
    EXPECT_TRUE(processEventsUntil([&] { return shown(u"customHeadersCard"_s) == nullptr; }));

    // Reopened, the stored row comes first; Cancel after an edit keeps what was stored.
    press("headersButton");
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"headerName1"_s) != nullptr; }));
    EXPECT_EQ(shown(u"headerName0"_s)->property("text").toString(), u"X-Token"_s);
    EXPECT_EQ(shown(u"headerValue0"_s)->property("text").toString(), u"abc"_s);
    // One stored header opens with two rows: the stored one and an empty one to type into.
    EXPECT_EQ(shown(u"headerName1"_s)->property("text").toString(), QString());
    // The delete changes only the rows of the open dialog. Cancel throws that away, so the label
    // and the saved config still hold the header.
    shown(u"headerDelete0"_s)->forceActiveFocus();
    select();
    shown(u"customHeadersCancel"_s)->forceActiveFocus();
    select();
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"customHeadersCard"_s) == nullptr; }));
    EXPECT_EQ(label("headersButton"), u"1 headers configured"_s);

    press("actionRowSave");
    ASSERT_TRUE(processEventsUntil([&] { return events() == u"saved"_s; }));
    ASSERT_EQ(manager->added.size(), 1u);
    const M3u8Config config = manager->added.front().configByKind<M3u8Config>();
    EXPECT_EQ(config.refreshIntervalMinutes, 1440);
    // Comparing the whole map proves two things at once: " abc " was trimmed to "abc", and
    // "X-Half" was left out.
    EXPECT_EQ(config.headers, (TextMap{{u"X-Token"_s, u"abc"_s}}));
}

TEST_F(SourceFormsWindowTest, ALocalFolderIsPickedOrTypedAndAMissingOneIsRefused) {
    TempDir dir;
    // Stands for what the user picks next. The picker below captures it by reference, so a test
    // step changes it before pressing the browse button: a path means a pick, an empty optional a
    // cancel. The picker must not run after this test body ends.
    std::optional<QString> answer = dir.filePath(u"Movies"_s);
    // Only "Movies" is created on disk; "gone", typed below, never is, which is what makes the
    // first save fail.
    QDir().mkpath(*answer);
    app.container().provide(localDirectoryAccessProvider,
                            std::make_shared<LocalDirectoryAccess>(
                                [&]() -> QCoro::Task<std::optional<QString>> {
                                    // A copy: co_return moves from what it is given.
                                    const std::optional<QString> picked = answer;
                                    co_return picked;
                                }));
    page = app.showPage(formPage("LocalSourceForm"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(focusIn("pathField")) << app.focused();

    fill("pathField", dir.filePath(u"gone"_s));
    press("actionRowSave");
    ASSERT_TRUE(processEventsUntil([&] { return app.item(u"localError"_s)->isVisible(); }));
    EXPECT_EQ(app.item(u"localError"_s)->property("message").toString(),
              u"Directory does not exist"_s);

    // A cancelled pick keeps the typed path.
    answer.reset();
    press("browseButton");
    // A cancelled pick leaves no visible change to wait for, so events run for 50 ms before the
    // path is checked to be the same.
    processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(app.item(u"pathField"_s)->property("text").toString(), dir.filePath(u"gone"_s));

    answer = dir.filePath(u"Movies"_s);
    press("browseButton");
    ASSERT_TRUE(processEventsUntil([&] {
        return app.item(u"pathField"_s)->property("text").toString() == *answer;
    })) << app.item(u"pathField"_s)->property("text").toString().toStdString();
    // The pick also fills the name with the folder's last path part, which then appears in the
    // snack bar text.
    EXPECT_EQ(app.item(u"nameField"_s)->property("text").toString(), u"Movies"_s);
    press("actionRowSave");
    ASSERT_TRUE(processEventsUntil([&] { return events() == u"saved"_s; }));
    ASSERT_EQ(manager->added.size(), 1u);
    EXPECT_EQ(manager->added.front().configByKind<LocalConfig>().rootPath, *answer);
    EXPECT_EQ(snackText(), u"Source \"Movies\" added successfully"_s);
}

TEST_F(SourceFormsWindowTest, TheRealFolderDialogOpensInTheWindowAndACancelAnswersNothing) {
    page = app.showPage(formPage("LocalSourceForm"));
    ASSERT_NE(page, nullptr);
    // Started, not awaited: the task ends only when the dialog closes, and it is this test that
    // has to close it.
    auto picking = startTask(pickFolderInWindow(&app.window()));
    QObject* dialog = shownFolderDialog();
    ASSERT_NE(dialog, nullptr);
    // Called by name, so the test needs no C++ type for the dialog. The answer must be an empty
    // optional, which is distinct from an empty path.
    QMetaObject::invokeMethod(dialog, "reject");
    ASSERT_TRUE(processEventsUntil([&] { return picking.isFinished(); }));
    EXPECT_EQ(picking.qfuture().result(), std::nullopt);
}

// The form's browse button opens the real dialog in the home folder, drawn in the app's dark
// colours; once it closes, the focus is on the path field it fills.
TEST_F(SourceFormsWindowTest, TheFolderDialogStartsAtHomeInTheAppsColoursAndLeavesTheFocusOnThePath) {
    page = app.showPage(formPage("LocalSourceForm"));
    ASSERT_NE(page, nullptr);
    press("browseButton");
    // A guarded pointer, because the dialog may be destroyed once it closes; it then reads as null
    // instead of dangling.
    QPointer<QObject> dialog;
    ASSERT_TRUE(processEventsUntil([&] {
        dialog = app.window().findChild<QObject*>(u"folderPickerDialog"_s);
        return dialog && dialog->property("visible").toBool();
    }));
    EXPECT_EQ(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(QDir::homePath()));

    // Qt's own dialog, a popup in the window: its palette and its pixels are the app's.
    const std::function<QQuickItem*(QQuickItem*)> popupIn = [&](QQuickItem* item) -> QQuickItem* {
        // Depth first, returning the first visible popup. The class is matched by name because
        // QQuickPopupItem belongs to Qt's private classes.
        for (QQuickItem* child : item->childItems()) {
            if (child->inherits("QQuickPopupItem") && child->isVisible())
                return child;
            if (QQuickItem* found = popupIn(child))
                return found;
        }
        return nullptr;
    };
    QQuickItem* popup = popupIn(app.window().contentItem());
    ASSERT_NE(popup, nullptr);
    auto* colors = popup->property("palette").value<QObject*>();
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->property("window").value<QColor>(), QColor(0xFF1E293B));
    EXPECT_EQ(colors->property("text").value<QColor>(), QColor(0xFFF8FAFC));
    // A popup that is still fading in would mix the page's pixels with its own, so the test waits
    // for full opacity and then for a frame drawn in that state before it grabs the picture.
    ASSERT_TRUE(processEventsUntil([&] { return popup->opacity() == 1 && popup->width() > 0; }));
    ASSERT_TRUE(app.view().waitForFrame());
    const QImage shot = app.view().grab();
    const QRectF box = popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height()));
    // Two points, 8 in from opposite corners, stand for the dialog's background. Lightness runs
    // from 0 to 255: the window colour above has about 44 and the text colour about 250, so 100
    // separates dark from light clearly.
    for (const QPointF at : {box.topLeft() + QPointF(8, 8), box.bottomRight() - QPointF(8, 8)})
        EXPECT_LT(shot.pixelColor(at.toPoint()).lightness(), 100) << at.x() << "," << at.y();

    QTest::keyClick(&app.window(), Qt::Key_Escape);
    // Both a destroyed dialog and a hidden one count as closed; the null check has to come first.
    ASSERT_TRUE(processEventsUntil([&] { return !dialog || !dialog->property("visible").toBool(); }));
    EXPECT_TRUE(processEventsUntil([&] { return focusIn("pathField"); })) << app.focused();
}

TEST_F(SourceFormsWindowTest, TheFolderDialogsButtonsReadInTheChineseTables) {
    // Set before the page and the dialog are made. The locale outlives the test, so it is put back
    // at the end, and the fixture's constructor sets English again for its next test in any case.
    LocaleSettings::instance().setLocale(AppLocale::zh);
    page = app.showPage(formPage("LocalSourceForm"));
    ASSERT_NE(page, nullptr);
    auto picking = startTask(pickFolderInWindow(&app.window()));
    QObject* dialog = shownFolderDialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog drawn in the window: its buttons' texts come from Qt's own tables.
    const auto buttonTexts = [&] {
        // Collected anew on each call, since the texts can change while the test waits.
        // isVisible() is false for an item inside a hidden parent, so buttons that are not on
        // screen are left out.
        QStringList texts;
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->isVisible() && item->inherits("QQuickAbstractButton"))
                texts << item->property("text").toString();
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(app.window().contentItem());
        return texts;
    };
    EXPECT_TRUE(processEventsUntil([&] { return buttonTexts().contains(u"取消"_s); }))
        << buttonTexts().join(u", "_s).toStdString();
    // Checked only after the Chinese text has appeared; earlier it could pass merely because the
    // buttons were not there yet.
    EXPECT_FALSE(buttonTexts().contains(u"Cancel"_s));
    QMetaObject::invokeMethod(dialog, "reject");
    ASSERT_TRUE(processEventsUntil([&] { return picking.isFinished(); }));
    LocaleSettings::instance().setLocale(AppLocale::en);
}

// Every named part of the form lies inside its width, and the action buttons side by side
// never overlap.
void expectFits(QQuickItem* form, const std::string& label) {
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            // A hidden item is skipped with everything below it, since it takes no room on screen.
            if (!child->isVisible())
                continue;
            // Items without a name or width are not measured, but the walk still goes into their
            // children. Boxes are mapped to the form's coordinates so that nested items compare
            // with its width, and half a pixel is allowed for rounding: a 460 wide form accepts a
            // right edge up to 460.5.
            if (!child->objectName().isEmpty() && child->width() > 0) {
                const QRectF box = child->mapRectToItem(form, QRectF(0, 0, child->width(), child->height()));
                EXPECT_GE(box.left(), -0.5) << label << " " << child->objectName().toStdString();
                EXPECT_LE(box.right(), form->width() + 0.5) << label << " " << child->objectName().toStdString();
            }
            walk(child);
        }
    };
    walk(form);
    QList<QRectF> buttons;
    for (const char* name : {"actionRowCancel", "actionRowTest", "actionRowSave"}) {
        QQuickItem* button = findVisualItem(form, QString::fromLatin1(name));
        // A button that is missing or hidden is passed over, so a form need not have all three.
        if (button && button->isVisible())
            buttons << button->mapRectToItem(form, QRectF(0, 0, button->width(), button->height()));
    }
    // Starting b after a compares each pair once. Boxes that only touch at an edge do not count as
    // intersecting.
    for (int a = 0; a < buttons.size(); ++a)
        for (int b = a + 1; b < buttons.size(); ++b)
            EXPECT_FALSE(buttons[a].intersects(buttons[b])) << label;
}

TEST_F(SourceFormsWindowTest, EveryFormFitsItsWindowFromNarrowToTv) {
    struct Case {
        int width;
        bool tv;
    };
    // Width 1000 comes twice, once as a desktop window and once as a TV, so the two layouts are
    // compared at the same size.
    const Case cases[] = {{500, false}, {1000, false}, {1280, false}, {1000, true}};
    for (const Case& c : cases) {
        // The TV facts are in place before the forms are shown and go away with this variable at
        // the end of each round, so they do not leak into another case.
        std::optional<ScopedInstance<DeviceFacts>> facts;
        if (c.tv)
            facts.emplace(DeviceFacts{.isTV = true, .deviceType = DeviceType::tv});
        app.window().resize(c.width, 900);
        for (const char* form : {"WebDavSourceForm", "SmbSourceForm", "M3u8SourceForm", "LocalSourceForm",
                                 "EmbySourceForm"}) {
            const std::string label = std::string(form) + " at " + std::to_string(c.width) + (c.tv ? " (TV)" : "");
            page = app.showPage(formPage(form));
            ASSERT_NE(page, nullptr) << label;
            QQuickItem* shown = app.item(u"form"_s);
            // Waits until the form has the width that formPage gives it for this window, for
            // example 1240 at 1280. Measured earlier, the boxes could still belong to the previous
            // size.
            ASSERT_TRUE(processEventsUntil([&] { return shown->width() == c.width - 40; })) << label;
            expectFits(shown, label);
            // On a TV the fields are displays until select: the autofocused one is not editing.
            QQuickItem* first = app.window().activeFocusItem();
            ASSERT_NE(first, nullptr) << label;
            if (c.tv) {
                EXPECT_FALSE(first->property("isEditing").toBool()) << label;
            }
            // Each page calls its form "form", so the old page is taken away before the next one
            // is shown and looked up by that name.
            app.router().pop();
        }
    }
}

} // namespace
} // namespace kestro::test

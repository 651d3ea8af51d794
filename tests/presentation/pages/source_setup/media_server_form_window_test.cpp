/*
 * Drives the Emby form inside an application window with key events, so that focus, text bindings
 * and the saved data are checked together. A test shows the page, connects to the fake server,
 * signs in by a user chip and a password, and then looks at the focused item, the server's request
 * journal or the database behind `parts`. Requests end asynchronously, so a step that talks to the
 * server is awaited with processEventsUntil before the next key goes out, or that key would land
 * on an item that is not ready for it.
 */
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/localization/locale_settings.h"
#include "data/database/daos/source_dao.h"
#include "data/database/daos/vault_dao.h"
#include "domain/security/vault_providers.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "presentation/pages/source_setup/media_server_form_registry.h"
#include "presentation/providers/app_providers.h"
#include "router/app_router.h"
#include "support/app_view_fixture.h"
#include "support/fake_media_server.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// The Emby form as a page of the app's root view, over the real library file and vault and a
// fake Emby server on loopback; keys go to the window as a keyboard sends them.
const QByteArray kFormPage = R"(
import QtQuick
import Kestro
FocusScope {
    id: page
    objectName: "page"
    property string events: ""
    Flickable {
        anchors.fill: parent
        contentHeight: form.implicitHeight + 40
        EmbySourceForm {
            id: form
            objectName: "form"
            x: 20; y: 20; width: 560
            focus: true
            onCancelled: page.events += "cancelled "
            onSaved: page.events += "saved "
        }
    }
}
)";

// GoogleTest builds a new fixture object for each test, so the window, the fake server and the
// registry are not shared between tests.
class MediaServerFormWindowTest : public TempDirTest {
protected:
    // The locale belongs to a singleton shared by the whole process. It is set before a test shows
    // the form, because messages are compared in English.
    MediaServerFormWindowTest() { LocaleSettings::instance().setLocale(AppLocale::en); }
    // Releases may still be running when a test ends. The wait sits in the destructor's body,
    // where the server and the container still exist, as members are destroyed after it. For a
    // manager of another type the cast gives null and the wait is skipped.
    ~MediaServerFormWindowTest() override {
        if (auto* manager = dynamic_cast<CachingSourceManager*>(
                app.container().shared(sourceManagerProvider).get()))
            processEventsUntil([&] { return manager->runningReleases() == 0; });
    }

    void send(QEvent::Type type, Qt::Key key) {
        // sendEvent delivers at once and takes no ownership, so an event on the stack is enough.
        QKeyEvent event(type, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&app.window(), &event);
    }
    // Activates whatever holds the focus, so the caller moves the focus first.
    void select() {
        send(QEvent::KeyPress, Qt::Key_Return);
        send(QEvent::KeyRelease, Qt::Key_Return);
    }
    void type(const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(&app.window(), c.toLatin1());
    }
    // Puts the keyboard into a field's text input, emptied.
    void editField(const char* name) {
        QQuickItem* field = app.item(QString::fromLatin1(name));
        // The named item is the outer field. Keys go to the item with the active focus, so the
        // inner text input it exposes as `editor` has to get it.
        auto* editor = field->property("editor").value<QQuickItem*>();
        ASSERT_NE(editor, nullptr) << name;
        editor->forceActiveFocus();
        // Select all, then delete: otherwise a text already there, such as the default port
        // "8096", would mix with what is typed next.
        QTest::keyClick(&app.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&app.window(), Qt::Key_Backspace);
    }
    void focus(const char* name) { app.item(QString::fromLatin1(name))->forceActiveFocus(); }
    bool shows(const char* name) {
        // The item is looked up again on each pass, as it may not exist until its section appears.
        // A missing item counts as not visible yet, and the answer is false when the wait runs
        // out.
        return processEventsUntil([&] {
            QQuickItem* item =
                findVisualItem(app.window().contentItem(), QString::fromLatin1(name));
            return item && item->isVisible();
        });
    }
    // The page appends a word for each signal, so one save reads "saved" and a second would read
    // "saved saved".
    QString events() { return page->property("events").toString().trimmed(); }

    // Host, port, Connect: answers once the user chips show.
    bool connectByKeys() {
        editField("hostField");
        type(QStringLiteral("127.0.0.1"));
        editField("portField");
        type(QString::number(server.port()));
        focus("connectButton");
        select();
        return shows("userChip0");
    }
    // Connect, the first chip, password, Login: answers once Save has the focus.
    bool signInByKeys() {
        if (!connectByKeys())
            return false;
        // Chip 0 is Ana, and choosing it fills in the user name, so the password is all that is
        // left to type.
        focus("userChip0");
        select();
        editField("passwordField");
        type(QStringLiteral("ana-secret"));
        focus("loginButton");
        select();
        // The form moves the focus itself after a successful login. A caller can therefore press
        // Return for Save without calling focus().
        return processEventsUntil([&] { return app.focused() == "actionRowSave"; });
    }

    FakeMediaServer server{MediaServerKind::Emby};
    AppViewFixture app;
    // Needs `temp` from the base class and the container of `app`, so it is declared after `app`
    // and destroyed before it.
    MediaServerFormRegistry parts{temp, app.container()};
    QQuickItem* page = nullptr;
};

TEST_F(MediaServerFormWindowTest, KeysAloneAddTheSourceWithItsTokenSealedAndNoLogout) {
    runTask(app.container().read(credentialVaultProvider).open().wait());
    page = app.showPage(kFormPage);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(signInByKeys()) << app.focused();
    EXPECT_EQ(app.item(QStringLiteral("userNameField"))->property("text").toString(), "Ana");
    // The focus is already on Save, so this Return saves.
    select();
    ASSERT_TRUE(processEventsUntil([&] { return events() == "saved"; })) << events().toStdString();

    const auto rows = runTask(parts.db->sourceDao().getAllSources());
    ASSERT_EQ(rows.size(), 1u);
    const auto config = nlohmann::ordered_json::parse(rows[0].config.toStdString());
    EXPECT_EQ(config.at("serverUrl"), "http://127.0.0.1:" + std::to_string(server.port()));
    // The token must be missing from the plain config and appear as a vault entry under the row's
    // id instead.
    EXPECT_FALSE(config.contains("accessToken"));
    const auto secrets =
        runTask(parts.db->vaultDao().secretsOf(QStringLiteral("source"), {rows[0].id}));
    ASSERT_EQ(secrets.size(), 1u);
    EXPECT_EQ(secrets[0].field, "accessToken");
    // The saved source goes on using the token, so saving must not log it out.
    EXPECT_TRUE(server.journalOf("/Sessions/Logout").empty());
}

// Return in the password field signs in; a refused password reads as the credential texts
// word a refused sign-in, without the status or the server's address.
TEST_F(MediaServerFormWindowTest, ReturnInThePasswordSignsInAndARefusalReadsWithoutStatusOrAddress) {
    page = app.showPage(kFormPage);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(connectByKeys()) << app.focused();
    focus("userChip0");
    select();
    const auto signIns = [&] { return server.journalOf("/Users/AuthenticateByName").size(); };
    const auto result = [&] {
        return app.item(QStringLiteral("mediaServerResult"))->property("message").toString();
    };

    editField("passwordField");
    type(QStringLiteral("wrong"));
    select();
    // Both conditions are needed: the request is in the journal before its answer has reached the
    // form.
    ASSERT_TRUE(processEventsUntil([&] { return signIns() == 1u && !result().isEmpty(); }));
    EXPECT_EQ(result(), QStringLiteral("Authentication failed: The server no longer accepts the "
                                       "saved sign-in (it may have been signed out on the "
                                       "server, or the password was changed). Sign in again "
                                       "to continue."));
    EXPECT_FALSE(result().contains(QStringLiteral("401")));
    EXPECT_FALSE(result().contains(QStringLiteral("http")));

    editField("passwordField");
    type(QStringLiteral("ana-secret"));
    select();
    EXPECT_TRUE(processEventsUntil([&] { return app.focused() == "actionRowSave"; }))
        << app.focused();
    EXPECT_EQ(signIns(), 2u);
}

// A sign-in that ends under a dialog leaves the focus in the dialog; Save has it once the
// dialog closes.
TEST_F(MediaServerFormWindowTest, ASignInUnderADialogGivesSaveTheFocusWhenTheDialogCloses) {
    page = app.showPage(kFormPage);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(connectByKeys());
    // Ben has no password.
    focus("userChip1");
    select();
    // The held answer keeps the sign-in in flight while the dialog opens.
    server.fault("POST", "/Users/AuthenticateByName", {.hold = true});
    focus("loginButton");
    select();
    ASSERT_TRUE(processEventsUntil(
        [&] { return server.journalOf("/Users/AuthenticateByName").size() == 1; }));

    const QUrl cover = app.writeQml(QStringLiteral("Cover.qml"), R"(
import QtQuick
FocusScope {
    anchors.fill: parent
    Rectangle {
        objectName: "coverButton"
        width: 100; height: 40
        activeFocusOnTab: true
        focus: true
    }
}
)");
    RouteComponent content;
    content.url = cover;
    app.router().openModal(content);
    // The dialog must own the focus before the answer is released, or Save could take it first.
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "coverButton"; }))
        << app.focused();
    server.releaseHeld();
    ASSERT_TRUE(shows("signedInSection"));
    // Leaves time for a late focus change, which a check made at once would miss.
    processEventsFor(200ms);
    EXPECT_EQ(app.focused(), "coverButton");
    app.router().pop();
    EXPECT_TRUE(processEventsUntil([&] { return app.focused() == "actionRowSave"; }))
        << app.focused();
}

// Typing replaces a field's text binding: what the model then changes by itself still shows.
TEST_F(MediaServerFormWindowTest, FieldsShowWhatTheModelSetsAfterTheyWereTyped) {
    page = app.showPage(kFormPage);
    ASSERT_NE(page, nullptr);
    const auto text = [&](const char* name) {
        return app.item(QString::fromLatin1(name))->property("text").toString();
    };
    editField("portField");
    type(QStringLiteral("8096"));
    focus("protocolHttps");
    select();
    // 8096 is the default for http, so choosing https changes it to 8920, and the typed field has
    // to follow.
    EXPECT_EQ(text("portField"), "8920");

    focus("protocolHttp");
    select();
    ASSERT_TRUE(connectByKeys());
    editField("userNameField");
    type(QStringLiteral("zed"));
    focus("userChip0");
    select();
    EXPECT_EQ(text("userNameField"), "Ana");

    editField("passwordField");
    type(QStringLiteral("ana-secret"));
    focus("loginButton");
    select();
    ASSERT_TRUE(shows("signedInSection"));
    focus("changeUserButton");
    select();
    ASSERT_TRUE(shows("passwordField"));
    // Changing the user empties the password in the model; the typed "ana-secret" must not stay on
    // screen.
    EXPECT_EQ(text("passwordField"), "");
}

// A discovered server fills the fields and connects once the form is drawn, with no key.
TEST_F(MediaServerFormWindowTest, APrefilledServerConnectsByItself) {
    QByteArray qml = kFormPage;
    // The search text spans a line break and its indentation, so it must match kFormPage exactly;
    // without a match, replace changes nothing and the form stays unfilled.
    qml.replace("focus: true\n            onCancelled",
                "focus: true\n            prefilledHost: \"127.0.0.1\"\n"
                "            prefilledPort: " + QByteArray::number(server.port()) +
                    "\n            prefilledName: \"Den\"\n            onCancelled");
    page = app.showPage(qml);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(shows("userChip0"));
    EXPECT_EQ(app.item(QStringLiteral("hostField"))->property("text").toString(), "127.0.0.1");
    EXPECT_EQ(server.journalOf("/Users/Public").size(), 1u);
}

} // namespace
} // namespace kestro::test

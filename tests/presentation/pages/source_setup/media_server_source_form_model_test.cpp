/*
 * Takes the form's model through connecting, signing in, saving, editing and leaving, and checks
 * what remains in the database, the vault and the fake server's journal. The phase goes from
 * "address" to "connected" to "signedIn", and an edit of the address sends it back to the start. A
 * login belongs to the form until it is saved; if it is left or replaced before that, it must be
 * logged out once, with its own token and device. Answers arrive through the event loop, so the
 * tests wait for the model to stop loading, and for releases to finish, before they judge the
 * result.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/localization/locale_settings.h"
#include "data/database/app_database.h"
#include "data/database/daos/source_dao.h"
#include "data/database/daos/vault_dao.h"
#include "data/models/emby_config.h"
#include "data/models/jellyfin_config.h"
#include "domain/security/vault_providers.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "presentation/pages/source_setup/media_server_form_registry.h"
#include "presentation/pages/source_setup/media_server_source_form_model.h"
#include "presentation/providers/app_providers.h"
#include "router/app_router.h"
#include "support/fake_media_server.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/provider_container.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// The form's model over a registry of the real parts (library file, vault on the keystore's
// file fallback, source manager, session revoker) and a fake server of the kind on loopback.
class MediaServerFormTest : public TempDirTest {
protected:
    MediaServerFormTest() { LocaleSettings::instance().setLocale(AppLocale::en); }
    // The order matters. Dropping the form can start the logout of an unsaved login, the wait lets
    // that logout finish, and the container is disposed after it. The last events then run while
    // the server and the database still exist.
    ~MediaServerFormTest() override {
        form.reset();
        waitForReleases();
        container.dispose();
        processEventsFor(20ms);
    }

    // Call this before makeForm(), port() or connect(), which dereference `server`. A second call
    // replaces the running server, and port() then answers for the new one.
    void useServer(MediaServerKind kind, FakeMediaServerOptions options = {}) {
        server = std::make_unique<FakeMediaServer>(kind, options);
    }
    void openVault() { runTask(container.read(credentialVaultProvider).open().wait()); }

    // Hands out a model that has its container, kind and source but has not been started. A test
    // can still set prefilled values, which start() then turns into field texts.
    std::unique_ptr<MediaServerSourceFormModel> makeForm(std::optional<MediaSource> existing = {}) {
        auto made = std::make_unique<MediaServerSourceFormModel>();
        made->setContainer(&container);
        made->setKind(server->kind() == MediaServerKind::Jellyfin ? QStringLiteral("jellyfin")
                                                                  : QStringLiteral("emby"));
        made->setExistingMediaSource(std::move(existing));
        return made;
    }
    QString port() const { return QString::number(server->port()); }

    // Host, port, Connect; answers whether the users came.
    bool connect(MediaServerSourceFormModel& model) {
        // start() comes first because it fills in the defaults; the texts set after it replace
        // them.
        model.start();
        model.setHostText(QStringLiteral("127.0.0.1"));
        model.setPortText(port());
        model.connectToServer();
        // The wait also ends when connecting fails, so the phase decides the answer.
        return processEventsUntil([&] { return !model.isConnecting(); }) &&
               model.phase() == "connected";
    }
    // The defaults are a name and password the fake server accepts. Ben signs in with an empty
    // password.
    bool signIn(MediaServerSourceFormModel& model, const QString& user = QStringLiteral("Ana"),
                const QString& password = QStringLiteral("ana-secret")) {
        model.setProperty("userName", user);
        model.setProperty("password", password);
        model.signIn();
        // Loading stops after a refusal too; the phase tells the two apart.
        return processEventsUntil([&] { return !model.isLoading(); }) &&
               model.phase() == "signedIn";
    }
    bool save(MediaServerSourceFormModel& model) {
        // The spy must exist before save() is called, or a signal sent at once would be missed.
        QSignalSpy saved(&model, &MediaServerSourceFormModel::saved);
        model.save();
        // Ends on the signal or when loading stops, so a refused save answers false without using
        // up the whole timeout. A signal sent twice gives size 2 and also counts as a failure.
        return processEventsUntil([&] { return !saved.isEmpty() || !model.isLoading(); }) &&
               saved.size() == 1;
    }

    // The source manager releases logins in the background, even after the form is gone, so the
    // journal is complete once none is running.
    void waitForReleases() {
        if (auto* manager =
                dynamic_cast<CachingSourceManager*>(container.shared(sourceManagerProvider).get())) {
            ASSERT_TRUE(processEventsUntil([&] { return manager->runningReleases() == 0; }));
        }
    }
    std::vector<MediaServerRequest> logouts() { return server->journalOf("/Sessions/Logout"); }
    std::vector<std::string> logoutTokens() {
        // Without this wait a logout still on its way would be missing from the list.
        waitForReleases();
        std::vector<std::string> tokens;
        for (const MediaServerRequest& request : logouts())
            tokens.push_back(request.token);
        return tokens;
    }
    std::vector<SourceRow> rows() { return runTask(db->sourceDao().getAllSources()); }
    std::vector<CredentialSecretRow> secretsOf(const QString& id) {
        return runTask(db->vaultDao().secretsOf(QStringLiteral("source"), {id}));
    }
    // Reads the id out of the header value: DeviceId="abc" gives abc. The Authorization header is
    // preferred and X-Emby-Authorization is used when it is absent.
    static std::string deviceOf(const MediaServerRequest& request) {
        static const QRegularExpression deviceId(QStringLiteral("DeviceId=\"([^\"]*)\""));
        const std::string value = request.hasHeader("Authorization")
                                      ? request.header("Authorization")
                                      : request.header("X-Emby-Authorization");
        const auto match = deviceId.match(QString::fromStdString(value));
        EXPECT_TRUE(match.hasMatch()) << value;
        return match.captured(1).toStdString();
    }
    // The devices of a route's requests, sorted.
    std::vector<std::string> devicesOf(const std::string& route) {
        std::vector<std::string> devices;
        for (const MediaServerRequest& request : server->journalOf(route))
            devices.push_back(deviceOf(request));
        // Requests sent at nearly the same time can arrive in either order; sorting makes two
        // lists comparable, duplicates included.
        std::sort(devices.begin(), devices.end());
        return devices;
    }
    // The tokens the server gave the sign-ins so far, in order (one per user and device, so
    // ask before any is revoked).
    std::vector<std::string> signInTokens() {
        std::vector<std::string> tokens;
        for (const MediaServerRequest& request : server->journalOf("/Users/AuthenticateByName")) {
            const std::string user = request.json->at("Username").get<std::string>();
            // Signing in again with the same user and device gives back the token already issued,
            // which is how a test learns it without asking the form.
            tokens.push_back(server->signIn(user, deviceOf(request)));
        }
        return tokens;
    }

    ProviderContainer container;
    // Built after `container`, into which it puts the database and the keystore, and destroyed
    // before it.
    MediaServerFormRegistry parts{temp, container};
    // Refers to the registry's own pointer, so it has to be declared after `parts`.
    std::shared_ptr<AppDatabase>& db = parts.db;
    std::unique_ptr<FakeMediaServer> server;
    // Declared last and so destroyed first, should a form still exist by then.
    std::unique_ptr<MediaServerSourceFormModel> form;
};

TEST_F(MediaServerFormTest, ASavedSignInIsOneRowWithTheTokenOnlySealed) {
    for (const MediaServerKind kind : {MediaServerKind::Emby, MediaServerKind::Jellyfin}) {
        SCOPED_TRACE(kind == MediaServerKind::Emby ? "emby" : "jellyfin");
        useServer(kind);
        openVault();
        form = makeForm();
        ASSERT_TRUE(connect(*form));
        EXPECT_EQ(form->publicUserNames(), QStringList({"Ana", "Ben"}));
        // Checked before signIn(), which would set the same name itself.
        form->toggleUser(0);
        EXPECT_EQ(form->property("userName").toString(), "Ana");
        ASSERT_TRUE(signIn(*form)) << form->statusMessage().toStdString();
        EXPECT_EQ(form->signedInUser(), "Ana");
        // Read before the save, so that the message is looked for in a router that was there when
        // it was posted.
        AppRouter& router = container.read(routerProvider);
        ASSERT_TRUE(save(*form)) << form->statusMessage().toStdString();
        EXPECT_EQ(router.snackBars().current().text, "Source \"127.0.0.1\" added successfully");
        EXPECT_TRUE(router.snackBars().current().floating);
        // Hidden so that the second pass of the loop sees its own message and not this one.
        router.snackBars().hideCurrent();

        const std::vector<SourceRow> stored = rows();
        ASSERT_EQ(stored.size(), 1u);
        const SourceRow& row = stored[0];
        EXPECT_EQ(row.name, "127.0.0.1");
        const auto config = nlohmann::ordered_json::parse(row.config.toStdString());
        EXPECT_EQ(config.at("serverUrl"), "http://127.0.0.1:" + port().toStdString());
        EXPECT_EQ(config.at("username"), "Ana");
        EXPECT_EQ(config.at("userId"), "user-ana");
        EXPECT_FALSE(config.contains("accessToken"));
        if (kind == MediaServerKind::Jellyfin) {
            EXPECT_EQ(config.at("useApiKeyQueryParam"), true);
        }
        const auto secrets = secretsOf(row.id);
        ASSERT_EQ(secrets.size(), 1u);
        EXPECT_EQ(secrets[0].field, "accessToken");
        // The stored device is the sign-in's; its token appears nowhere in the row.
        const std::vector<std::string> tokens = signInTokens();
        ASSERT_EQ(tokens.size(), 1u);
        // The same user and device give the same token, so equality shows that the row holds the
        // device the sign-in used. Another device would have its own token.
        EXPECT_EQ(server->signIn("Ana", config.at("deviceId").get<std::string>()), tokens[0]);
        EXPECT_TRUE(server->isLive(tokens[0]));
        EXPECT_FALSE(row.config.contains(QString::fromStdString(tokens[0])));

        // Once saved, the login belongs to the source, so destroying the form must not log it out.
        form.reset();
        EXPECT_TRUE(logoutTokens().empty());
        // The fixture serves both kinds. Without this clean-up the second pass would find two rows
        // and the first pass's requests.
        runTask(container.read(sourceManagerProvider).deleteSource(row.id));
        waitForReleases();
        server->clearJournal();
    }
}

TEST_F(MediaServerFormTest, AnUnsavedLoginIsLoggedOutOnceWhenItIsLeftOrReplaced) {
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    // The lambdas reach `form` through the fixture, so they act on the form made in the current
    // pass. The protocol case chooses http although http is already in use: the choice itself ends
    // the login, not a change of value.
    const Case cases[] = {
        {"cancel", [this] { form.reset(); }},
        {"host edit", [this] { form->setHostText("127.0.0.1/x"); }},
        {"protocol", [this] { form->chooseProtocol(false); }},
        {"change user", [this] { form->changeUser(); }},
        {"second sign-in", [this] { ASSERT_TRUE(signIn(*form, "Ben", "")); }},
    };
    useServer(MediaServerKind::Emby);
    openVault();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->clearJournal();
        form = makeForm();
        ASSERT_TRUE(connect(*form));
        ASSERT_TRUE(signIn(*form));
        const std::vector<std::string> tokens = signInTokens();
        c.leave();
        ASSERT_FALSE(tokens.empty());
        // After the second sign-in, Ana's token is the one logged out here; Ben's login still
        // belongs to the form and is released by the reset below.
        EXPECT_EQ(logoutTokens(), std::vector<std::string>{tokens[0]});
        EXPECT_FALSE(server->isLive(tokens[0]));
        // Cancel leaves no form, and the second sign-in leaves one signed in as Ben. The checks
        // inside therefore apply to the host edit, the protocol and the change of user.
        if (form && form->phase() != "signedIn") {
            EXPECT_EQ(form->signedInUser(), "");
            // The texts the user typed stay.
            EXPECT_EQ(form->property("userName").toString(), "Ana");
        }
        // Changing the user goes back one step and keeps the connection. The password is emptied
        // and no chip is chosen, which reads as -1.
        if (std::string(c.name) == "change user") {
            EXPECT_EQ(form->phase(), "connected");
            EXPECT_EQ(form->property("password").toString(), "");
            EXPECT_EQ(form->selectedUser(), -1);
        }
        form.reset();
        // Whatever is left is released now: the second sign-in's login.
        waitForReleases();
    }
    EXPECT_TRUE(rows().empty());
}

TEST_F(MediaServerFormTest, ASignInThatEndsAfterTheAddressChangedIsNeverAdopted) {
    useServer(MediaServerKind::Jellyfin);
    openVault();
    form = makeForm();
    ASSERT_TRUE(connect(*form));
    // Holding the answer leaves room to change the address while the request is in flight.
    server->fault("POST", "/Users/AuthenticateByName", {.hold = true});
    form->setProperty("userName", "Ana");
    form->setProperty("password", "ana-secret");
    form->signIn();
    ASSERT_TRUE(processEventsUntil(
        [&] { return server->journalOf("/Users/AuthenticateByName").size() == 1; }));
    // The server keeps one token per user and device, so this already yields the token that the
    // held answer will bring.
    const std::vector<std::string> tokens = signInTokens();
    form->setHostText("localhost");
    // The edit ends the loading state at once, without waiting for the answer.
    EXPECT_FALSE(form->isLoading());
    server->releaseHeld();
    // The late answer still stands for a live login on the server. The form must not take it over,
    // but the login has to be logged out all the same.
    ASSERT_TRUE(processEventsUntil([&] { return logouts().size() == 1; }));
    EXPECT_EQ(logoutTokens(), tokens);
    EXPECT_EQ(form->phase(), "address");
    EXPECT_EQ(form->signedInUser(), "");
    EXPECT_EQ(form->statusMessage(), "");

    // The same holds for a form closed while its sign-in runs, and for a late connect.
    server->clearJournal();
    server->clearFaults();
    form->setHostText("127.0.0.1");
    ASSERT_TRUE(connect(*form));
    server->fault("*", "/Users/Public", {.hold = true});
    // The added space makes the text differ, but it is ignored when the port is read, so the
    // request still reaches this server. It is the second one for the user list, after the one
    // made by connect().
    form->setPortText(port() + " ");
    form->connectToServer();
    ASSERT_TRUE(processEventsUntil([&] { return server->journalOf("/Users/Public").size() == 2; }));
    form->chooseProtocol(false);
    server->releaseHeld();
    // A dropped answer leaves no mark to wait for, so events run for a while before the form is
    // checked.
    processEventsFor(100ms);
    EXPECT_EQ(form->phase(), "address");
    EXPECT_TRUE(form->publicUserNames().isEmpty());

    server->clearFaults();
    server->clearJournal();
    ASSERT_TRUE(connect(*form));
    server->fault("POST", "/Users/AuthenticateByName", {.hold = true});
    form->setProperty("userName", "Ben");
    form->setProperty("password", "");
    form->signIn();
    ASSERT_TRUE(processEventsUntil(
        [&] { return server->journalOf("/Users/AuthenticateByName").size() == 1; }));
    const std::vector<std::string> late = signInTokens();
    // The form goes away with its sign-in still running; the logout must happen without it.
    form.reset();
    server->releaseHeld();
    ASSERT_TRUE(processEventsUntil([&] { return logouts().size() == 1; }));
    EXPECT_EQ(logoutTokens(), late);

    // A second sign-in made while signed in is outdated by an address change as well.
    server->clearFaults();
    server->clearJournal();
    form = makeForm();
    ASSERT_TRUE(connect(*form));
    ASSERT_TRUE(signIn(*form));
    server->fault("POST", "/Users/AuthenticateByName", {.hold = true});
    // The form still holds the first login while this second sign-in runs. The address change
    // therefore has two logins to end: the one it holds and the one yet to arrive.
    form->signIn();
    ASSERT_TRUE(processEventsUntil(
        [&] { return server->journalOf("/Users/AuthenticateByName").size() == 2; }));
    form->setHostText("localhost");
    EXPECT_EQ(form->phase(), "address");
    server->releaseHeld();
    ASSERT_TRUE(processEventsUntil([&] { return logouts().size() == 2; }));
    waitForReleases();
    // Each login is logged out on its own device.
    EXPECT_EQ(devicesOf("/Sessions/Logout"), devicesOf("/Users/AuthenticateByName"));
    EXPECT_EQ(form->phase(), "address");
    EXPECT_EQ(form->signedInUser(), "");
}

TEST_F(MediaServerFormTest, TheLegacyOptionSendsBothHeadersAlsoOnItsLogout) {
    useServer(MediaServerKind::Jellyfin, {.acceptLegacy = true});
    openVault();
    form = makeForm();
    // The steps of connect() are written out so that the option is on before the first request
    // goes out.
    form->start();
    form->setHostText("127.0.0.1");
    form->setPortText(port());
    form->setLegacyAuthHeader(true);
    form->connectToServer();
    ASSERT_TRUE(processEventsUntil([&] { return form->phase() == "connected"; }));
    ASSERT_TRUE(signIn(*form));
    form.reset();
    ASSERT_TRUE(processEventsUntil([&] { return logouts().size() == 1; }));
    for (const auto& route : {"/System/Info/Public", "/Users/Public", "/Users/AuthenticateByName",
                              "/Sessions/Logout"}) {
        const auto requests = server->journalOf(route);
        // One request per route, each with the same value in both headers. The logout has to
        // follow the option as well, although the form is already gone when it arrives.
        ASSERT_EQ(requests.size(), 1u) << route;
        EXPECT_TRUE(requests[0].hasHeader("Authorization")) << route;
        EXPECT_EQ(requests[0].header("X-Emby-Authorization"), requests[0].header("Authorization"))
            << route;
    }

    // Switching the option releases the login and brings back Connect; the texts stay.
    server->clearJournal();
    form = makeForm();
    ASSERT_TRUE(connect(*form));
    ASSERT_TRUE(signIn(*form));
    form->setLegacyAuthHeader(true);
    EXPECT_EQ(form->phase(), "address");
    EXPECT_EQ(form->property("password").toString(), "ana-secret");
    ASSERT_EQ(logoutTokens().size(), 1u);
    // A logout uses the headers its login was made with, not the option chosen afterwards. This
    // login was made with the option off, so the second header is absent.
    EXPECT_FALSE(server->journalOf("/Sessions/Logout")[0].hasHeader("X-Emby-Authorization"));
}

TEST_F(MediaServerFormTest, AnEditKeepsTheStoredAddressTextAndLogsTheOldTokenOut) {
    useServer(MediaServerKind::Jellyfin);
    openVault();
    // Gives the stored source a live token on the server, so that its logout can be observed
    // later.
    const std::string oldToken = server->signIn("Ana", "device-old");
    JellyfinConfig config;
    // The capitals and the final slash must survive the edit, because the address itself stays the
    // same.
    config.serverUrl = "HTTP://127.0.0.1:" + port() + "/";
    config.accessToken = QString::fromStdString(oldToken);
    config.userId = "user-ana";
    config.username = "Ana";
    config.deviceId = "device-old";
    // This flag and the next are set to the opposite of what the saved row must hold, so the
    // checks below show that both were written anew.
    config.legacyAuthHeader = true;
    config.useApiKeyQueryParam = false;
    const MediaSource stored = MediaSource::jellyfin(config, "Den");
    runTask(container.read(sourceManagerProvider).addSource(stored));

    container.read(routerProvider);
    form = makeForm(stored);
    // False means that the form does not connect by itself: an existing source fills the fields
    // and waits for the user.
    EXPECT_FALSE(form->start());
    EXPECT_EQ(form->hostText(), "127.0.0.1");
    EXPECT_EQ(form->portText(), port());
    EXPECT_FALSE(form->isHttps());
    EXPECT_TRUE(form->legacyAuthHeader());
    EXPECT_EQ(form->property("userName").toString(), "Ana");
    EXPECT_EQ(form->property("displayName").toString(), "Den");
    EXPECT_EQ(form->phase(), "address");
    form->setLegacyAuthHeader(false);
    form->connectToServer();
    ASSERT_TRUE(processEventsUntil([&] { return form->phase() == "connected"; }));
    ASSERT_TRUE(signIn(*form));
    ASSERT_TRUE(save(*form)) << form->statusMessage().toStdString();
    EXPECT_EQ(container.read(routerProvider).snackBars().current().text,
              "Source updated successfully");

    // The new login replaces the old one, so the old token is logged out and the new one is not.
    ASSERT_EQ(logoutTokens(), std::vector<std::string>{oldToken});
    const std::vector<SourceRow> saved = rows();
    ASSERT_EQ(saved.size(), 1u);
    // The same id and a single row show that the source was updated in place and not added again.
    EXPECT_EQ(saved[0].id, stored.id);
    EXPECT_EQ(saved[0].name, "Den");
    const auto json = nlohmann::ordered_json::parse(saved[0].config.toStdString());
    EXPECT_EQ(json.at("serverUrl"), config.serverUrl.toStdString());
    EXPECT_EQ(json.at("legacyAuthHeader"), false);
    EXPECT_EQ(json.at("useApiKeyQueryParam"), true);
    // The new sign-in used a device id of its own instead of the stored one.
    EXPECT_NE(json.at("deviceId"), "device-old");
    const auto source =
        runTask(container.read(sourceRepositoryProvider).get(stored.id)).value();
    // The repository returns the config with its token filled in, and it must be the token from
    // the new sign-in, not the one logged out above.
    EXPECT_EQ(source.configByKind<JellyfinConfig>().accessToken,
              QString::fromStdString(signInTokens().at(0)));
}

TEST_F(MediaServerFormTest, AVaultThatCannotKeepTheTokenShowsItsTextAndKeepsTheLogin) {
    useServer(MediaServerKind::Emby);
    // The keystore's folder cannot be made: a regular file stands where its parent would be.
    ASSERT_TRUE(QFile(xdg.dataHome()).exists() || QDir().mkpath(xdg.dataHome()));
    // With a regular file at this path, a folder below it cannot be created, so the keystore has
    // nowhere to put its key files.
    QFile blocker(xdg.appDataDir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    openVault();
    form = makeForm();
    ASSERT_TRUE(connect(*form));
    ASSERT_TRUE(signIn(*form));
    // The save() helper is not used: failure is expected here, and the wait has a longer limit of
    // its own.
    QSignalSpy saved(form.get(), &MediaServerSourceFormModel::saved);
    form->save();
    ASSERT_TRUE(processEventsUntil([&] { return !form->isLoading(); }, 20s));
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(form->statusMessage().startsWith("Couldn't save the password securely:"))
        << form->statusMessage().toStdString();
    EXPECT_FALSE(form->statusIsSuccess());
    // A failed save leaves the login with the form: no row is written, no logout is sent and the
    // token stays live, so Save can be tried again.
    EXPECT_EQ(form->phase(), "signedIn");
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(logoutTokens().empty());
    EXPECT_TRUE(server->isLive(signInTokens().at(0)));
}

TEST_F(MediaServerFormTest, FieldsStepsAndMessages) {
    useServer(MediaServerKind::Emby);
    form = makeForm();
    form->start();
    EXPECT_EQ(form->portText(), "8096");
    EXPECT_EQ(form->portHelper(), "Default: 8096");

    // Validators run at Connect only, and stop it.
    form->setPortText("");
    form->connectToServer();
    EXPECT_FALSE(form->isConnecting());
    // Both fields are wrong, the host never set and the port emptied, and each reports its own
    // error in the same pass.
    EXPECT_EQ(form->hostError(), "Enter the server address");
    EXPECT_EQ(form->portError(), "The port must be a number from 1 to 65535");
    form->setHostText("127.0.0.1:" + port());
    EXPECT_EQ(form->portHelper(), "Set by the address above");
    // The port field is still empty, yet the form is valid, because the host text brings the port.
    EXPECT_TRUE(form->validate());

    // The port follows the protocol only from one default to the other.
    form->setHostText("127.0.0.1");
    form->setPortText("8096");
    form->chooseProtocol(true);
    EXPECT_EQ(form->portText(), "8920");
    form->chooseProtocol(false);
    EXPECT_EQ(form->portText(), "8096");
    // 9000 is the default of neither protocol, so it counts as the user's own choice and stays
    // through both switches.
    form->setPortText("9000");
    form->chooseProtocol(true);
    EXPECT_EQ(form->portText(), "9000");
    form->chooseProtocol(false);

    form->setPortText(port());
    form->connectToServer();
    ASSERT_TRUE(processEventsUntil([&] { return form->phase() == "connected"; }));
    EXPECT_TRUE(form->statusIsSuccess());
    EXPECT_EQ(form->statusMessage(), "");

    // A chip chosen again unselects itself and keeps the name.
    form->toggleUser(1);
    // The first call chooses Ben and copies his name; the second clears the choice.
    form->toggleUser(1);
    EXPECT_EQ(form->selectedUser(), -1);
    EXPECT_EQ(form->property("userName").toString(), "Ben");

    form->setProperty("userName", "   ");
    // Blanks count as no name, and the message comes without a request being sent.
    form->signIn();
    EXPECT_EQ(form->statusMessage(), "Please enter username");
    EXPECT_FALSE(form->statusIsSuccess());
    EXPECT_TRUE(server->journalOf("/Users/AuthenticateByName").empty());

    // Sent trimmed; the password exactly as typed.
    form->setProperty("userName", " Ana ");
    // The extra space makes the password wrong. If it were trimmed, the sign-in would succeed and
    // the checks below would fail.
    form->setProperty("password", " ana-secret");
    form->signIn();
    ASSERT_TRUE(processEventsUntil([&] { return !form->isLoading(); }));
    EXPECT_TRUE(form->statusMessage().startsWith("Authentication failed: "))
        << form->statusMessage().toStdString();
    const auto sent = server->journalOf("/Users/AuthenticateByName").at(0).json.value();
    EXPECT_EQ(sent.at("Username"), "Ana");
    EXPECT_EQ(sent.at("Pw"), " ana-secret");
    EXPECT_EQ(form->phase(), "connected");

    // A server that is gone.
    server.reset();
    // Choosing the protocol again goes back to the address phase, so that Connect runs anew, this
    // time with no server listening.
    form->chooseProtocol(false);
    form->connectToServer();
    ASSERT_TRUE(processEventsUntil([&] { return !form->isConnecting(); }));
    EXPECT_TRUE(form->statusMessage().startsWith("Connection failed: "))
        << form->statusMessage().toStdString();
    EXPECT_FALSE(form->statusIsSuccess());
    EXPECT_EQ(form->phase(), "address");
    // `server` has been null since the reset, and helpers such as port() and logouts() dereference
    // it.
    useServer(MediaServerKind::Emby);
}

// A sign-in the server sends on to another origin fails there unsent, and the form says why.
TEST_F(MediaServerFormTest, ASignInRedirectedElsewhereShowsWhyAndSendsNothingThere) {
    // Created outside the loop, so its request count at the end covers both kinds of server.
    LoopbackHttpServer elsewhere;
    for (const MediaServerKind kind : {MediaServerKind::Emby, MediaServerKind::Jellyfin}) {
        SCOPED_TRACE(kind == MediaServerKind::Emby ? "Emby" : "Jellyfin");
        useServer(kind);
        form = makeForm();
        ASSERT_TRUE(connect(*form));
        // A 307 asks the client to repeat the POST with its body at the new address, which here
        // would carry the password to another origin.
        server->fault("POST", "/Users/AuthenticateByName",
                      {.status = 307, .redirectTo = elsewhere.baseUrl().toStdString()});
        EXPECT_FALSE(signIn(*form));
        EXPECT_EQ(form->statusMessage(),
                  "Authentication failed: The server redirected the sign-in to another address.");
        EXPECT_FALSE(form->statusIsSuccess());
        // The refused redirect costs the sign-in but not the connection, so the user can try again
        // from the same step.
        EXPECT_EQ(form->phase(), "connected");
    }
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

// An address the form's parser would pass but no request could reach stops at Connect with
// the address error: nothing is sent, nothing saved.
TEST_F(MediaServerFormTest, AnUnreachableHostIsRefusedAtConnect) {
    useServer(MediaServerKind::Jellyfin);
    form = makeForm();
    form->start();
    // The first host has an empty label between its dots. The second contains the byte ff, which
    // is not valid UTF-8 and which fromUtf8 replaces with U+FFFD.
    for (const QString& host :
         {QStringLiteral("http://a..b"), QString::fromUtf8("127.0.0.\xff:") + port()}) {
        SCOPED_TRACE(host.toStdString());
        form->setHostText(host);
        form->connectToServer();
        // Checked without running events: the refusal happens inside the call, before a request is
        // started.
        EXPECT_FALSE(form->isConnecting());
        EXPECT_EQ(form->hostError(), "This isn't a valid server address");
        EXPECT_EQ(form->phase(), "address");
        // Saving without a login must not write a row either.
        form->save();
    }
    // Gives a request that was started by mistake time to reach the journal before it is checked.
    processEventsFor(50ms);
    EXPECT_TRUE(server->journal().empty());
    EXPECT_TRUE(rows().empty());
}

// A prefilled port wins over the default, as 8097 does with https. Without one the protocol
// decides: 8920 for https, 8096 for http.
TEST_F(MediaServerFormTest, APrefilledServerConnectsByItselfOnItsProtocolsPort) {
    useServer(MediaServerKind::Jellyfin);
    struct Case {
        // An invalid QVariant stands for a value that was not given. A missing protocol counts as
        // http, which matches toBool() answering false for it below.
        QVariant port;
        QVariant https;
        const char* expected;
    };
    const Case cases[] = {
        {QVariant(), true, "8920"},
        {QVariant(), false, "8096"},
        {QVariant(), QVariant(), "8096"},
        {8097, true, "8097"},
    };
    for (const Case& c : cases) {
        form = makeForm();
        form->setProperty("prefilledHost", "media.lan");
        form->setProperty("prefilledPort", c.port);
        form->setProperty("prefilledIsHttps", c.https);
        form->setProperty("prefilledName", "Living room");
        // True means that the form is to connect by itself. No connect is made here, so media.lan
        // does not have to exist.
        EXPECT_TRUE(form->start());
        EXPECT_EQ(form->portText(), c.expected);
        EXPECT_EQ(form->hostText(), "media.lan");
        EXPECT_EQ(form->isHttps(), c.https.toBool());
        EXPECT_EQ(form->property("displayName").toString(), "Living room");
    }
    // With neither a prefilled host nor an existing source there is nothing to connect to, and
    // start() answers false.
    form = makeForm();
    EXPECT_FALSE(form->start());
}

} // namespace
} // namespace kestro::test

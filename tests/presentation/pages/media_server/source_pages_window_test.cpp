/*
 * Drives the add-source and edit-source pages in a real window and reads back the texts, routes
 * and snack bars they produce. A test pushes a route, waits on a condition while events run, then
 * sends a key or invokes a button's signal and waits for the next state. The first fixture scripts
 * the network hosts and the stored sources, so forms, playlists and errors can be checked without
 * a server. The second puts the real repository and vault behind the edit page and holds the key
 * reads, so a test decides when the vault opens. Both register their providers in the constructor,
 * before a page can ask for them.
 */
#include <QQuickItem>
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "core/localization/locale_settings.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "data/models/webdav_config.h"
#include "domain/playlist/playlist_manager.h"
#include "domain/playlist/playlist_providers.h"
#include "domain/security/vault/vault_fixture.h"
#include "domain/sources/discovery/fake_discovery_parts.h"
#include "domain/sources/discovery/network_discovery_notifier.h"
#include "domain/sources/registry/source_registry.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "domain/sources/source_repository.h"
#include "presentation/pages/source_setup/form_window_keys.h"
#include "presentation/pages/source_setup/source_page_models.h"
#include "presentation/widgets/credentials/credential_texts.h"
#include "router/app_router.h"
#include "support/app_view_fixture.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"
#include "support/unscripted_sources.h"

namespace kestro::test {
namespace {

using namespace Qt::StringLiterals;

// Answers the sources it holds; none for every other id.
class HoldingSourceManager : public UnscriptedSourceManager {
public:
    // Tests fill this map directly. It is searched on each call, so an entry added after the
    // manager was registered is found.
    std::map<QString, MediaSource> sources;
    // The id is taken by value, so the coroutine owns its copy. An unknown id gives nullopt, which
    // the edit page turns into its error view.
    QCoro::Task<std::optional<MediaSource>> getSettledSource(QString id) override {
        const auto found = sources.find(id);
        if (found == sources.end())
            co_return std::nullopt;
        co_return found->second;
    }
};

// The add-source and edit-source pages on their routes, over a scan of scripted hosts (no
// packet leaves), a real library file for playlists and a manager that holds its sources.
class SourcePagesWindowTest : public ::testing::Test {
protected:
    SourcePagesWindowTest() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        SourceRegistry::instance().bootstrap();
        // The scan runs over the scripted parts only.
        env.unset("KESTRO_LAN_DISCOVERY");
        // The scripted hosts in the tests share this interface's 192.168.9 prefix.
        fakes.interfaces = {{u"eth0"_s, {u"192.168.9.2"_s}}};
        // The service is built before any host is scripted. Tests add hosts through fakes.prober
        // afterwards, and must do so before the scan starts.
        app.container().provide(networkDiscoveryProvider,
                                std::make_shared<NetworkDiscoveryNotifier>(
                                    std::make_shared<NetworkDiscoveryService>(fakes.parts())));
        app.container().provide(sourceManagerProvider, std::shared_ptr<SourceManager>(manager));
        app.container().provide(databaseProvider, db);
    }

    void key(QEvent::Type type, Qt::Key key) { keys.send(type, key); }
    void select() { keys.select(); }
    void back() { keys.back(); }
    // Waits until the item is visible. When the wait runs out, the item may have been found but
    // still be hidden, hence the second check. To check that something is hidden, use
    // findVisualItem directly, or the test sits through the whole wait.
    QQuickItem* shown(const QString& name) {
        QQuickItem* found = nullptr;
        processEventsUntil([&] {
            found = findVisualItem(app.window().contentItem(), name);
            return found && found->isVisible();
        });
        return found && found->isVisible() ? found : nullptr;
    }
    // The marker tells an item that is not shown from one whose text is empty.
    QString textOf(const QString& name) {
        QQuickItem* item = shown(name);
        return item ? item->property("text").toString() : u"<hidden>"_s;
    }
    QString snackText() { return app.router().snackBars().current().text; }
    // Empty when there is no current route, so a check that a page was left also holds when
    // nothing is open.
    QString currentRoute() {
        return app.router().currentRoute() ? app.router().currentRoute()->name() : QString();
    }

    EnvGuard env;
    TempDir temp;
    CountingParts fakes;
    std::shared_ptr<HoldingSourceManager> manager = std::make_shared<HoldingSourceManager>();
    // Opened inside temp, so temp has to be declared first; it is then also removed after the
    // database member is gone.
    std::shared_ptr<AppDatabase> db =
        AppDatabase::openFile(temp.filePath(u"kestro.db"_s));
    AppViewFixture app;
    FormWindowKeys keys{app.window()};
};

TEST_F(SourcePagesWindowTest, TheGridLeavesWebDavOutAndTheScanGivesWayToItsServers) {
    fakes.prober->hosts["192.168.9.7"] = ScriptedHost{.openPorts = {445}, .reverseName = u"media-box"_s};
    // Set before the page opens, because the page starts its scan by itself. The held host keeps
    // that scan unfinished until release().
    fakes.prober->heldHost = u"192.168.9.7"_s;
    app.router().push(u"/add-source"_s);
    ASSERT_NE(shown(u"typeGrid"_s), nullptr);

    QStringList order;
    // The grid has other children besides cards, so they are picked by prefix. "typeCard_" is nine
    // characters, which leaves "emby" of "typeCard_emby".
    for (QQuickItem* card : shown(u"typeGrid"_s)->childItems()) {
        if (card->objectName().startsWith(u"typeCard_"_s))
            order << card->objectName().mid(9);
    }
    // Comparing the whole list checks the order and also that no WebDAV card is present.
    EXPECT_EQ(order, (QStringList{u"emby"_s, u"jellyfin"_s, u"smb"_s, u"m3u8"_s, u"local"_s,
                                  u"playlist"_s}));
    EXPECT_TRUE(processEventsUntil([&] { return app.focused() == "typeCard_emby"; }))
        << app.focused();
    EXPECT_EQ(textOf(u"addSourceTitle"_s), u"Add Source"_s);

    // The held host keeps the scan running: its chip and the spinner show, the card too.
    ASSERT_TRUE(processEventsUntil([&] { return textOf(u"scanProgressText"_s).startsWith(u"Scanning "_s); }));
    EXPECT_TRUE(textOf(u"scanProgressText"_s).endsWith(u'%'));
    EXPECT_NE(shown(u"scanSpinner"_s), nullptr);
    EXPECT_NE(shown(u"scanningCard"_s), nullptr);
    // Comes after the progress checks, since the spinner and the scanning card go once the scan
    // can finish.
    fakes.prober->release();

    QQuickItem* card = shown(u"serverCard0"_s);
    ASSERT_NE(card, nullptr);
    // The found server's card has been waited for, so the scanning card is looked up without a
    // wait.
    EXPECT_FALSE(findVisualItem(app.window().contentItem(), u"scanningCard"_s)->isVisible());
    ASSERT_NE(shown(u"rescanButton"_s), nullptr);
    EXPECT_FALSE(findVisualItem(app.window().contentItem(), u"scanSpinner"_s)->isVisible());

    // The card opens its form on the key-down, prefilled; back steps to the grid, then closes.
    card->forceActiveFocus();
    key(QEvent::KeyPress, Qt::Key_Return);
    // Looked for between press and release, so only the key-down can have opened the form. The
    // release then arrives while the form is open, and the title read after it shows that it
    // stayed.
    QQuickItem* host = shown(u"hostField"_s);
    ASSERT_NE(host, nullptr);
    key(QEvent::KeyRelease, Qt::Key_Return);
    EXPECT_EQ(host->property("text").toString(), u"192.168.9.7"_s);
    EXPECT_EQ(textOf(u"addSourceTitle"_s), u"Configure media-box"_s);
    back();
    ASSERT_NE(shown(u"typeGrid"_s), nullptr);
    EXPECT_EQ(currentRoute(), u"add-source"_s);
    // The first back only swaps the form for the grid. The route is unchanged and the scan's
    // result is kept.
    EXPECT_NE(shown(u"serverCard0"_s), nullptr) << "the list stays";
    back();
    EXPECT_TRUE(processEventsUntil([&] { return currentRoute() != u"add-source"_s; }));
}

TEST_F(SourcePagesWindowTest, ATypeCardOpensItsFormWhoseCancelReturnsToTheGrid) {
    app.router().push(u"/add-source"_s);
    // Waits for the page's own first focus. If it landed later, it could take the focus back from
    // the card chosen here.
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "typeCard_emby"; }));
    QQuickItem* smb = shown(u"typeCard_smb"_s);
    ASSERT_NE(smb, nullptr);
    smb->forceActiveFocus();
    select();
    ASSERT_NE(shown(u"smbFormCard"_s), nullptr);
    EXPECT_EQ(textOf(u"addSourceTitle"_s), u"Configure SMB"_s);
    // The active item may be an inner part of the field, so the search climbs the parents until it
    // meets the named one, or ends at null.
    QQuickItem* focused = app.window().activeFocusItem();
    while (focused && focused->objectName() != u"hostField"_s)
        focused = focused->parentItem();
    EXPECT_NE(focused, nullptr) << app.focused();
    // Escape inside the form is the page's back, never a close.
    back();
    ASSERT_NE(shown(u"typeGrid"_s), nullptr);
    EXPECT_EQ(currentRoute(), u"add-source"_s);

    shown(u"typeCard_local"_s)->forceActiveFocus();
    select();
    ASSERT_NE(shown(u"localFormCard"_s), nullptr);
    EXPECT_EQ(textOf(u"addSourceTitle"_s), u"Configure Local Directory"_s);
    // The other way out of a form: the Cancel button, where the SMB form above was left by back.
    shown(u"actionRowCancel"_s)->forceActiveFocus();
    select();
    ASSERT_NE(shown(u"typeGrid"_s), nullptr);
    EXPECT_EQ(currentRoute(), u"add-source"_s);
}

TEST_F(SourcePagesWindowTest, APlaylistNameIsTrimmedABlankOneRefusedAndAFailureShownInRed) {
    app.router().push(u"/add-source"_s);
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "typeCard_emby"; }));
    shown(u"typeCard_playlist"_s)->forceActiveFocus();
    select();
    QQuickItem* field = shown(u"playlistNameField"_s);
    ASSERT_NE(field, nullptr);

    field->setProperty("text", u"   "_s);
    // Invokes the button's signal directly, so neither focus nor key timing plays a part in this
    // test.
    QMetaObject::invokeMethod(shown(u"createPlaylistCreate"_s), "pressed");
    // The condition is never true, so this simply runs events for 100 ms. A dialog that wrongly
    // closed would have time to do so before the check.
    processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_NE(shown(u"createPlaylistCard"_s), nullptr) << "a blank name keeps the dialog open";

    // A name the store refuses closes the dialog and says why in red; the page stays.
    field->setProperty("text", QString(101, u'x'));
    QMetaObject::invokeMethod(shown(u"createPlaylistCreate"_s), "pressed");
    ASSERT_TRUE(processEventsUntil([&] { return snackText().startsWith(u"Error: "_s); }))
        << snackText().toStdString();
    EXPECT_EQ(app.router().snackBars().current().tone, SnackBarTone::error);
    EXPECT_EQ(currentRoute(), u"add-source"_s);
    // Clears the error, so the text read after the next attempt is the new message and not this
    // one.
    app.router().snackBars().hideCurrent();
    shown(u"typeCard_playlist"_s)->forceActiveFocus();
    select();
    // The dialog was closed by the failure and opened again, so the field has to be looked up
    // afresh.
    field = shown(u"playlistNameField"_s);
    ASSERT_NE(field, nullptr);

    field->setProperty("text", u"  Road trip  "_s);
    QMetaObject::invokeMethod(shown(u"createPlaylistCreate"_s), "pressed");
    // Success leaves the page, where the refused name stayed on it. The message and the stored
    // name both lack the outer spaces.
    ASSERT_TRUE(processEventsUntil([&] { return currentRoute() != u"add-source"_s; }));
    EXPECT_EQ(snackText(), u"Playlist \"Road trip\" created"_s);
    QStringList names;
    for (const PlaylistModel& playlist : app.container().read(playlistManagerProvider).state().playlists)
        names << playlist.name;
    EXPECT_TRUE(names.contains(u"Road trip"_s)) << names.join(u", "_s).toStdString();
}

TEST_F(SourcePagesWindowTest, AServerFormIsTheKindsFormPrefilledOverHttp) {
    // The model is used without its page. It needs the container before start(), as the scan comes
    // from a provider there.
    AddSourcePageModel model;
    model.setContainer(&app.container());
    // Emby and Jellyfin share 8096 as their default port, so an open port alone does not tell
    // which form to use. The ServerName in the answer returns as the form's title and prefilled
    // name.
    fakes.prober->hosts["192.168.9.5"] = ScriptedHost{
        .openPorts = {8096},
        .http = HttpProbeAnswer{200, R"({"ServerName":"Den","ProductName":"Jellyfin Server"})"}};
    model.start();
    // Waits for the end of the scan as well as for a server, so that row 0 no longer changes.
    ASSERT_TRUE(processEventsUntil([&] { return !model.servers().isEmpty() && !model.isScanning(); }));
    const QVariantMap form = model.serverForm(0);
    EXPECT_EQ(form.value(u"url"_s).toUrl().fileName(), u"JellyfinSourceForm.qml"_s);
    EXPECT_EQ(form.value(u"title"_s).toString(), u"Configure Den"_s);
    const QVariantMap properties = form.value(u"properties"_s).toMap();
    EXPECT_EQ(properties.value(u"prefilledHost"_s).toString(), u"192.168.9.5"_s);
    EXPECT_EQ(properties.value(u"prefilledPort"_s).toInt(), 8096);
    EXPECT_EQ(properties.value(u"prefilledIsHttps"_s).toBool(), false);
    EXPECT_EQ(properties.value(u"prefilledName"_s).toString(), u"Den"_s);

    const QVariantMap grid = model.gridLayout(500, 800);
    // Two columns at a width of 500 and four at 1000: in both cases 250 for each column, spacing
    // included.
    EXPECT_EQ(grid.value(u"columns"_s).toInt(), 2);
    EXPECT_EQ(model.gridLayout(1000, 800).value(u"columns"_s).toInt(), 4);
    EXPECT_DOUBLE_EQ(model.gridLayout(1280, 800).value(u"ratio"_s).toDouble(), 1.1);
}

TEST_F(SourcePagesWindowTest, TheEditPageShowsTheKindsFormOrTheErrorOfAnUnknownId) {
    app.router().push(u"/edit-source/nobody"_s);
    // The manager holds nothing yet, so the id finds no source and the page shows its error.
    EXPECT_EQ(textOf(u"editSourceErrorText"_s), u"Something went wrong"_s);
    EXPECT_EQ(textOf(u"editSourceTitle"_s), u"Edit Source"_s);
    shown(u"editSourceGoBack"_s)->forceActiveFocus();
    select();
    ASSERT_TRUE(processEventsUntil([&] { return currentRoute() != u"edit-source"_s; }));

    WebdavConfig config;
    config.serverUrl = u"http://127.0.0.1:9/"_s;
    MediaSource source = MediaSource::webdav(config, u"Home"_s);
    // This status is what brings up the banner checked below. It is set before emplace, because
    // the map stores a copy.
    source.credentialStatus = CredentialStatus::needsReentry;
    manager->sources.emplace(source.id, source);
    app.router().push(u"/edit-source/"_s + source.id);
    ASSERT_NE(shown(u"webDavFormCard"_s), nullptr);
    EXPECT_EQ(textOf(u"editSourceTitle"_s), u"Configure Home"_s);
    EXPECT_EQ(textOf(u"serverUrlField"_s), u"http://127.0.0.1:9/"_s);
    EXPECT_NE(shown(u"editSourceBanner"_s), nullptr);
    shown(u"actionRowCancel"_s)->forceActiveFocus();
    select();
    EXPECT_TRUE(processEventsUntil([&] { return currentRoute() != u"edit-source"_s; }));
}

// A key store whose reads wait until the test lets them through.
class HeldKeyStore : public ScriptedKeyStore {
public:
    // Starts off, so that the fixture can seal a password first, and is switched on afterwards.
    bool held = false;
    // Raised before the wait, so a test can tell that a read has reached the gate.
    int heldReads = 0;
    // Opens the gate for good: held stays true, but later reads find the gate completed. The
    // fixture's destructor calls this again after a test that already did, so completing twice has
    // to be harmless.
    void letThrough() { gate_.complete(); }

    QCoro::Task<KeyReadResult> read(QString kid) override {
        if (held) {
            ++heldReads;
            const SharedFuture<void> open = gate_.future();
            co_await open;
        }
        // The base read is called only after the gate, because a QCoro task starts running as soon
        // as it is called.
        QCoro::Task<KeyReadResult> reading = ScriptedKeyStore::read(kid);
        KeyReadResult result = co_await std::move(reading);
        co_return result;
    }

private:
    SharedFuture<void>::Promise gate_;
};

// The edit page over the real manager, repository and vault, with a WebDAV source whose
// password was sealed while the vault was open; the page's vault then starts closed and its
// key reads are held. The repository's wait for the vault runs on scripted timers.
class EditPageVaultTest : public ::testing::Test {
protected:
    EditPageVaultTest() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        SourceRegistry::instance().bootstrap();
        WebdavConfig config;
        config.serverUrl = u"http://127.0.0.1:9/"_s;
        config.username = u"ann"_s;
        config.password = u"s3cret"_s;
        source = MediaSource::webdav(config, u"Attic"_s);
        {
            // A separate vault over the same table and key store. It leaves behind the key and the
            // sealed password, while the fixture's own vault stays unopened.
            CredentialVault sealing(db->vaultDao(), store, vaultTimers.starter());
            // The vault has to be open before the insert, or the password could not be sealed.
            runTask(sealing.open().wait());
            SqliteSourceRepository writer(*db, &sealing);
            runTask(writer.insert(source, 0));
            sealing.dispose();
        }
        // Only now, after the sealing. Held any earlier, the open above would wait at a gate that
        // nobody opens.
        store->held = true;
        app.container().provide(sourceManagerProvider, std::shared_ptr<SourceManager>(manager));
        app.container().provide(databaseProvider, db);
    }
    ~EditPageVaultTest() override {
        // The gate is opened and events run while the members still exist, so that a read left
        // waiting by a test can finish. Only then is the vault disposed, ahead of the members' own
        // destruction.
        store->letThrough();
        store->release();
        processEventsFor(std::chrono::milliseconds(20));
        vault.dispose();
    }

    // Looks once without waiting and may return null, so tests wait for a state before they use
    // the result.
    QQuickItem* find(const QString& name) {
        return findVisualItem(app.window().contentItem(), name);
    }
    bool showsForm() {
        QQuickItem* form = find(u"webDavFormCard"_s);
        return form && form->isVisible();
    }
    QQuickItem* banner() {
        QQuickItem* item = find(u"editSourceBanner"_s);
        return item && item->isVisible() ? item : nullptr;
    }

    ScriptedClock clock;
    // Times the repository's wait for the vault. The vault has its own set, and the tests advance
    // only this one.
    ScriptedTimers timers{clock};
    ScriptedTimers vaultTimers{clock};
    TempDir temp;
    std::shared_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath(u"kestro.db"_s));
    std::shared_ptr<HeldKeyStore> store = std::make_shared<HeldKeyStore>();
    CredentialVault vault{db->vaultDao(), store, vaultTimers.starter()};
    // Keeps the real timeout but takes scripted timers, so five seconds pass by calling advance().
    // The vault must be declared before this and the manager after it, as each is built on the one
    // before.
    SqliteSourceRepository repository{
        *db, &vault,
        SqliteSourceRepository::Options{SqliteSourceRepository::kSettleTimeout, timers.starter()}};
    std::shared_ptr<CachingSourceManager> manager =
        std::make_shared<CachingSourceManager>(*db, repository);
    MediaSource source;
    AppViewFixture app;
};

TEST_F(EditPageVaultTest, TheSourceShowsOnceTheVaultOpens) {
    app.router().push(u"/edit-source/"_s + source.id);
    // Without this wait the loading view could be showing merely because nothing had started yet.
    ASSERT_TRUE(processEventsUntil([&] { return store->heldReads > 0; }));
    // Gives the page time to show the form too early, if it were going to.
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(find(u"editSourceLoading"_s)->isVisible());
    EXPECT_FALSE(showsForm());

    store->letThrough();
    ASSERT_TRUE(processEventsUntil([&] { return showsForm(); }));
    // No banner: the password could be read. The scripted time never moved, so the form did not
    // come from the timeout.
    EXPECT_EQ(banner(), nullptr);
    EXPECT_EQ(find(u"editSourceTitle"_s)->property("text").toString(), u"Configure Attic"_s);
    EXPECT_FALSE(find(u"editSourceLoading"_s)->isVisible());
}

TEST_F(EditPageVaultTest, AVaultStillOpeningAfterFiveSecondsShowsTheSourceUnavailable) {
    app.router().push(u"/edit-source/"_s + source.id);
    ASSERT_TRUE(processEventsUntil([&] { return store->heldReads > 0; }));
    // With the key read already held, time moves to 4.9 seconds, just short of the limit. The
    // events run next would let an early timeout reach the page.
    timers.advance(std::chrono::milliseconds(4900));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(showsForm()) << "still waiting";

    timers.advance(std::chrono::milliseconds(100));
    // 4900 + 100 ms reaches the five seconds. The gate is still closed, so the form appears
    // without the password, and the banner says so.
    ASSERT_TRUE(processEventsUntil([&] { return showsForm(); }));
    ASSERT_NE(banner(), nullptr);
    // The expected text is looked up by its translation id, so rewording the hint does not break
    // the test.
    EXPECT_EQ(banner()->property("text").toString(),
              qtTrId("credentials.form.passwordUnavailableHint"));
}

} // namespace
} // namespace kestro::test

/*
 * Drives the folder browser in the app's root view: a test opens a folder through the router,
 * waits until its page model has settled, acts by key, mouse or model call, and then compares
 * routes, play queue, snack bar texts, files and drawn items. The base fixture joins a database
 * file, the router and scripted time in one provider container, and the tests fill in sources and
 * adapters by id before they open a folder. Listings, copies and dialogs finish on the event loop,
 * so tests wait with processEventsUntil or runTask. Adapters that hold copies or reads back let a
 * test look at work in mid-flight.
 */
#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "data/database/app_database.h"
#include "data/database/daos/history_dao.h"
#include "data/database/database_providers.h"
#include "data/models/local_config.h"
#include "data/models/smb_config.h"
#include "data/models/webdav_config.h"
#include "domain/capabilities/byte_readable.h"
#include "domain/player/player_providers.h"
#include "domain/playlist/playlist_manager.h"
#include "domain/playlist/playlist_providers.h"
#include "domain/sources/local/local_adapter.h"
#include "domain/sources/smb/smb_adapter.h"
#include "domain/sources/source_providers.h"
#include "domain/sources/webdav/webdav_adapter.h"
#include "domain/thumbnail/background_thumbnail_service.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "domain/player/player_notifier.h"
#include "data/database/daos/media_ref_dao.h"
#include "presentation/providers/library_providers.h"
#include "support/clip_maker.h"
#include "player/velune.h"
#include "presentation/pages/browser/browser_page_model.h"
#include "presentation/pages/browser/directory_picker_model.h"
#include "presentation/pages/viewer/viewer_args.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/browser_providers.h"
#include "presentation/providers/file_operation_providers.h"
#include "presentation/providers/library/library_fakes.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "presentation/widgets/source_image/source_image_view.h"
#include "router/app_router.h"
#include "router/route_pages.h"
#include "router/snack_bar_queue.h"
#include "support/app_view_fixture.h"
#include "support/encoded_image.h"
#include "support/file_operation_test_adapter.h"
#include "support/qml_warnings.h"
#include "support/qstring_printing.h"
#include "support/raw_loopback_listeners.h"
#include "support/rclone_webdav.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/unowned.h"
#include "support/unscripted_sources.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// Sources by id beside their adapters.
class BrowserSourceManager : public AdapterMapSourceManager {
public:
    // The fixture's add functions enter each source here and its adapter in the base class's map
    // under the same id; the two entries belong together.
    QHash<QString, MediaSource> sources;

    QCoro::Task<std::optional<MediaSource>> getSettledSource(QString id) override {
        std::optional<MediaSource> found;
        // The check comes first because operator[] on a QHash inserts a default entry for an
        // unknown id. An unknown id answers with an empty optional.
        if (sources.contains(id))
            found = sources[id];
        co_return found;
    }
    // Records the source without entering it in the lookup map, so a test can count and read what
    // was added while the sources it can open stay as they were.
    QCoro::Task<> addSource(MediaSource source) override {
        added.push_back(source);
        co_return;
    }
    std::vector<MediaSource> added;
};

// The test source whose copies wait while it is held, so that a test can look at a batch
// that runs, and which counts the listings of each folder.
class HeldCopyAdapter : public FileOperationTestAdapter {
public:
    using FileOperationTestAdapter::FileOperationTestAdapter;
    // Read again every 5 ms by a waiting copy, so clearing it lets the copy go on within a tick.
    bool held = false;
    // When set, only the copy of this path waits while held.
    QString heldPath;
    // Keyed by the exact path string asked for. A test takes a copy of the counts before a step
    // and compares the difference, since opening the screens has already listed their folders.
    QHash<QString, int> listings;

    QCoro::Task<FolderPage> browseFolder(QString path, SortOrder sortOrder,
                                         bool showHidden) override {
        // Counts before the path is moved away on the next line. This function is no coroutine
        // itself, so the count rises at the call and not when the returned task is awaited.
        ++listings[path];
        return FileOperationTestAdapter::browseFolder(std::move(path), sortOrder, showHidden);
    }
    QCoro::Task<FileOperationResult> copyItem(QString sourcePath, QString targetPath) override {
        // With an empty heldPath every copy waits; with "/b.mkv" the copy of "/a.mkv" passes
        // straight through and the next one stops here. Both fields are checked again after each
        // tick.
        while (held && (heldPath.isEmpty() || heldPath == sourcePath)) {
            // The sleep hands control back to the event loop, so the window goes on drawing and
            // the test can look at it while the copy waits.
            QCoro::Task<> tick = QCoro::sleepFor(std::chrono::milliseconds(5));
            co_await std::move(tick);
        }
        QCoro::Task<FileOperationResult> copying =
            FileOperationTestAdapter::copyItem(std::move(sourcePath), std::move(targetPath));
        FileOperationResult result = co_await std::move(copying);
        co_return result;
    }
};

// The test source whose file reads wait while held, as those of a slow disk do; like a local
// read, a cancelled one still runs to its end.
class HeldReadAdapter : public HeldCopyAdapter, public ByteReadable {
public:
    using HeldCopyAdapter::HeldCopyAdapter;
    // Set this before the page opens if its first reads are to wait as well.
    bool readsHeld = false;
    // Goes up when a read starts and down once the bytes are read. A test waits for 1 to know that
    // a read is under way and for 0 to know that it has ended.
    int readsRunning = 0;

    // The cancel token is left unnamed and unread, so closing a page does not end the wait. A file
    // that cannot be opened gives an empty array, not an error.
    QCoro::Task<QByteArray> readBytes(QString path, std::optional<CancelToken>) override {
        ++readsRunning;
        while (readsHeld) {
            QCoro::Task<> tick = QCoro::sleepFor(std::chrono::milliseconds(5));
            co_await std::move(tick);
        }
        QFile file(filePathOf(path));
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        --readsRunning;
        co_return bytes;
    }
    // Neither waits for readsHeld nor counts in readsRunning, and it reports no progress.
    QCoro::Task<> downloadToFile(QString path, QString localPath, std::optional<CancelToken>,
                                 ByteProgress) override {
        QFile::copy(filePathOf(path), localPath);
        co_return;
    }
};

// The browser over a local source of a temporary tree, a test adapter with file operations
// and the SMB demonstration source, in the app's root view with the real history store; the
// player route shows an empty page.
class BrowserPageTest : public TempDirTest {
protected:
    // Runs after the member initialisers, so the database, the manager and the app view already
    // stand. The overrides go into the container here, before a test opens its first page and the
    // providers are read for it.
    BrowserPageTest() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        ProviderContainer& c = app.container();
        c.provide(databaseProvider, unowned(*db));
        c.provide(routerProvider, unowned(app.router()));
        auto prefs = runTask(PreferencesStore::open(temp.filePath(QStringLiteral("prefs.json"))));
        c.provide(sharedPreferencesProvider, std::shared_ptr<PreferencesStore>(std::move(prefs)));
        c.provide(sourceManagerProvider, std::static_pointer_cast<SourceManager>(manager));
        // The fake only records what is handed to it. The test with real thumbnails provides its
        // own service over this one later.
        c.provide(smbThumbnailServiceProvider,
                  std::static_pointer_cast<SmbThumbnailService>(thumbnails));
        attachBuiltPages(app.router());
        // Attached after the built pages, so the stub is the last page given for this route. Tests
        // can then check the route and its argument without a playing engine behind it.
        app.router().attachPageUrl(QStringLiteral("player"),
                                   app.writeQml(QStringLiteral("StubPlayer.qml"),
                                                "import QtQuick\nItem { objectName: \"stubPlayer\" }\n"));
    }

    void addLocal(const QString& id, const QString& root) {
        MediaSource local = MediaSource::local(LocalConfig{root, std::nullopt}, id);
        // The id has to be in place before the source is put into the map and handed to the
        // adapter on the next lines. Tests build history keys from it, such as "l1:/b.mkv".
        local.id = id;
        manager->sources.insert(id, local);
        // The adapter's callback finishes at once, so nothing waits on it in these tests.
        manager->adapters[id] =
            std::make_shared<LocalAdapter>(local, [](QString) -> QCoro::Task<> { co_return; });
    }
    // The SMB demonstration source on host "nas", share "media".
    void addSmbDemonstration(const QString& id) {
        SmbConfig config;
        config.host = "nas";
        config.share = QString("media");
        MediaSource smb = MediaSource::smb(config, "NAS");
        smb.id = id;
        manager->sources.insert(id, smb);
        manager->adapters[id] = std::make_shared<SmbAdapter>(smb);
    }
    // A WebDAV source over `rclone serve webdav` of the folder `root`; with `relay`, reached
    // through a relay made there that holds the requests for `heldPaths` unanswered.
    std::unique_ptr<RcloneWebDav> addWebDav(const QString& id, const QString& root,
                                            std::unique_ptr<SilentAcceptor>* relay = nullptr,
                                            std::vector<QString> heldPaths = {}) {
        // The caller owns the server and keeps it for as long as the source is used. A start that
        // fails is recorded and gives nullptr, which the tests assert against before they go on.
        auto server = std::make_unique<RcloneWebDav>();
        if (!server->start(root, temp.filePath(id + QStringLiteral(".rclone.conf")))) {
            ADD_FAILURE() << server->error().toStdString();
            return nullptr;
        }
        WebdavConfig config;
        config.serverUrl = server->serverUrl();
        // The relay needs the server's port, so it can only be made after the start. From here on
        // the source knows the relay's address alone, while the base path and the login stay those
        // of the server behind it.
        if (relay) {
            *relay = std::make_unique<SilentAcceptor>(server->port(), std::move(heldPaths));
            config.serverUrl = (*relay)->baseUrl();
        }
        config.basePath = server->options().basePath;
        config.username = server->options().user;
        config.password = server->options().password;
        MediaSource webdav = MediaSource::webdav(config, "NAS");
        webdav.id = id;
        manager->sources.insert(id, webdav);
        manager->adapters[id] = std::make_shared<WebDavAdapter>(webdav);
        return server;
    }
    // The returned pointer is the same adapter the manager holds, so a test can hold back or count
    // work while the page uses it. The adapter type must take an id and a root folder.
    template <typename Adapter = HeldCopyAdapter>
    std::shared_ptr<Adapter> addOperable(const QString& id, const QString& root) {
        auto adapter = std::make_shared<Adapter>(id, root);
        MediaSource source = MediaSource::local(LocalConfig{root, std::nullopt}, id);
        source.id = id;
        manager->sources.insert(id, source);
        manager->adapters[id] = adapter;
        return adapter;
    }

    // Opens the folder and waits until its screen settled: rows, empty or failed.
    BrowserPageModel* open(const QString& sourceId, const QString& path) {
        app.router().goToBrowser(sourceId, path);
        BrowserPageModel* model = nullptr;
        // The model is looked up on each turn because the page item may not exist yet right after
        // the route changed. A request for credentials counts as settled too.
        const bool settled = processEventsUntil([&] {
            model = current();
            const QString state = model ? model->contentState() : QString();
            return state == u"rows" || state == u"empty" || state == u"error" ||
                   state == u"credentials";
        });
        // A timeout is only recorded here and the model is still returned, possibly as nullptr,
        // which is why the tests assert on it.
        if (!settled)
            ADD_FAILURE() << "the folder did not settle";
        // Gives the reveal and the first focus some time after the state has changed.
        settle();
        return model;
    }
    // The paths of the screen's rows, in their order.
    static QStringList rowPaths(BrowserPageModel* page) {
        QStringList paths;
        for (const SourceItem& item : page->rows()->items())
            paths << item.path;
        return paths;
    }
    // A local folder of three videos, listed by name: a, b, c.
    BrowserPageModel* openThreeVideos() {
        // The three files exist before the source is opened, so the first listing already holds
        // them.
        for (const char* name : {"t/a.mkv", "t/b.mkv", "t/c.mkv"})
            temp.writeFile(name, "x");
        addLocal("l1", temp.filePath("t"));
        BrowserPageModel* page = open("l1", "/");
        // A missing page passes through to the caller's own assertion; a wrong order is recorded
        // here with the paths that were found.
        if (page && rowPaths(page) != QStringList{"/a.mkv", "/b.mkv", "/c.mkv"})
            ADD_FAILURE() << rowPaths(page).join(",").toStdString();
        return page;
    }
    // The listed entry of `path` on a screen.
    SourceItem entryOf(BrowserPageModel* page, const QString& path) {
        for (const SourceItem& item : page->rows()->items())
            if (item.path == path)
                return item;
        // A path that is not listed fails the test; the empty item only gives the caller a value
        // to go on with.
        ADD_FAILURE() << path.toStdString();
        return SourceItem{};
    }
    // The model of the browser screen on top.
    BrowserPageModel* current() {
        // Several browser screens can stand in the window at once under the same object name, so
        // the route on top tells them apart. With another kind of page on top nothing matches and
        // the result is nullptr, which tests use to see that the last browser has gone.
        AppRoute* route = app.router().currentRoute();
        // A std::function, because the search calls itself on each child and a plain lambda has no
        // name to call. It walks the visual children depth first and stops at the first match.
        std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* item) -> QQuickItem* {
            if (item->objectName() == u"browserPage" &&
                item->property("route").value<AppRoute*>() == route)
                return item;
            for (QQuickItem* child : item->childItems()) {
                if (QQuickItem* found = find(child))
                    return found;
            }
            return nullptr;
        };
        QQuickItem* page = find(app.window().contentItem());
        return page ? page->property("model").value<BrowserPageModel*>() : nullptr;
    }
    void settle(std::chrono::milliseconds time = 60ms) {
        // The condition is never true, so this runs events for the full time. Use it where there
        // is no state to wait for, above all before checking that something did not happen.
        processEventsUntil([] { return false; }, time);
    }
    // Press and release fall at the same scripted time, so this is a short press. A long press has
    // to advance the clock between the two, as the thumbnail test does.
    void key(Qt::Key k) {
        // Past the focus guard of the control that has the focus.
        clock.advance(500ms);
        QTest::keyPress(&app.window(), k);
        QTest::keyRelease(&app.window(), k);
        settle(30ms);
    }
    // Runs from the bottom of the stack to the top, so last() is the page in front.
    QStringList routeLocations() {
        QStringList locations;
        for (AppRoute* route : app.router().routes())
            locations << route->location();
        return locations;
    }
    // Takes down each bar that shows and adds its text to a list kept for the whole test. A call
    // therefore returns the earlier texts too, which lets a wait call it again and again without
    // losing one. A test that wants to look at a bar itself must do so before calling this.
    QStringList snackTexts() {
        SnackBarQueue& bars = app.router().snackBars();
        while (bars.isShowing()) {
            snacks << bars.current().text;
            bars.hideCurrent();
        }
        return snacks;
    }
    // The clock itself does not move: later(1) is the present scripted time plus 1,000,000
    // microseconds. The LL suffix makes the product 64 bits wide.
    Timestamp later(int seconds) {
        return Timestamp::fromMicros(clock.now().microsSinceEpoch + seconds * 1'000'000LL);
    }
    QQuickItem* visual(const QString& name) {
        return findVisualItem(app.window().contentItem(), name);
    }
    // The picture on the gallery's page, once a gallery stands.
    SourceImageView* galleryPicture() {
        // Searches inside the pager alone, so a picture elsewhere in the window is not taken for
        // it. The result is nullptr while no gallery stands.
        QQuickItem* pager = visual("galleryPager");
        return pager ? qobject_cast<SourceImageView*>(findVisualItem(pager, "sourceImagePicture"))
                     : nullptr;
    }
    // The first item named `name` that is visible, or nullptr.
    QQuickItem* shown(const QString& name) {
        // A hidden item of the right name does not end the search; its children and siblings are
        // still looked at. This matters where the list view and the grid view take turns being
        // visible.
        std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* item) -> QQuickItem* {
            if (item->objectName() == name && item->isVisible())
                return item;
            for (QQuickItem* child : item->childItems())
                if (QQuickItem* found = find(child))
                    return found;
            return nullptr;
        };
        return find(app.window().contentItem());
    }
    void played(const QString& mediaRefId, Timestamp at) {
        // The key is the source id, a colon and the path, as in "l1:/b.mkv". Waiting for the task
        // means the entry is stored before the next line of the test runs.
        runTask(db->historyDao().upsertHistoryWithOrigin(mediaRefId, 1000, 10000, false, at,
                                                         PlaybackOrigin::browser));
    }
    // Returns a copy of the state at this moment, so a test has to call again after the queue
    // changed.
    PlayQueueState queue() { return app.container().read(playQueueProvider).state(); }
    // The directory picker on top once its first listing settled, or nullptr.
    DirectoryPickerModel* picker() {
        DirectoryPickerModel* model = nullptr;
        processEventsUntil([&] {
            QQuickItem* page = visual("directoryPickerPage");
            // The page is looked up on each turn, since it appears some time after the copy or
            // move was asked for.
            model = page ? page->property("model").value<DirectoryPickerModel*>() : nullptr;
            return model && !model->isLoading();
        });
        if (!model || model->isLoading())
            ADD_FAILURE() << "no directory picker";
        // A picker that is still loading is returned as nullptr, so no test reads a half-made
        // folder list.
        return model && !model->isLoading() ? model : nullptr;
    }
    // Selects `path` of the screen's source, asks to copy or move it and waits for the picker.
    DirectoryPickerModel* pickerFor(BrowserPageModel* page, const QString& path, bool move) {
        // The selection must stand first, because the copy and move calls work on it and take no
        // path of their own.
        app.container().read(selectionProvider)
            .enterSelectionMode(path, page->property("sourceId").toString());
        move ? page->moveSelected() : page->copySelected();
        return picker();
    }
    // Waits for the directory picker's first listing and closes it with `path`.
    void pickDirectory(const QString& path) {
        // The assertion leaves this helper only; after a failure the test itself goes on.
        ASSERT_NE(picker(), nullptr);
        // Closes the picker's route with the path as its result, which is what the waiting copy or
        // move receives. No button is pressed here.
        app.router().removeRoute(app.router().currentRoute(), path);
    }

    // The members stand in the order of their dependence: the timers take the clock, the view
    // timers take the timers, and the app comes after the database it borrows. They are destroyed
    // in reverse, so the app goes before what its pages use. Keep this order when adding a member.
    ScriptedClock clock;
    ScriptedTimers timers{clock};
    ScopedInstance<ViewTimers> viewTimers{ViewTimers{timers.starter()}};
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    std::shared_ptr<BrowserSourceManager> manager = std::make_shared<BrowserSourceManager>();
    std::shared_ptr<FakeSmbThumbnailService> thumbnails = std::make_shared<FakeSmbThumbnailService>();
    AppViewFixture app;
    // The texts collected by snackTexts() since the test began.
    QStringList snacks;
};

TEST_F(BrowserPageTest, TitlesCrumbsAndACrumbTwoLevelsUpPopsTwoScreens) {
    temp.writeFile("t/Movies/2020/a.mkv", "x");
    addLocal("l1", temp.filePath("t"));
    BrowserPageModel* root = open("l1", "/");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->title(), "Root");
    EXPECT_EQ(root->crumbs().size(), 1);

    // Each open puts another screen on the stack, so three stand after the next line: the root,
    // Movies and 2020.
    open("l1", "/Movies");
    BrowserPageModel* deep = open("l1", "/Movies/2020");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->title(), "2020");
    QStringList labels;
    for (const QVariant& crumb : deep->crumbs())
        labels << crumb.toMap().value("label").toString();
    EXPECT_EQ(labels, QStringList({"Root", "Movies", "2020"}));

    const qsizetype depth = app.router().routes().size();
    deep->navigateToCrumb("/");
    settle();
    // Two screens go and the root's own model is on top again, so the first screen was kept and
    // not made anew.
    EXPECT_EQ(app.router().routes().size(), depth - 2);
    EXPECT_EQ(current(), root);
}

TEST_F(BrowserPageTest, SelectOnAVideoQueuesTheFolderVideosAndOpensThePlayer) {
    for (const char* name : {"a.mkv", "b.mp3", "c.png", "d.mkv", "e.flac", "f.srt", "g.xyz"})
        temp.writeFile(QStringLiteral("t/") + name, "x");
    addLocal("l1", temp.filePath("t"));
    BrowserPageModel* page = open("l1", "/");
    ASSERT_NE(page, nullptr);
    // The first row took the focus; Down and select plays the second video.
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "browserRow_/a.mkv"; }))
        << app.focused();
    // By name the rows run a.mkv, b.mp3, c.png, d.mkv, so three steps down lead from the first
    // video to the second, across files of other kinds.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    ASSERT_EQ(app.focused(), "browserRow_/d.mkv");
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return routeLocations().last() == "/player"; }))
        << routeLocations().join(",").toStdString();
    const PlayQueueState videos = queue();
    // Only a.mkv and d.mkv are queued, so d.mkv has index 1 although it is the fourth row.
    ASSERT_EQ(videos.items.size(), 2u);
    EXPECT_EQ(videos.currentIndex, 1);
    EXPECT_EQ(videos.items[0].url(), "/a.mkv");
    const AppRoute* player = app.router().currentRoute();
    // The cast checks nothing. It relies on the route being the player's, which the wait above has
    // made sure of, since that route carries a PlayerMediaItem.
    const auto* item = static_cast<const PlayerMediaItem*>(player->extra().constData());
    // The queue keeps the path within the source, while the item given to the player carries a
    // file URL.
    EXPECT_TRUE(item->url().startsWith("file://"));
    EXPECT_EQ(item->origin(), PlaybackOrigin::browser);
    EXPECT_EQ(item->subtitle(), "/");

    app.router().pop();
    settle();
    // Row 1 is b.mp3. The queue then holds the folder's two audio files, b.mp3 and e.flac, and no
    // video.
    runTask(page->openItem(page->rows()->items()[1]));
    EXPECT_EQ(queue().items.size(), 2u);
    EXPECT_EQ(queue().items[0].url(), "/b.mp3");

    // Subtitles and unknown files open nothing.
    app.router().pop();
    settle();
    const qsizetype depth = app.router().routes().size();
    // Of the files made above, f.srt and g.xyz reach the call; an unchanged stack depth shows that
    // neither opened a page.
    for (const SourceItem& entry : page->rows()->items()) {
        if (entry.type == MediaType::subtitle || entry.type == MediaType::unknown)
            runTask(page->openItem(entry));
    }
    EXPECT_EQ(app.router().routes().size(), depth);
}

TEST_F(BrowserPageTest, AnImageOpensTheGalleryAtItsIndexAndADocumentTheViewer) {
    for (const char* name : {"a.jpg", "b.mkv", "c.png", "d.pdf"})
        temp.writeFile(QStringLiteral("t/") + name, "x");
    addLocal("l1", temp.filePath("t"));
    BrowserPageModel* page = open("l1", "/");
    ASSERT_NE(page, nullptr);
    const auto entry = [&](const QString& path) { return entryOf(page, path); };

    runTask(page->openItem(entry("/c.png")));
    ASSERT_EQ(routeLocations().last(), "/viewer/image");
    const auto gallery = app.router().currentRoute()->extra().value<ImageViewerArgs>();
    EXPECT_EQ(gallery.sourceId, "l1");
    // The gallery receives a.jpg and c.png alone, so c.png starts at index 1 and not at its row
    // number 2.
    ASSERT_EQ(gallery.images.size(), 2u);
    EXPECT_EQ(gallery.images[0].path, "/a.jpg");
    EXPECT_EQ(gallery.startIndex, 1);
    EXPECT_EQ(gallery.directoryPath, "/");

    app.router().pop();
    settle();
    runTask(page->openItem(entry("/d.pdf")));
    ASSERT_EQ(routeLocations().last(), "/viewer/pdf");
    const auto document = app.router().currentRoute()->extra().value<PdfViewerArgs>();
    // A document travels alone with its folder, not as part of a list of siblings.
    EXPECT_EQ(document.item.path, "/d.pdf");
    EXPECT_EQ(document.directoryPath, "/");
}

// Leaving the real gallery while its pictures are still being read: the page goes without a
// word in the log, the late reads answer into nothing, and the next gallery shows its picture.
TEST_F(BrowserPageTest, LeavingTheGalleryWhileItsPicturesAreReadLeavesNothingBehind) {
    // The picture's row lies far below the first screen of rows, so no tile reads it first.
    for (int i = 0; i < 30; ++i)
        temp.writeFile(QStringLiteral("t/f%1.mkv").arg(i, 2, 10, QLatin1Char('0')), "x");
    temp.writeFile("t/z.png", plainImageBytes(QSize(30, 40), Qt::darkCyan));
    auto adapter = addOperable<HeldReadAdapter>("op", temp.filePath("t"));
    QStringList warnings;
    // QML reports its errors through this signal; they are collected from before the page opens
    // until the end, where the list has to be empty.
    QObject::connect(qmlEngine(app.root()), &QQmlEngine::warnings,
                     [&](const QList<QQmlError>& errors) {
                         for (const QQmlError& error : errors)
                             warnings << error.toString();
                     });
    // Set before the folder opens, so that the first read of the picture is bound to wait.
    adapter->readsHeld = true;
    BrowserPageModel* page = open("op", "/");
    ASSERT_NE(page, nullptr);
    runTask(page->openItem(entryOf(page, "/z.png")));
    ASSERT_EQ(routeLocations().last(), "/viewer/image");
    // Exactly one read must be under way, the gallery's own. Without this wait Escape could come
    // before the read has started.
    ASSERT_TRUE(processEventsUntil([&] { return adapter->readsRunning == 1; }))
        << adapter->readsRunning;
    key(Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return current() == page; }))
        << routeLocations().join(",").toStdString();
    // The route can be off the stack before its item is destroyed, so the item's end is waited for
    // on its own. The read is let go only after that, which makes its answer come to a page that
    // no longer exists.
    ASSERT_TRUE(processEventsUntil([&] { return visual("galleryPager") == nullptr; }));

    adapter->readsHeld = false;
    ASSERT_TRUE(processEventsUntil([&] { return adapter->readsRunning == 0; }));
    // Time for the late answer to arrive and for any warning it causes to be logged.
    settle(200ms);
    runTask(page->openItem(entryOf(page, "/z.png")));
    EXPECT_TRUE(processEventsUntil([&] {
        SourceImageView* picture = galleryPicture();
        return picture && picture->status() == SourceImageView::Status::Ready;
    }));
    EXPECT_EQ(warnings, QStringList());
}

TEST_F(BrowserPageTest, AFileThatCannotBeResolvedShowsTheCredentialCardOrTheFailure) {
    temp.writeFile("t/a.mkv", "x");
    addLocal("l1", temp.filePath("t"));
    BrowserPageModel* page = open("l1", "/");
    ASSERT_NE(page, nullptr);
    // A copy of the entry, so it stays usable when the adapter is taken away further down.
    const SourceItem film = page->rows()->items()[0];

    // With credentials not available the player still opens, but its item has no playback handle,
    // and no snack bar appears.
    manager->blocked["l1"] = CredentialStatus::unavailable;
    runTask(page->openItem(film));
    ASSERT_EQ(routeLocations().last(), "/player");
    const auto* item = static_cast<const PlayerMediaItem*>(
        app.router().currentRoute()->extra().constData());
    EXPECT_FALSE(item->playbackHandle().has_value());
    EXPECT_TRUE(snackTexts().isEmpty());

    app.router().pop();
    settle();
    manager->blocked.clear();
    // The source stays known and only its adapter goes. Resolving the file now fails, the page
    // stays where it is and the failure is told in a snack bar.
    manager->adapters.erase("l1");
    runTask(page->openItem(film));
    EXPECT_NE(routeLocations().last(), "/player");
    EXPECT_EQ(snackTexts(), QStringList({"Failed to play: Exception: Source not found: l1"}));
}

TEST_F(BrowserPageTest, TheSmbDemonstrationSourceSaysItCannotStream) {
    addSmbDemonstration("s1");
    BrowserPageModel* page = open("s1", "/Movies");
    ASSERT_NE(page, nullptr);
    // The demonstration source lists its folder without a server, which gives the test a video to
    // choose.
    ASSERT_EQ(page->contentState(), "rows");
    const auto& items = page->rows()->items();
    const auto video = std::find_if(items.begin(), items.end(),
                                    [](const SourceItem& i) { return i.type == MediaType::video; });
    ASSERT_NE(video, items.end());
    runTask(page->openItem(*video));
    EXPECT_NE(routeLocations().last(), "/player");
    // One text is expected from the refused playback. The later wait filters for "Failed to copy"
    // because snackTexts() still returns this first one.
    ASSERT_EQ(snackTexts().size(), 1);

    // Copying there reaches the transport, which refuses.
    app.container().read(selectionProvider).enterSelectionMode(video->path, "s1");
    page->copySelected();
    pickDirectory("/");
    ASSERT_TRUE(processEventsUntil([&] { return !snackTexts().filter("Failed to copy").isEmpty(); }))
        << snackTexts().join("|").toStdString();
    EXPECT_FALSE(page->operationRunning());
}

// A WebDAV folder lists over rclone; select plays a video through the server with its login
// and opens a picture in the real gallery, which reads it over the same server.
TEST_F(BrowserPageTest, AWebDavFolderListsAndSelectPlaysOrOpensItsFiles) {
    temp.writeFile("dav/a.mkv", "x");
    temp.writeFile("dav/b.png", plainImageBytes(QSize(40, 30), Qt::darkCyan));
    temp.writeFile("dav/sub/c.mkv", "x");
    // The files are written before the server starts on their folder, and the pointer stays in
    // scope to keep the server running until the test ends.
    const std::unique_ptr<RcloneWebDav> server = addWebDav("dav", temp.filePath("dav"));
    ASSERT_NE(server, nullptr);
    BrowserPageModel* page = open("dav", "/");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->contentState(), "rows") << page->errorText().toStdString();
    // The folder comes before the files, and its path ends in a slash, which is why its row is
    // named "browserRow_/sub/".
    EXPECT_EQ(page->rows()->paths(), QStringList({"/sub/", "/a.mkv", "/b.png"}));

    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "browserRow_/sub/"; }))
        << app.focused();
    key(Qt::Key_Down);
    ASSERT_EQ(app.focused(), "browserRow_/a.mkv");
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return routeLocations().last() == "/player"; }))
        << snackTexts().join("|").toStdString();
    const auto* item =
        static_cast<const PlayerMediaItem*>(app.router().currentRoute()->extra().constData());
    ASSERT_TRUE(item->playbackHandle().has_value());
    EXPECT_EQ(item->playbackHandle()->url, server->serverUrl() + "/dav/a.mkv");
    // Basic authentication sends the user name and password joined by a colon in Base64. The pair
    // must match the one the test server was started with.
    const QString login = QStringLiteral("alice:s3cret").toUtf8().toBase64();
    EXPECT_EQ(item->playbackHandle()->headers.value("Authorization"), "Basic " + login);
    // The picture and the video in the subfolder are left out, so the queue holds a.mkv alone.
    EXPECT_EQ(queue().items.size(), 1u);

    app.router().pop();
    // Coming back from the player returns the focus to the row that was played, so a single step
    // down reaches the picture.
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "browserRow_/a.mkv"; }))
        << app.focused();
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return routeLocations().last() == "/viewer/image"; }));
    EXPECT_TRUE(processEventsUntil([&] {
        SourceImageView* picture = galleryPicture();
        return picture && picture->status() == SourceImageView::Status::Ready &&
               picture->path() == u"/b.png";
    }));
}

TEST_F(BrowserPageTest, PlayFromFolderPrefersTheLastPlayedVideo) {
    for (const char* name : {"a.mkv", "b.mkv", "c.mp3"})
        temp.writeFile(QStringLiteral("t/") + name, "x");
    addLocal("l1", temp.filePath("t"));
    // Stored before the folder opens, so the page finds it on its first look at the history.
    played("l1:/b.mkv", clock.now());
    BrowserPageModel* page = open("l1", "/");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->hasLastPlayed());
    page->playFromFolder();
    ASSERT_TRUE(processEventsUntil([&] { return routeLocations().last() == "/player"; }));
    // The folder's videos are a.mkv and b.mkv, so the last played one has index 1; without the
    // history entry the queue would start at 0.
    EXPECT_EQ(queue().currentIndex, 1);
    app.router().pop();
    settle();

    // The last played file left the folder: the first video plays.
    played("l1:/gone.mkv", later(1));
    // Row 1 losing its mark shows that the page has taken in the newer history entry. Playing
    // before that could still start from b.mkv.
    ASSERT_TRUE(processEventsUntil([&] { return !page->rows()->data(page->rows()->index(1), BrowserRowsModel::isLastPlayedRole).toBool(); }));
    page->playFromFolder();
    ASSERT_TRUE(processEventsUntil([&] { return routeLocations().last() == "/player"; }));
    EXPECT_EQ(queue().currentIndex, 0);
}

TEST_F(BrowserPageTest, ThumbnailsAreHandedOverOncePerScreen) {
    temp.writeFile("t/a.mkv", "x");
    addLocal("l1", temp.filePath("t"));
    BrowserPageModel* first = open("l1", "/");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return thumbnails->enqueued.size() == 1; }));
    // A refresh lists the same file again on the same screen, and the number of hand-overs must
    // stay at one. There is nothing to wait for, hence the fixed 200 ms.
    first->refresh();
    settle(200ms);
    EXPECT_EQ(thumbnails->enqueued.size(), 1u);

    // A second screen of the same folder keeps its own account, so the file is handed over once
    // more.
    open("l1", "/");
    ASSERT_TRUE(processEventsUntil([&] { return thumbnails->enqueued.size() == 2; }));
    EXPECT_EQ(thumbnails->enqueued[1].first, "l1");
}

TEST_F(BrowserPageTest, TheItemMenuAddsAVideoToAChosenPlaylist) {
    temp.writeFile("t/a.mkv", "x");
    addLocal("l1", temp.filePath("t"));
    PlaylistManager& playlists = app.container().read(playlistManagerProvider);
    // The playlists have finished loading before one is created, so that the new one is added to
    // the loaded list.
    ASSERT_TRUE(processEventsUntil([&] { return !playlists.state().isLoading; }));
    const PlaylistModel trip = runTask(playlists.createPlaylist("Trip"));
    BrowserPageModel* page = open("l1", "/");
    ASSERT_NE(page, nullptr);

    // Asks the model directly for the menu of the first row; the long press by key is exercised in
    // the thumbnail test.
    page->longPressRow(0);
    ASSERT_TRUE(processEventsUntil([&] { return visual("tvMenuRow1") != nullptr; }));
    EXPECT_EQ(visual("tvMenuRow1")->property("title").toString(), "Add to playlist");
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "tvMenuRow0"; }));
    EXPECT_TRUE(app.ringedAlone("tvMenuRow0"));
    key(Qt::Key_Down);
    EXPECT_TRUE(app.ringedAlone("tvMenuRow1"));
    key(Qt::Key_Return);
    // The playlist menu follows the item menu.
    ASSERT_TRUE(processEventsUntil([&] {
        QQuickItem* title = visual("tvMenuTitle");
        return title && title->property("text").toString() == u"Add to Playlist";
    }));
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "tvMenuRow0"; }));
    EXPECT_TRUE(app.ringedAlone("tvMenuRow0"));
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return snackTexts().contains("Added to \"Trip\""); }))
        << snackTexts().join("|").toStdString();
    const std::vector<PlaylistItemModel> items = runTask(playlists.getPlaylistItems(trip.id));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].mediaRefId, "l1:/a.mkv");
    EXPECT_EQ(items[0].title, "a.mkv");
}

TEST_F(BrowserPageTest, KeysMoveTheRingThroughTheRowsAndAClickHidesIt) {
    BrowserPageModel* page = openThreeVideos();
    ASSERT_NE(page, nullptr);
    // The focused row alone shows the ring, its frame's 2-px border in the primary colour.
    const auto ringedRow = [&](const QString& path) {
        const QString name = "browserRow_" + path;
        // Looks at every row tile until the named one has both the focus look and the drawn border
        // while each other tile has neither. One mismatch starts the check again on the next turn,
        // since the change of look may come after the key.
        const bool ringed = processEventsUntil([&] {
            if (app.focused() != name.toStdString())
                return false;
            for (QQuickItem* tile : app.window().contentItem()->findChildren<QQuickItem*>()) {
                if (!tile->objectName().startsWith(u"browserRow_"))
                    continue;
                QQuickItem* frame = findVisualItem(tile, "tileFrame");
                const bool drawn = frame->property("border").value<QObject*>()->property("color").value<QColor>() ==
                                       QColor(0xFF3B82F6) &&
                                   frame->property("border").value<QObject*>()->property("width").toDouble() == 2;
                if (tile->property("showsFocusLook").toBool() != (tile->objectName() == name) ||
                    drawn != (tile->objectName() == name))
                    return false;
            }
            return true;
        });
        if (!ringed)
            ADD_FAILURE() << "no ring on " << path.toStdString() << " alone; the focus is on " << app.focused();
        return ringed;
    };
    app.item("browserRow_/a.mkv")->forceActiveFocus();
    EXPECT_TRUE(ringedRow("/a.mkv"));
    // Each step starts from the row where the one before ended: a, b, c, back to b, to a, and to b
    // again. Backtab and Tab move through the rows just as Up and Down do here.
    const std::pair<Qt::Key, const char*> steps[] = {
        {Qt::Key_Down, "/b.mkv"}, {Qt::Key_Down, "/c.mkv"}, {Qt::Key_Up, "/b.mkv"}, {Qt::Key_Backtab, "/a.mkv"},
        {Qt::Key_Tab, "/b.mkv"}};
    for (const auto& [k, path] : steps) {
        key(k);
        EXPECT_TRUE(ringedRow(QString::fromLatin1(path)));
    }
    // A click beside the rows: the focus stays, its ring goes until the next key.
    QTest::mouseClick(&app.window(), Qt::LeftButton, {}, QPoint(500, 700));
    EXPECT_TRUE(processEventsUntil([&] {
        return !app.item("browserRow_/b.mkv")->property("showsFocusLook").toBool();
    }));
    EXPECT_EQ(app.focused(), "browserRow_/b.mkv");
    // One press both moves from b.mkv to c.mkv and brings the ring back; no key is spent on
    // showing the ring again.
    key(Qt::Key_Down);
    EXPECT_TRUE(ringedRow("/c.mkv"));
}

TEST_F(BrowserPageTest, SortAndMoreStandInTheBarAndOpenByPointerAndKeys) {
    BrowserPageModel* page = openThreeVideos();
    ASSERT_NE(page, nullptr);

    // Both buttons are drawn inside the bar, each on its own spot.
    const auto sceneRect = [&](const char* name) {
        // A button that is not shown gives an empty rectangle, whose width of 0 fails the size
        // check below.
        QQuickItem* item = shown(QString::fromLatin1(name));
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    };
    // The bar is taken as the top 56 pixels over the whole width of the window.
    const QRectF bar(0, 0, app.window().width(), 56);
    const QRectF sort = sceneRect("browserSort");
    const QRectF more = sceneRect("browserMore");
    for (const QRectF& button : {sort, more}) {
        EXPECT_GE(button.width(), 36);
        EXPECT_GE(button.height(), 36);
        EXPECT_TRUE(bar.contains(button)) << button.x() << "," << button.y();
    }
    EXPECT_FALSE(sort.intersects(more));
    EXPECT_FALSE(sort.intersects(sceneRect("browserViewToggle")));

    const auto menuTitled = [&](const QString& title, const QString& firstRow) {
        // Waits for the title and the first row together, so a menu that is still being filled, or
        // another one, does not pass.
        return processEventsUntil([&] {
            QQuickItem* heading = visual("tvMenuTitle");
            QQuickItem* row = visual("tvMenuRow0");
            return heading && row && heading->property("text").toString() == title &&
                   row->property("title").toString() == firstRow;
        });
    };
    // Scene coordinates are used as window coordinates, so the click lands in the middle of the
    // given rectangle.
    const auto click = [&](const QRectF& where) { QTest::mouseClick(&app.window(), Qt::LeftButton, {}, where.center().toPoint()); };

    // By pointer: the sort menu, then "Name (Z-A)" turns the order round.
    click(sort);
    ASSERT_TRUE(menuTitled("Sort", "Name (A-Z)"));
    QQuickItem* descending = visual("tvMenuRow1");
    ASSERT_EQ(descending->property("title").toString(), "Name (Z-A)");
    // The row's rectangle is measured only now, after its menu has opened.
    click(descending->mapRectToScene(QRectF(0, 0, descending->width(), descending->height())));
    EXPECT_TRUE(processEventsUntil([&] {
        return rowPaths(page) == QStringList{"/c.mkv", "/b.mkv", "/a.mkv"};
    })) << rowPaths(page).join(",").toStdString();
    click(more);
    // The More menu has no title, so its first row has to identify it.
    ASSERT_TRUE(menuTitled("", "Refresh"));
    key(Qt::Key_Escape);
    // The menu must be off the stack before the next step gives a control of the page below the
    // focus.
    ASSERT_TRUE(processEventsUntil([&] { return !app.router().currentRoute()->isModal(); }));

    // By keys: Tab reaches Sort, whose menu opens on the order in force; More follows it.
    app.item("browserViewToggle")->forceActiveFocus();
    key(Qt::Key_Tab);
    EXPECT_TRUE(app.ringedAlone("browserSort"));
    key(Qt::Key_Return);
    ASSERT_TRUE(menuTitled("Sort", "Name (A-Z)"));
    // The pointer part left the order at Z-A, which is the second row; Up therefore reaches A-Z.
    EXPECT_TRUE(app.ringedAlone("tvMenuRow1"));
    key(Qt::Key_Up);
    EXPECT_TRUE(app.ringedAlone("tvMenuRow0"));
    key(Qt::Key_Return);
    EXPECT_TRUE(processEventsUntil([&] {
        return rowPaths(page) == QStringList{"/a.mkv", "/b.mkv", "/c.mkv"};
    })) << rowPaths(page).join(",").toStdString();
    EXPECT_TRUE(app.ringedAlone("browserSort")) << "the closed menu gives the focus back";
    key(Qt::Key_Tab);
    EXPECT_TRUE(app.ringedAlone("browserMore"));
    key(Qt::Key_Return);
    ASSERT_TRUE(menuTitled("", "Refresh"));
    EXPECT_TRUE(app.ringedAlone("tvMenuRow0"));
    key(Qt::Key_Escape);
    EXPECT_TRUE(app.ringedAlone("browserMore"));
}

TEST_F(BrowserPageTest, BackToTopShowsOnlyPastFourHundred) {
    for (int i = 0; i < 40; ++i)
        temp.writeFile(QStringLiteral("t/f%1.mkv").arg(i, 2, 10, QLatin1Char('0')), "x");
    addLocal("l1", temp.filePath("t"));
    BrowserPageModel* page = open("l1", "/");
    ASSERT_NE(page, nullptr);
    // The first row's reveal and its focus have settled.
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "browserRow_/f00.mkv"; }));
    settle(400ms);
    QQuickItem* list = app.item("browserList");
    // The content position at which the list rests at its top. With an origin of 0 and a margin of
    // 8, for instance, it is -8, so the distance scrolled has to be measured from there and not
    // from 0.
    const qreal top = list->property("originY").toReal() - list->property("topMargin").toReal();
    list->setProperty("contentY", top + 400);
    EXPECT_FALSE(page->backToTopVisible());
    // Exactly 400 pixels still hide the button and half a pixel more shows it, so the limit itself
    // belongs to the hidden side.
    list->setProperty("contentY", top + 400.5);
    EXPECT_TRUE(page->backToTopVisible());
}

TEST_F(BrowserPageTest, TheRowsSwitchBetweenListAndGridWithoutABindingLoop) {
    // Made before the page opens, so warnings from building it are caught as well.
    QmlWarnings warnings;
    temp.writeFile("t/a.mkv", "x");
    addLocal("l1", temp.filePath("t"));
    BrowserPageModel* page = open("l1", "/");
    ASSERT_NE(page, nullptr);
    page->toggleGridView();
    // The switch is waited for in each direction, because a view may be made only when it is first
    // shown.
    ASSERT_TRUE(processEventsUntil([&] { return shown("browserGrid") != nullptr; }));
    page->toggleGridView();
    ASSERT_TRUE(processEventsUntil([&] { return shown("browserList") != nullptr; }));
    settle();
    EXPECT_TRUE(warnings.lines().filter("Binding loop").isEmpty())
        << warnings.lines().join("\n").toStdString();
}

TEST_F(BrowserPageTest, ARowsAgeReadsInTheChineseTables) {
    temp.writeFile("t/a.mkv", "x");
    QFile file(temp.filePath("t/a.mkv"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The file's age is measured against the scripted clock, not the system's. Three days are
    // 259,200,000 ms, and one more minute puts the file just past them, so its age reads as three
    // days and not two.
    const qint64 nowMs = clock.now().microsSinceEpoch / 1000;
    ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(nowMs - 3 * 86'400'000LL - 60'000),
                                 QFileDevice::FileModificationTime));
    file.close();
    addLocal("l1", temp.filePath("t"));
    // Switched before the folder opens, so the row is built under the Chinese locale from the
    // start.
    LocaleSettings::instance().setLocale(AppLocale::zh);
    ASSERT_NE(open("l1", "/"), nullptr);
    QQuickItem* row = visual("browserRow_/a.mkv");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->property("ageText").toString(), QString::fromUtf8("3 天前"));
    // The locale is shared by the whole process, so it is put back for the tests that follow.
    LocaleSettings::instance().setLocale(AppLocale::en);
}

// 10,000 entries: the last played row far down is brought into view and focused, unless the
// user moved the focus first.
class BrowserRevealTest : public BrowserPageTest {
protected:
    void SetUp() override {
        // Five digits with leading zeros make the order by name the same as the order by number,
        // so f09000.mkv is 9,000 rows below the first.
        for (int i = 0; i < 10000; ++i)
            temp.writeFile(QStringLiteral("t/f%1.mkv").arg(i, 5, 10, QLatin1Char('0')), "");
        addLocal("l1", temp.filePath("t"));
    }
    bool rowShows(const QString& path, const QString& view = QStringLiteral("browserList")) {
        QQuickItem* row = app.item("browserRow_" + path);
        QQuickItem* list = app.item(view);
        if (!row || !list)
            return false;
        // The row's box in the coordinates of the view must lie between its top and bottom edge.
        // Half a pixel of room on each side allows for fractional scroll positions.
        const QRectF box = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
        return box.top() >= -0.5 && box.bottom() <= list->height() + 0.5;
    }
};

TEST_F(BrowserRevealTest, TheLastPlayedRowOfAHugeFolderIsShownAndFocused) {
    played("l1:/f09000.mkv", clock.now());
    BrowserPageModel* page = open("l1", "/");
    ASSERT_NE(page, nullptr);
    // Focus can only rest on a row that has been made, so the view must have travelled down to it
    // first.
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "browserRow_/f09000.mkv"; }))
        << app.focused();
    EXPECT_TRUE(rowShows("/f09000.mkv"));
}

TEST_F(BrowserRevealTest, ASecondScreenOfAListedFolderRevealsItsRowToo) {
    // The folder's listing stands already, so the new screen's rows come while it is still
    // being made, before it is in the window.
    played("l1:/f09000.mkv", clock.now());
    BrowserPageModel* first = open("l1", "/");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return first->focusedRowPath() == u"/f09000.mkv"; }));
    // The first screen stays below this one with rows of the same names, so a lookup by name could
    // find either; the models and the walk up from the focused item tell them apart.
    BrowserPageModel* second = open("l1", "/");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    ASSERT_TRUE(processEventsUntil([&] { return second->focusedRowPath() == u"/f09000.mkv"; }))
        << app.focused();
    // The focused row is the new screen's, and it shows whole in that screen's list.
    QQuickItem* row = app.window().activeFocusItem();
    // The active focus may lie on an item inside the row, so the walk goes up to the row and from
    // there to the list around it. Both then belong to the same screen.
    while (row && !row->objectName().startsWith(u"browserRow_"))
        row = row->parentItem();
    QQuickItem* list = row;
    while (list && list->objectName() != u"browserList")
        list = list->parentItem();
    ASSERT_TRUE(row && list);
    const QRectF box = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
    EXPECT_GE(box.top(), -0.5);
    EXPECT_LE(box.bottom(), list->height() + 0.5);
}

TEST_F(BrowserRevealTest, FocusTheUserMovedMidRevealStays) {
    played("l1:/f09000.mkv", clock.now());
    // Goes through the router and not through open(), whose settling time would let the reveal
    // finish before the user's move.
    app.router().goToBrowser("l1", "/");
    // The rows stand before the reveal's first frame: the user takes a row.
    ASSERT_TRUE(processEventsUntil([&] {
        BrowserPageModel* page = current();
        if (!page || page->contentState() != u"rows")
            return false;
        QQuickItem* row = visual("browserRow_/f00000.mkv");
        if (!row)
            return false;
        // The focus is taken inside the condition itself, so no further round of events passes
        // between finding the row and taking it.
        row->forceActiveFocus();
        return true;
    }, 10s));
    // Gives a reveal that is still pending the time to take the focus away, if it were to do so.
    settle(300ms);
    // The reveal did not take the focus from the user's row.
    EXPECT_EQ(app.focused(), "browserRow_/f00000.mkv");
}

TEST_F(BrowserRevealTest, AReturnAfterTheQueueMovedOnFocusesTheNewLastPlayedRow) {
    for (const bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "grid" : "list");
        const QString view = grid ? QStringLiteral("browserGrid") : QStringLiteral("browserList");
        // The offset keeps the grid pass newer than the list pass. Counting the half second each
        // key() adds, the list pass stores f00004 1.5 s after the start; with no offset the grid
        // pass would store f00003 at 1 s, and f00004 would remain the last played.
        const int at = grid ? 10 : 0;
        runTask(app.container().read(browserSettingsProvider).setGridView(grid));
        played("l1:/f00003.mkv", later(at));
        BrowserPageModel* page = open("l1", "/");
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "browserRow_/f00003.mkv"; }));
        key(Qt::Key_Return);
        ASSERT_TRUE(processEventsUntil([&] { return routeLocations().last() == "/player"; }));
        // The queue went on in the folder while the player was up.
        played("l1:/f00004.mkv", later(at + 1));
        // Lets the history change reach the page while the player still covers it.
        settle(200ms);
        app.router().pop();
        ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "browserRow_/f00004.mkv"; }))
            << app.focused();
        EXPECT_TRUE(rowShows("/f00004.mkv", view));

        // Nothing changed this time: the focus stays where it is.
        key(Qt::Key_Down);
        // The row below differs between list and grid, so the test remembers whichever row took
        // the focus and only checks that it is another browser row.
        const std::string moved = app.focused();
        ASSERT_NE(moved, "browserRow_/f00004.mkv");
        ASSERT_EQ(moved.rfind("browserRow_", 0), 0u) << moved;
        // Opens the player without an item and stores no history, so the return has no new row to
        // go to.
        app.router().goToPlayer(QVariant());
        settle();
        app.router().pop();
        settle(300ms);
        EXPECT_EQ(app.focused(), moved);
        app.router().pop();
        // The next pass has to start with no browser screen left, or open() could pick up the old
        // one.
        ASSERT_TRUE(processEventsUntil([&] { return current() == nullptr; }));
    }
}

TEST_F(BrowserPageTest, AMoveWhileACopyRunsOnAnotherScreenIsRefused) {
    temp.writeFile("t/a.mkv", "x");
    temp.writeFile("t/dir/b.mkv", "x");
    auto adapter = addOperable("op", temp.filePath("t"));
    BrowserPageModel* first = open("op", "/");
    ASSERT_NE(first, nullptr);
    // Held before the copy is asked for, so the batch is still running when the second screen
    // opens.
    adapter->held = true;
    app.container().read(selectionProvider).enterSelectionMode("/a.mkv", "op");
    first->copySelected();
    pickDirectory("/dir");
    ASSERT_TRUE(processEventsUntil([&] { return first->operationRunning(); }));
    EXPECT_TRUE(processEventsUntil([&] { return first->stripLine1().startsWith("Copying"); }));

    BrowserPageModel* second = open("op", "/dir");
    ASSERT_NE(second, nullptr);
    // The running operation is known to both screens, although only the first one started it.
    EXPECT_TRUE(second->operationRunning());
    // The selection is shared and now belongs to the second screen; the copy already under way
    // keeps the file it started with.
    app.container().read(selectionProvider).enterSelectionMode("/dir/b.mkv", "op");
    const qsizetype depth = app.router().routes().size();
    runTask(second->transferSelected(true));
    // An unchanged depth shows that the refusal comes before the directory picker would open.
    EXPECT_EQ(app.router().routes().size(), depth);
    EXPECT_EQ(snackTexts(), QStringList({"Wait for the current file operation to finish"}));

    // Lets the held copy finish; its end is then seen from the second screen as well.
    adapter->held = false;
    ASSERT_TRUE(processEventsUntil([&] { return !second->operationRunning(); }));
    EXPECT_TRUE(QFile::exists(temp.filePath("t/dir/a.mkv")));
    // The destination is the second screen's folder: its listing shows the copy.
    EXPECT_TRUE(processEventsUntil([&] { return second->rows()->indexOf("/dir/a.mkv") >= 0; }));
    EXPECT_TRUE(processEventsUntil([&] { return snackTexts().contains("1 items copied"); }));
}

// The picker leads no higher than the share it started in, leaves out the folders being moved,
// and makes a new folder only under a name that stays inside the current one.
TEST_F(BrowserPageTest, ThePickerStaysInItsShareLeavesOutWhatMovesAndNamesNewFoldersSafely) {
    temp.writeFile("t/share/Movies/2024/a.mkv", "x");
    temp.writeFile("t/share/A/b.mkv", "x");
    temp.writeFile("t/share/B/c.mkv", "x");
    addOperable("op", temp.filePath("t"));
    const auto labelsOf = [](const QVariantList& entries, const char* key) {
        QStringList labels;
        for (const QVariant& entry : entries)
            labels << entry.toMap().value(key).toString();
        return labels;
    };

    BrowserPageModel* deep = open("op", "/share/Movies/2024");
    ASSERT_NE(deep, nullptr);
    DirectoryPickerModel* fromDeep = pickerFor(deep, "/share/Movies/2024/a.mkv", false);
    ASSERT_NE(fromDeep, nullptr);
    // The screen was three folders deep, yet the picker opens at the first of them, /share, and
    // its crumbs hold nothing above that.
    EXPECT_EQ(fromDeep->currentPath(), "/share");
    EXPECT_EQ(labelsOf(fromDeep->crumbs(), "label"), QStringList({"share"}));
    EXPECT_EQ(labelsOf(fromDeep->folders(), "name"), QStringList({"A", "B", "Movies"}));
    // Closed with no result, which stands for choosing no folder; nothing is copied.
    app.router().removeRoute(app.router().currentRoute());
    ASSERT_TRUE(processEventsUntil([&] { return visual("directoryPickerPage") == nullptr; }));

    BrowserPageModel* share = open("op", "/share");
    ASSERT_NE(share, nullptr);
    DirectoryPickerModel* moving = pickerFor(share, "/share/A", true);
    ASSERT_NE(moving, nullptr);
    // A is being moved and is missing here, while the picker for the copied file above listed it.
    EXPECT_EQ(labelsOf(moving->folders(), "name"), QStringList({"B", "Movies"}));

    // New Folder asks for a name in its dialog; Create makes the trimmed name.
    const auto createInWindow = [&](const QString& name) {
        // The assertions inside this lambda leave the lambda only, so the checks after each call
        // show whether the folder was made.
        QQuickItem* row = visual("pickerNewFolder");
        ASSERT_NE(row, nullptr);
        row->forceActiveFocus();
        key(Qt::Key_Return);
        ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "adaptiveTextFieldInput"; }))
            << app.focused();
        // Types one key per character through toLatin1(), so the names must stay within Latin-1.
        for (const QChar c : name)
            QTest::keyClick(&app.window(), c.toLatin1());
        QQuickItem* create = visual("newFolderCreate");
        ASSERT_NE(create, nullptr);
        QTest::mouseClick(&app.window(), Qt::LeftButton, Qt::NoModifier,
                          create->mapToScene(QPointF(create->width() / 2, create->height() / 2))
                              .toPoint());
        ASSERT_TRUE(processEventsUntil([&] { return visual("newFolderCard") == nullptr; }));
    };
    // The blanks around the name are dropped: the row and the folder on disk are both called
    // "new".
    createInWindow(" new ");
    ASSERT_TRUE(processEventsUntil([&] { return visual("pickerFolder_new") != nullptr; }))
        << snackTexts().join("|").toStdString();
    EXPECT_TRUE(QFileInfo(temp.filePath("t/share/new")).isDir());
    EXPECT_EQ(labelsOf(moving->folders(), "name"), QStringList({"B", "Movies", "new"}));
    // From /share this name would lead to t/x, one level above. The folder must not appear there,
    // and the refusal is the second text.
    createInWindow("../x");
    EXPECT_TRUE(processEventsUntil([&] { return snackTexts().size() == 2; }));
    EXPECT_FALSE(QFileInfo::exists(temp.filePath("t/x")));
    EXPECT_EQ(snackTexts(), QStringList({"Created folder: new", "Couldn't create the folder"}));

    // Into the new folder and confirmed there: A moves into it.
    visual("pickerFolder_new")->forceActiveFocus();
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return moving->currentPath() == u"/share/new"; }));
    // The new folder has been listed and found empty, so the picker stands in it when the move is
    // confirmed.
    ASSERT_TRUE(processEventsUntil([&] { return visual("pickerEmpty")->isVisible(); }));
    // Confirms by the button and a key, where other tests close the route with a path.
    visual("pickerConfirm")->forceActiveFocus();
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return snackTexts().contains("1 items moved"); }))
        << snackTexts().join("|").toStdString();
    EXPECT_TRUE(QFileInfo::exists(temp.filePath("t/share/new/A/b.mkv")));
    // The moved folder also has to leave the list of the screen the move began on.
    EXPECT_TRUE(processEventsUntil([&] { return share->rows()->indexOf("/share/A") < 0; }));
}

// WebDAV lists folders but offers no file operations: a copy ends in the refusal and New Folder
// says the source cannot.
TEST_F(BrowserPageTest, AWebDavSourceRefusesCopiesAndNewFolders) {
    temp.writeFile("dav/a.mkv", "x");
    temp.writeFile("dav/sub/b.mkv", "x");
    const std::unique_ptr<RcloneWebDav> server = addWebDav("dav", temp.filePath("dav"));
    ASSERT_NE(server, nullptr);

    BrowserPageModel* page = open("dav", "/");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->contentState(), "rows") << page->errorText().toStdString();
    DirectoryPickerModel* choosing = pickerFor(page, "/a.mkv", false);
    ASSERT_NE(choosing, nullptr);
    // The call finishes although the source has no such operation: the refusal arrives as a text
    // and the picker stays open for the next step.
    runTask(choosing->createFolder("new"));
    EXPECT_EQ(snackTexts(), QStringList({"This source can't create folders"}));
    EXPECT_FALSE(QFileInfo::exists(temp.filePath("dav/new")));

    // Choosing /sub starts the copy that the source then refuses; no operation may be left running
    // and no file may appear.
    app.router().removeRoute(app.router().currentRoute(), QStringLiteral("/sub"));
    ASSERT_TRUE(processEventsUntil([&] { return snackTexts().size() == 2; }));
    EXPECT_EQ(snackTexts().last(), "Source does not support file operations");
    EXPECT_FALSE(page->operationRunning());
    EXPECT_FALSE(QFileInfo::exists(temp.filePath("dav/sub/a.mkv")));
}

// Only a folder below the top of an SMB source becomes a source of its own.
TEST_F(BrowserPageTest, SavingAFolderAsASourceTakesOnlyAnSmbFolder) {
    addSmbDemonstration("s1");
    temp.writeFile("t/sub/a.mkv", "x");
    addLocal("l1", temp.filePath("t"));

    BrowserPageModel* top = open("s1", "/");
    ASSERT_NE(top, nullptr);
    // The top of the share already is the source, so saving it is refused with a request to go
    // into a folder first.
    runTask(top->saveFolderAsSource());
    BrowserPageModel* local = open("l1", "/sub");
    ASSERT_NE(local, nullptr);
    runTask(local->saveFolderAsSource());
    EXPECT_TRUE(manager->added.empty());
    // Both refusals are read here, which also clears the bars before the successful save.
    EXPECT_EQ(snackTexts(), QStringList({"Please navigate to a folder before saving as source",
                                         "This feature is only available for SMB sources"}));

    BrowserPageModel* movies = open("s1", "/Movies");
    ASSERT_NE(movies, nullptr);
    runTask(movies->saveFolderAsSource());
    ASSERT_EQ(manager->added.size(), 1u);
    // The new source takes its name from the folder and its host and share from the old one; the
    // folder becomes the start path, without the leading slash.
    const MediaSource& added = manager->added[0];
    EXPECT_EQ(added.name, "Movies");
    const SmbConfig saved = added.configByKind<SmbConfig>();
    EXPECT_EQ(saved.host, "nas");
    EXPECT_EQ(saved.share, QString("media"));
    EXPECT_EQ(saved.startPath, QString("Movies"));
    // The bar offers "OK", which only takes it down.
    SnackBarQueue& bars = app.router().snackBars();
    ASSERT_TRUE(bars.isShowing());
    EXPECT_EQ(bars.current().text, "Source \"Movies\" added successfully");
    EXPECT_FALSE(bars.current().floating);
    ASSERT_TRUE(processEventsUntil([&] {
        QQuickItem* action = visual("routerSnackBarAction");
        return action && action->property("text").toString() == u"OK";
    }));
    bars.runCurrentAction();
    EXPECT_FALSE(bars.isShowing());
    // Running the action must not save the folder a second time.
    EXPECT_EQ(manager->added.size(), 1u);
}

// A batch delete names its first five entries and counts the rest; a folder's question says
// what it holds, as far as its listing tells.
TEST_F(BrowserPageTest, DeleteQuestionsListTheBatchAndCountAFoldersEntries) {
    for (int i = 1; i <= 7; ++i)
        temp.writeFile(QStringLiteral("t/f%1.mkv").arg(i), "x");
    temp.makeDir("t/empty");
    for (const char* name : {"a.mkv", "b.mkv", "c.mkv"})
        temp.writeFile(QStringLiteral("t/three/") + name, "x");
    temp.makeDir("t/gone");
    addOperable("op", temp.filePath("t"));
    BrowserPageModel* page = open("op", "/");
    ASSERT_NE(page, nullptr);
    const auto entry = [&](const QString& path) { return entryOf(page, path); };
    // Waits for the card and returns its parent, which carries the title, the entries and the
    // warning as properties, or nullptr if no question came.
    const auto question = [&] {
        QQuickItem* card = nullptr;
        processEventsUntil([&] { return (card = visual("browserConfirmCard")) != nullptr; });
        return card ? card->parentItem() : nullptr;
    };

    SelectionNotifier& selection = app.container().read(selectionProvider);
    selection.enterSelectionMode("/f1.mkv", "op");
    // Six more files join the first, seven in all. The question names five of them and counts the
    // other two.
    for (int i = 2; i <= 7; ++i)
        selection.toggleSelection(QStringLiteral("/f%1.mkv").arg(i));
    page->deleteSelected();
    QQuickItem* batch = question();
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->property("title").toString(), "Delete 7 items?");
    EXPECT_EQ(batch->property("entries").toList().size(), 5);
    EXPECT_EQ(batch->property("more").toString(), "... and 2 more");
    // Cancel has the focus; the arrow moves to Delete.
    key(Qt::Key_Right);
    ASSERT_EQ(app.focused(), "browserConfirmDelete");
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return snackTexts().contains("7 items deleted"); }))
        << snackTexts().join("|").toStdString();
    EXPECT_FALSE(QFileInfo::exists(temp.filePath("t/f1.mkv")));
    // The rows follow after the deletion, so their change is waited for separately from the text.
    EXPECT_TRUE(processEventsUntil([&] { return page->rows()->indexOf("/f7.mkv") < 0; }));

    // The entry is taken while the folder still exists; the page keeps showing it after the folder
    // has gone from the disk.
    const SourceItem gone = entry("/gone");
    QDir(temp.filePath("t/gone")).removeRecursively();
    struct Case {
        SourceItem folder;
        QString message;
        bool warning;
    };
    // The three outcomes of looking into a folder: empty, so only the plain sentence; three
    // entries, so a count and a warning; no listing to be had, so a warning without a count.
    const Case cases[] = {
        {entry("/empty"), "This action cannot be undone.", false},
        {entry("/three"),
         "This folder contains 3 items. They will all be permanently deleted. "
         "This action cannot be undone.",
         true},
        {gone, "This folder may not be empty.", true},
    };
    for (const Case& c : cases) {
        // The deletion waits for the answer to its question, so it runs beside the test. Waiting
        // for it here would block before the card could be looked at and answered.
        spawn(page->deleteItem(c.folder), QStringLiteral("delete question"));
        QQuickItem* asked = question();
        ASSERT_NE(asked, nullptr) << c.folder.path.toStdString();
        const QString message = visual("browserConfirmMessage")->property("text").toString();
        EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
        EXPECT_EQ(visual("browserConfirmTitle")->property("text").toString(),
                  "Delete \"" + c.folder.title + "\"?");
        EXPECT_EQ(asked->property("warning").toBool(), c.warning) << c.folder.path.toStdString();
        // Closes the question with false, the answer for leaving the folder alone; the last check
        // shows that a folder asked about is still there.
        app.router().removeRoute(app.router().currentRoute(), false);
        ASSERT_TRUE(processEventsUntil([&] { return visual("browserConfirmCard") == nullptr; }));
    }
    EXPECT_TRUE(QFileInfo(temp.filePath("t/three")).isDir());
}

// A copy of three shows where it is while it runs, then lists again, once each, the folder it
// started from and the one it filled.
TEST_F(BrowserPageTest, ACopyOfThreeShowsItsProgressAndListsBothFoldersOnceAgain) {
    for (const char* name : {"a.mkv", "b.mkv", "c.mkv"})
        temp.writeFile(QStringLiteral("t/") + name, "x");
    temp.writeFile("t/dir/old.mkv", "x");
    auto adapter = addOperable("op", temp.filePath("t"));
    // Opened first and left below the other screen, so its listing is in use when the copy ends
    // and has to be renewed.
    BrowserPageModel* destination = open("op", "/dir");
    ASSERT_NE(destination, nullptr);
    BrowserPageModel* page = open("op", "/");
    ASSERT_NE(page, nullptr);
    SelectionNotifier& selection = app.container().read(selectionProvider);
    selection.enterSelectionMode("/a.mkv", "op");
    selection.toggleSelection("/b.mkv");
    selection.toggleSelection("/c.mkv");
    // Held for b.mkv alone: a.mkv is copied at once and the batch then stands at its second entry
    // for as long as the test needs.
    adapter->held = true;
    adapter->heldPath = "/b.mkv";
    page->copySelected();
    pickDirectory("/dir");

    ASSERT_TRUE(processEventsUntil([&] { return page->stripLine2() == u"b.mkv"; }))
        << page->stripLine1().toStdString();
    EXPECT_EQ(page->stripLine1(), "Copying\u2026  \u00B7  Item 2 of 3");
    QQuickItem* bar = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (bar = shown("fileOperationProgress")) != nullptr; }));
    // The line counts the entry being worked on, 2 of 3, while the bar counts the finished ones,
    // hence one third.
    EXPECT_DOUBLE_EQ(bar->property("value").toDouble(), 1.0 / 3.0);
    // The strip on screen says the same.
    ASSERT_NE(shown("fileOperationLine1"), nullptr);
    EXPECT_EQ(shown("fileOperationLine1")->property("text").toString(), page->stripLine1());
    EXPECT_EQ(shown("fileOperationLine2")->property("text").toString(), "b.mkv");

    // A copy of the counts, taken while the batch is still held, so the listings from opening the
    // screens drop out of the comparison.
    const QHash<QString, int> before = adapter->listings;
    adapter->held = false;
    ASSERT_TRUE(processEventsUntil([&] { return snackTexts().contains("3 items copied"); }))
        << snackTexts().join("|").toStdString();
    EXPECT_TRUE(processEventsUntil([&] { return destination->rows()->indexOf("/dir/c.mkv") >= 0; }));
    // Leaves time for a surplus listing to happen, which the exact counts below would then show.
    settle(200ms);
    EXPECT_EQ(adapter->listings.value("/"), before.value("/") + 1);
    EXPECT_EQ(adapter->listings.value("/dir"), before.value("/dir") + 1);
    EXPECT_FALSE(page->operationRunning());
}

// The real background queue, its worker processes and the real libmpv behind the tiles: a local
// folder and a WebDAV one (Basic auth) of one-colour clips beside a text file named as a video,
// and on the WebDAV side a file whose answer never comes while the others' tiles are made.
// The WebDAV red clip, favourited from its menu by keys, shows the same picture on Favorites.
TEST_F(BrowserPageTest, TilesOfOneColourClipsShowThoseColoursMadeInWorkerProcesses) {
    const std::vector<std::pair<QString, QColor>> clips{
        {"red.mkv", QColor(255, 0, 0)}, {"green.mkv", QColor(0, 255, 0)}, {"blue.mkv", QColor(0, 0, 255)}};
    for (const QString& folder : {QString("clips"), QString("davclips")}) {
        for (const auto& [name, colour] : clips)
            ClipMaker(temp.filePath(folder))
                .make(ClipPlan{.size = {640, 360}, .colour = colour.rgb() & 0xffffff}, name);
        temp.writeFile(folder + "/text.mkv", "not a video");
    }
    // Listed first, so that it is among the first jobs; the relay in front never answers for it.
    temp.writeFile("davclips/a-stall.mkv", "never sent");
    ProviderContainer& c = app.container();
    // As start-up does: the player's engine first, the thumbnail engine after its warm-up.
    velune::Velune::ensureInitialized();
    runTask(c.read(playerProvider).warmUp(), 30s);
    provideThumbnailSlots(c, ThumbnailSlotTiming{SharedFuture<void>::ready(), SharedFuture<void>::ready()});
    // The result is not used; the read itself brings the provider to life before the first
    // thumbnail is asked for.
    c.read(thumbnailCompletionProvider);
    addLocal("l1", temp.filePath("clips"));
    std::unique_ptr<SilentAcceptor> relay;
    // The held path is written as a pattern, so its dot is escaped. It starts with /dav, the
    // prefix under which the server offers the folder.
    const std::unique_ptr<RcloneWebDav> server =
        addWebDav("dav", temp.filePath("davclips"), &relay, {QStringLiteral("/dav/a-stall\\.mkv")});
    ASSERT_NE(server, nullptr);

    // The drawn colour of a ready picture, left of the play mark over the middle, wherever the
    // list has scrolled it to.
    const auto drawnColour = [&](QQuickItem* picture) {
        // The grab finishes later, when the scene is drawn, so the image stays null until then. An
        // invalid colour is returned if no picture comes within ten seconds.
        const QSharedPointer<QQuickItemGrabResult> shot = picture->grabToImage();
        if (!shot || !processEventsUntil([&] { return !shot->image().isNull(); }, 10s))
            return QColor();
        const QImage drawn = shot->image();
        // One fifth from the left at half the height: in a grab of 200 by 100 pixels this is the
        // point (40, 50).
        return drawn.pixelColor(drawn.width() / 5, drawn.height() / 2);
    };
    const auto distance = [](const QColor& seen, const QColor& colour) {
        // The sum of the differences in red, green and blue. Pure red and pure green are 510
        // apart, so the limit of 150 leaves room for shifts from encoding and scaling without
        // taking one clip for another.
        return std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green()) +
               std::abs(seen.blue() - colour.blue());
    };
    QString davRedPicture;
    for (const QString& sourceId : {QString("l1"), QString("dav")}) {
        BrowserPageModel* page = open(sourceId, "/");
        ASSERT_NE(page, nullptr);
        for (const auto& clip : clips) {
            const QString& name = clip.first;
            const QColor& colour = clip.second;
            QQuickItem* picture = nullptr;
            // The picture is looked up on each turn, since the row's content can change when its
            // thumbnail arrives. The long limit allows for worker processes that have to start and
            // decode first.
            const bool ready = processEventsUntil(
                [&] {
                    QQuickItem* row = visual("browserRow_/" + name);
                    QQuickItem* still = row ? findVisualItem(row, "tileThumbnail") : nullptr;
                    picture = still ? findVisualItem(still, "thumbnailPicture") : nullptr;
                    return picture && picture->isVisible() && picture->property("status").toInt() == 1;
                },
                60s);
            ASSERT_TRUE(ready) << sourceId.toStdString() << " " << name.toStdString();
            const QColor seen = drawnColour(picture);
            EXPECT_LT(distance(seen, colour), 150)
                << sourceId.toStdString() << " " << name.toStdString() << " " << seen.name().toStdString();
            const std::optional<MediaRefRow> row =
                runTask(db->mediaRefDao().getMediaRefById(sourceId + ":/" + name));
            ASSERT_TRUE(row && row->thumbnail);
            // The stored path is relative and starts at the thumbnails folder.
            EXPECT_TRUE(row->thumbnail->startsWith("thumbnails/thumb_"));
            if (sourceId == u"dav" && name == u"red.mkv")
                davRedPicture = picture->property("source").toUrl().toLocalFile();
        }
        if (sourceId == u"dav") {
            // Every colour came while the stalled file was asked for and not yet answered.
            EXPECT_GE(relay->held(), 1);
            // Select held past the long press opens the row's menu; its third entry favourites.
            app.item("browserRow_/red.mkv")->forceActiveFocus();
            clock.advance(500ms);
            QTest::keyPress(&app.window(), Qt::Key_Return);
            // The scripted time passes between press and release, which makes this a long press
            // where key() makes a short one.
            clock.advance(700ms);
            QTest::keyRelease(&app.window(), Qt::Key_Return);
            ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "tvMenuRow0"; }));
            ASSERT_NE(visual("tvMenuRow2"), nullptr);
            EXPECT_EQ(visual("tvMenuRow2")->property("title").toString(), "Add to favorites");
            key(Qt::Key_Down);
            key(Qt::Key_Down);
            key(Qt::Key_Return);
            ASSERT_TRUE(processEventsUntil(
                [&] { return snackTexts().contains("Added \"red.mkv\" to favorites"); }))
                << snackTexts().join("|").toStdString();
        }
        // Each source is left before the next is opened, so a lookup by row name cannot find the
        // same clip on a screen below.
        app.router().pop();
        settle();
    }
    ASSERT_FALSE(davRedPicture.isEmpty());

    app.router().goToFavorites();
    QQuickItem* favourite = nullptr;
    const bool listed = processEventsUntil(
        [&] {
            QQuickItem* card = shown("favoriteTile_dav:/red.mkv");
            if (!card)
                card = shown("favoriteRow_dav:/red.mkv");
            favourite = card ? findVisualItem(card, "thumbnailPicture") : nullptr;
            return favourite && favourite->isVisible() && favourite->property("status").toInt() == 1;
        },
        20s);
    ASSERT_TRUE(listed);
    EXPECT_EQ(favourite->property("source").toUrl().toLocalFile(), davRedPicture);
    const QColor seen = drawnColour(favourite);
    EXPECT_LT(distance(seen, QColor(255, 0, 0)), 150) << seen.name().toStdString();
    // The cast checks nothing; it holds because this test has provided the real service in place
    // of the fixture's fake.
    auto& service = static_cast<BackgroundThumbnailService&>(c.read(smbThumbnailServiceProvider));
    // Its connections dropped and the server gone, the stalled file fails soon and stores nothing.
    relay.reset();
    ASSERT_TRUE(processEventsUntil([&] { return !service.state().isRunning; }, 60s));
    // Neither the text file nor the unanswered one may leave an entry, since no picture could be
    // made from them.
    EXPECT_FALSE(runTask(db->mediaRefDao().getMediaRefById("l1:/text.mkv")));
    EXPECT_FALSE(runTask(db->mediaRefDao().getMediaRefById("dav:/a-stall.mkv")));
}

} // namespace
} // namespace kestro::test

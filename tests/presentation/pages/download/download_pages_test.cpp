#include <QFileInfo>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/localization/locale_settings.h"
#include "data/database/app_database.h"
#include "data/database/daos/download_dao.h"
#include "data/database/database_providers.h"
#include "domain/download/download_providers.h"
#include "domain/download/stored_download_manager.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "presentation/pages/download/download_folder_page_model.h"
#include "presentation/pages/download/download_page_model.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/download/episode_select_sheet.h"
#include "presentation/widgets/download/player_download_dialog_model.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "router/app_router.h"
#include "router/route_pages.h"
#include "support/app_view_fixture.h"
#include "support/qml_warnings.h"
#include "support/qstring_printing.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/unowned.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// The downloads pages in the app's root view over a real SQLite file whose downloads table the
// test fills, with the app's own download manager over it; the player route shows an empty
// page. Keys go through the window, on a scripted clock.
class DownloadPagesTest : public TempDirTest {
protected:
    DownloadPagesTest() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        ProviderContainer& c = app.container();
        c.provide(databaseProvider, db);
        c.provide(routerProvider, unowned(app.router()));
        attachBuiltPages(app.router());
        app.router().attachPageUrl(QStringLiteral("player"),
                                   app.writeQml(QStringLiteral("StubPlayer.qml"),
                                                "import QtQuick\nItem { objectName: \"stubPlayer\" }\n"));
        root = temp.makeDir(QStringLiteral("Documents/Kestro/Downloads"));
    }
    ~DownloadPagesTest() override {
        if (app.container().exists(storedDownloadManagerProvider))
            app.container().read(storedDownloadManagerProvider).dispose();
    }

    // A row below the download folder; the status by name.
    QString seed(const QString& relative, const char* status, qint64 size = 0,
                 const QString& sourceType = QStringLiteral("emby")) {
        const QString id = QStringLiteral("id-") + QString::number(++seeded);
        DownloadsCompanion row = DownloadsCompanion::insert(
            id, QStringLiteral("src"), sourceType, QStringLiteral("/") + id,
            root + u'/' + relative, relative.section(u'/', -1));
        if (size > 0)
            row.fileSize = size;
        row.status = QString::fromLatin1(status);
        row.progress = QString::fromLatin1(status) == u"completed" ? 1.0 : 0.3;
        runTask(db->downloadDao().insertDownload(row));
        return id;
    }
    StoredDownloadManager& manager() {
        StoredDownloadManager& m = app.container().read(storedDownloadManagerProvider);
        runTask(m.ready());
        return m;
    }
    template <typename Model>
    Model* pageModel(const char* name) {
        QQuickItem* page = nullptr;
        if (!processEventsUntil([&] {
                page = nullptr;
                for (AppRoute* route : app.router().routes()) {
                    if (route->isCurrent())
                        page = findVisualItem(app.window().contentItem(), name);
                }
                return page && page->isVisible() && app.router().currentRoute() &&
                       !app.router().currentRoute()->isModal();
            })) {
            ADD_FAILURE() << "no " << name;
            return nullptr;
        }
        return qobject_cast<Model*>(page->property("model").value<QObject*>());
    }
    DownloadPageModel* openDownloads() {
        manager();
        app.router().push(QStringLiteral("/downloads"));
        return pageModel<DownloadPageModel>("downloadPage");
    }
    // The folder page on top of the stack.
    DownloadFolderPageModel* topFolder() {
        DownloadFolderPageModel* found = nullptr;
        processEventsUntil([&] {
            found = nullptr;
            AppRoute* current = app.router().currentRoute();
            if (!current || current->name() != u"download-folder")
                return false;
            std::vector<QQuickItem*> pending{app.window().contentItem()};
            while (!pending.empty() && !found) {
                QQuickItem* item = pending.back();
                pending.pop_back();
                for (QQuickItem* child : item->childItems())
                    pending.push_back(child);
                if (item->objectName() != u"downloadFolderPage")
                    continue;
                auto* model = qobject_cast<DownloadFolderPageModel*>(
                    item->property("model").value<QObject*>());
                if (model && model->route() == current)
                    found = model;
            }
            return found != nullptr;
        });
        return found;
    }
    void press(Qt::Key k) {
        clock.advance(500ms);
        QTest::keyPress(&app.window(), k);
    }
    void release(Qt::Key k) { QTest::keyRelease(&app.window(), k); }
    void key(Qt::Key k) {
        press(k);
        release(k);
    }
    QStringList routeNames() {
        QStringList names;
        for (AppRoute* route : app.router().routes())
            names << route->name();
        return names;
    }
    QStringList rowKeys(DownloadRowsModel* rows) {
        QStringList keys;
        for (const QVariantMap& row : rows->rows())
            keys << row.value("key").toString();
        return keys;
    }
    bool menuOpen() { return app.router().currentRoute()->isModal(); }
    void pressButton(const char* name) {
        QQuickItem* button = app.item(name);
        ASSERT_NE(button, nullptr);
        QMetaObject::invokeMethod(button, "pressed");
    }

    QmlWarnings warnings;
    ScriptedClock clock;
    ScriptedTimers timers{clock};
    ScopedInstance<ViewTimers> viewTimers{ViewTimers{timers.starter()}};
    std::shared_ptr<AppDatabase> db{AppDatabase::openFile(temp.filePath("kestro.db"))};
    AppViewFixture app;
    QString root;
    int seeded = 0;
};

constexpr qint64 kGiB = 1'073'741'824;
constexpr qint64 kMiB = 1'048'576;

TEST_F(DownloadPagesTest, GroupsOpenALevelAtATimeAndBackReturnsOne) {
    seed("Emby/Server/Show/Season 1/E01.mkv", "completed", kGiB);
    seed("Emby/Server/Show/Season 1/E02.mkv", "completed", 512 * kMiB);
    seed("Emby/Server/Show/Season 2/E01.mkv", "paused", 700 * kMiB);
    seed("Emby/Server/Movie (2020)/Movie.mkv", "completed", 512 * kMiB);
    DownloadPageModel* page = openDownloads();
    ASSERT_NE(page, nullptr);

    // Completed sizes only; the paused one adds nothing.
    EXPECT_EQ(page->storageUsed(), "2.00 GB");
    EXPECT_EQ(page->completedCount(), 3);
    EXPECT_EQ(rowKeys(page->groups()),
              (QStringList{"Downloads/Emby/Server/Movie (2020)", "Downloads/Emby/Server/Show"}));
    EXPECT_TRUE(app.item("downloadStorageCard")->isVisible());
    EXPECT_EQ(app.item("downloadStorageUsed")->property("text"), "2.00 GB");
    EXPECT_EQ(app.item("downloadGroupCount")->property("text"), "2");

    // The first card has the focus; down moves to the series, select opens it.
    ASSERT_TRUE(processEventsUntil([&] {
        return app.focused() == "downloadGroup_Downloads/Emby/Server/Movie (2020)";
    })) << app.focused();
    key(Qt::Key_Down);
    ASSERT_TRUE(processEventsUntil(
        [&] { return app.focused() == "downloadGroup_Downloads/Emby/Server/Show"; }))
        << app.focused();
    key(Qt::Key_Return);
    DownloadFolderPageModel* show = topFolder();
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->title(), "Show");
    EXPECT_EQ(rowKeys(show->entries()), (QStringList{"folder:Season 1", "folder:Season 2"}));
    EXPECT_EQ(show->batchControl(), "resume") << "the whole group's control";
    const QVariantMap season1 = show->entries()->row(0);
    EXPECT_EQ(season1.value("badge"), "2/2 · 1.50 GB");
    EXPECT_FALSE(season1.value("showsControls").toBool()) << "all completed";
    EXPECT_FALSE(season1.value("showsBar").toBool());
    EXPECT_EQ(show->entries()->row(1).value("control"), "resume");

    // The first folder has the focus and opens its own level.
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "downloadFolderTile_Season 1"; }))
        << app.focused();
    key(Qt::Key_Return);
    DownloadFolderPageModel* level = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        level = topFolder();
        return level && level != show;
    }));
    EXPECT_EQ(level->title(), "Season 1");
    EXPECT_EQ(level->folder().subPath, "Season 1");
    EXPECT_EQ(rowKeys(level->entries()).size(), 2);
    EXPECT_EQ(routeNames(), (QStringList{"home", "downloads", "download-folder", "download-folder"}));

    key(Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == 3; }));
    EXPECT_EQ(topFolder(), show);
    key(Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return routeNames().size() == 2; }));
    EXPECT_EQ(app.router().currentRoute()->name(), "downloads");
}

TEST_F(DownloadPagesTest, AHeldSelectOpensTheOptionsAShortOneOpensAStrayReleaseDoesNothing) {
    seed("Emby/Server/Movie (2020)/Movie.mkv", "completed", kMiB);
    DownloadPageModel* page = openDownloads();
    ASSERT_NE(page, nullptr);
    const std::string card = "downloadGroup_Downloads/Emby/Server/Movie (2020)";
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == card; })) << app.focused();

    // A release without its press opens nothing.
    release(Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_EQ(routeNames(), (QStringList{"home", "downloads"}));

    // Held 600 ms: the options, on release, titled with the folder's name; all items are
    // completed, so Play All and Clear All only.
    press(Qt::Key_Return);
    clock.advance(600ms);
    EXPECT_FALSE(menuOpen()) << "not while held";
    release(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return menuOpen(); }));
    QQuickItem* title = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (title = findVisualItem(app.window().contentItem(), "tvMenuTitle")); }));
    EXPECT_EQ(title->property("text"), "Movie (2020)");
    EXPECT_NE(findVisualItem(app.window().contentItem(), "tvMenuRow1"), nullptr);
    EXPECT_EQ(findVisualItem(app.window().contentItem(), "tvMenuRow2"), nullptr);
    key(Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return !menuOpen(); }));

    // Released at 599 ms: the group opens.
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == card; })) << app.focused();
    press(Qt::Key_Return);
    clock.advance(599ms);
    release(Qt::Key_Return);
    ASSERT_NE(topFolder(), nullptr);
}

TEST_F(DownloadPagesTest, DeleteAllOfTheMenuEmptiesTheGroupAndClosesItsPage) {
    const QString movie = seed("Emby/Server/Movie (2020)/Movie.mkv", "completed", kMiB);
    seed("Emby/Server/Other (2021)/Other.mkv", "failed");
    DownloadPageModel* page = openDownloads();
    ASSERT_NE(page, nullptr);
    page->openGroup("Downloads/Emby/Server/Movie (2020)");
    DownloadFolderPageModel* folder = topFolder();
    ASSERT_NE(folder, nullptr);
    const QString file = root + "/Emby/Server/Movie (2020)/Movie.mkv";
    temp.writeFile("Documents/Kestro/Downloads/Emby/Server/Movie (2020)/Movie.mkv", "x");

    folder->openMenu();
    ASSERT_TRUE(processEventsUntil([&] { return menuOpen(); }));
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "tvMenuRow0"; })) << app.focused();
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil(
        [&] { return findVisualItem(app.window().contentItem(), "downloadConfirmDialog"); }));
    EXPECT_EQ(app.item("downloadConfirmMessage")->property("text"),
              "Delete all 1 downloads in this folder? This action cannot be undone.");
    pressButton("downloadConfirmAccept");
    ASSERT_TRUE(processEventsUntil([&] { return routeNames() == QStringList{"home", "downloads"}; }))
        << routeNames().join(",").toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return page->groups()->count() == 1; }));
    EXPECT_EQ(rowKeys(page->groups()), QStringList{"Downloads/Emby/Server/Other (2021)"});
    EXPECT_FALSE(QFileInfo::exists(file));
    for (const DownloadItem& item : manager().snapshot().downloads)
        EXPECT_NE(item.id, movie);
}

TEST_F(DownloadPagesTest, ALevelPlaysItsCompletedFilesFromTheChosenOne) {
    seed("Emby/Server/Show/Season 1/Show S01E01.mkv", "completed", kMiB);
    seed("Emby/Server/Show/Season 1/Show S01E02.mkv", "completed", kMiB);
    seed("Emby/Server/Show/Season 1/Show S01E03.mkv", "completed", kMiB);
    seed("Emby/Server/Show/Season 1/Show S01E04.mkv", "failed");
    seed("Emby/Server/Show/Season 1/Extras/Making of.mkv", "completed", kMiB);
    manager();
    app.router().push("/downloads/folder", QVariant::fromValue(DownloadFolderArgs{
                                               "Downloads/Emby/Server/Show", "Show", "Season 1"}));
    DownloadFolderPageModel* level = topFolder();
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->entries()->count(), 5);
    EXPECT_EQ(level->entries()->row(0).value("key"), "folder:Extras") << "folders first";
    EXPECT_EQ(level->entries()->row(4).value("statusText"), "Failed");

    // The failed file starts nothing.
    level->openEntry(4);
    QTest::qWait(20);
    EXPECT_EQ(app.router().currentRoute()->name(), "download-folder");

    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "downloadFolderTile_Extras"; }))
        << app.focused();
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "downloadTaskTap"; })) << app.focused();
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return app.router().currentRoute()->name() == u"player"; }));
    const PlayQueueState queue = app.container().read(playQueueProvider).state();
    ASSERT_EQ(queue.items.size(), 3u) << "the level's completed files, no subfolder";
    EXPECT_EQ(queue.currentIndex, 1);
    const auto* item =
        static_cast<const PlayerMediaItem*>(app.router().currentRoute()->extra().constData());
    EXPECT_EQ(item->url(), "file://" + root + "/Emby/Server/Show/Season 1/Show S01E02.mkv");
    EXPECT_EQ(queue.items[0].title(), "Show S01E01.mkv");
}

TEST_F(DownloadPagesTest, EpisodeSheetHandsOverTapOrderWithTenColumns) {
    std::vector<EpisodeSelectItem> items;
    for (qint64 n = 1; n <= 12; ++n) {
        EpisodeSelectItem item;
        item.sourceId = "src";
        item.sourcePath = "/e" + QString::number(n);
        item.episodeNumber = n;
        if (n == 1)
            item.downloadStatus = DownloadStatus::completed;
        if (n == 3) {
            item.downloadStatus = DownloadStatus::downloading;
            item.downloadProgress = 0.4;
        }
        items.push_back(item);
    }
    std::vector<qint64> chosen;
    int confirms = 0;
    const SharedFuture<void> shown = startTask(showEpisodeSelectSheet(
        app.router(), items,
        [&](std::vector<EpisodeSelectItem> picked) {
            ++confirms;
            for (const EpisodeSelectItem& item : picked)
                chosen.push_back(item.episodeNumber);
        },
        "Season 1", "Show"));
    QQuickItem* grid = nullptr;
    ASSERT_TRUE(processEventsUntil(
        [&] { return (grid = findVisualItem(app.window().contentItem(), "episodeSelectGrid")); }));
    EXPECT_EQ(grid->property("columns").toInt(), 10) << "held at 10 on the wide window";
    EXPECT_EQ(app.item("episodeSelectSubtitle")->property("text"), "Show · Season 1");
    EXPECT_EQ(app.item("episodeSelectButtonText")->property("text"), "Select Episodes to Download");

    // The completed tile takes nothing; the running one shows its ring.
    EXPECT_FALSE(app.item("episodeTile_0")->property("canRequestFocus").toBool());
    EXPECT_TRUE(app.item("episodeTileRing_2")->isVisible());
    // A toggle rebuilds no tile, so the chosen one keeps the focus.
    app.item("episodeTile_4")->forceActiveFocus();
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "episodeTile_4"; }));
    app.item("episodeTile_1")->forceActiveFocus();
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil(
        [&] { return app.item("episodeSelectBadge")->property("text") == "2 selected"; }));
    EXPECT_EQ(app.item("episodeSelectButtonText")->property("text"), "Download 2 Episodes");
    app.item("episodeSelectConfirm")->forceActiveFocus();
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return shown.isFinished(); }));
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(chosen, (std::vector<qint64>{5, 2}));
    EXPECT_FALSE(app.router().currentRoute()->isModal());
}

PlayerMediaItem playingItem(const QString& path) {
    return PlayerMediaItem(QStringLiteral("http://127.0.0.1:9/x"), path.section(u'/', -1),
                           QStringLiteral("src"), path);
}

TEST_F(DownloadPagesTest, ThePlayersDownloadRowActsOnTheRecordOfTheItemThatPlays) {
    const QString failed = seed("Emby/Server/F (2020)/F.mkv", "failed");
    const QString done = seed("Emby/Server/D (2020)/D.mkv", "completed", kMiB);
    StoredDownloadManager& downloads = manager();
    QStringList snacks;
    QObject page;
    auto tap = [&](const QString& id) {
        QString path;
        for (const DownloadItem& item : downloads.snapshot().downloads) {
            if (item.id == id)
                path = item.sourcePath;
        }
        return startTask(handlePlayerDownloadTap(app.container(), playingItem(path), &page,
                                                 [&](QString text) { snacks << text; }));
    };

    // A failed download is retried, and says so.
    SharedFuture<void> tapped = tap(failed);
    ASSERT_TRUE(processEventsUntil([&] { return tapped.isFinished(); }));
    EXPECT_EQ(snacks, QStringList{"Retrying download..."});

    // A finished one shows "Downloaded"; Delete asks first, then removes it and closes.
    tapped = tap(done);
    ASSERT_TRUE(processEventsUntil(
        [&] { return findVisualItem(app.window().contentItem(), "playerDownloadDialog"); }));
    EXPECT_EQ(app.item("playerDownloadDialogTitle")->property("text"), "Downloaded");
    pressButton("playerDownloadDialogDelete");
    ASSERT_TRUE(processEventsUntil(
        [&] { return findVisualItem(app.window().contentItem(), "downloadConfirmDialog"); }));
    EXPECT_EQ(app.item("downloadConfirmTitle")->property("text"), "Delete Download?");
    pressButton("downloadConfirmAccept");
    ASSERT_TRUE(processEventsUntil([&] { return tapped.isFinished(); }));
    ASSERT_TRUE(processEventsUntil([&] { return downloads.snapshot().downloads.size() == 1; }));
    EXPECT_EQ(downloads.snapshot().downloads.front().id, failed);
    EXPECT_FALSE(app.router().currentRoute()->isModal());

    // With two queued items the queue sheet opens instead.
    app.container().read(playQueueProvider).setQueue({playingItem("/a"), playingItem("/b")}, 0);
    tapped = tap(failed);
    ASSERT_TRUE(processEventsUntil(
        [&] { return findVisualItem(app.window().contentItem(), "queueDownloadSheet"); }));
    app.router().removeRoute(app.router().currentRoute());
    ASSERT_TRUE(processEventsUntil([&] { return tapped.isFinished(); }));
    EXPECT_EQ(snacks.size(), 1);
}

} // namespace
} // namespace kestro::test

// Downloads end to end in the app's window, over the app's own download slots and a real
// library file: the title page's Download and its season sheet queue a film and two episodes
// from the fake Emby server, the player's More → Download fetches the WebDAV file it plays from
// rclone behind a login while the downloads page follows it, and the film, the file and an
// episode with its subtitle then play from their folder pages with the servers down.
#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <set>

#include "app/download_slots.h"
#include "core/localization/locale_settings.h"
#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "data/database/daos/source_dao.h"
#include "data/database/database_providers.h"
#include "domain/download/download_providers.h"
#include "domain/download/stored_download_manager.h"
#include "domain/playback/player_media_item.h"
#include "domain/sources/emby/emby_adapter.h"
#include "domain/sources/source_providers.h"
#include "domain/sources/webdav/webdav_adapter.h"
#include "presentation/pages/download/download_folder_page_model.h"
#include "presentation/pages/download/download_page_model.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/download/episode_select_sheet.h"
#include "router/app_router.h"
#include "router/route_pages.h"
#include "support/app_log_tail.h"
#include "support/app_player_session.h"
#include "support/app_view_fixture.h"
#include "support/clip_maker.h"
#include "support/console_capture.h"
#include "support/fake_media_server.h"
#include "support/media_server_sources.h"
#include "support/rclone_sources.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/unowned.h"
#include "support/unscripted_sources.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// A film and a series of one season with three episodes, in the servers' wire shape; the
// second episode's playback answer (fixtures' playback/dl-ep-2.json) has an external subtitle.
std::vector<Json> filmAndShow() {
    std::vector<Json> items{
        {{"Name", "Film"}, {"Id", "film"}, {"Type", "Movie"}, {"IsFolder", false},
         {"ParentId", "lib-movies"}, {"RunTimeTicks", 100000000LL}, {"MediaType", "Video"},
         {"LocationType", "FileSystem"}},
        {{"Name", "Show"}, {"Id", "show"}, {"Type", "Series"}, {"IsFolder", true},
         {"ParentId", "lib-shows"}, {"LocationType", "FileSystem"}},
        {{"Name", "Season 1"}, {"Id", "s1"}, {"Type", "Season"}, {"IsFolder", true},
         {"ParentId", "show"}, {"SeriesId", "show"}, {"SeriesName", "Show"}, {"IndexNumber", 1},
         {"LocationType", "FileSystem"}}};
    for (int n = 1; n <= 3; ++n)
        items.push_back({{"Name", "Episode " + std::to_string(n)},
                         {"Id", "dl-ep-" + std::to_string(n)},
                         {"Type", "Episode"},
                         {"IsFolder", false},
                         {"ParentId", "s1"},
                         {"SeriesId", "show"},
                         {"SeriesName", "Show"},
                         {"SeasonId", "s1"},
                         {"IndexNumber", n},
                         {"ParentIndexNumber", 1},
                         {"RunTimeTicks", 100000000LL},
                         {"MediaType", "Video"},
                         {"LocationType", "FileSystem"}});
    return items;
}

class DownloadsEndToEndTest : public TempDirTest {
protected:
    void SetUp() override {
        LocaleSettings::instance().setLocale(AppLocale::en);
        // A clip the player can open while it is still coming.
        temp.makeDir(QStringLiteral("dav/Films"));
        const QString nightClip = ClipMaker(temp.path()).make(ClipPlan{.duration = 30s},
                                                              QStringLiteral("dav/Films/Night.mkv"));
        night = temp.readFile(QDir(temp.path()).relativeFilePath(nightClip));
        RcloneWebDav::Options slow;
        slow.bandwidthLimit = QStringLiteral("192k"); // seconds for the file
        ASSERT_TRUE(dav.start(temp.filePath("dav"), temp.filePath("rclone.conf"), slow))
            << dav.error().toStdString();
        ProviderContainer& c = app.container();
        std::shared_ptr<AppDatabase> db(AppDatabase::openFile(temp.filePath(QStringLiteral("kestro.db"))));
        // The library's rows name the sources, as the download folders do.
        const Timestamp added = Timestamp::fromMicros(1'705'312'810'000'000, true);
        runTask(db->sourceDao().insertSource(SourcesCompanion::insert(
            QStringLiteral("src-1"), QStringLiteral("Den"), QStringLiteral("emby"), "{}", added, added)));
        // The WebDAV row as the repository keeps it: its password sealed apart, so none here.
        nlohmann::ordered_json davRow = rcloneWebDavSource(dav).config;
        davRow.erase(WebdavConfig::kPasswordKey);
        runTask(db->sourceDao().insertSource(SourcesCompanion::insert(
            QStringLiteral("dav-1"), QStringLiteral("NAS"), QStringLiteral("webdav"),
            QString::fromStdString(davRow.dump()), added, added)));
        c.provide(databaseProvider, db);
        c.provide(routerProvider, unowned(app.router()));
        attachBuiltPages(app.router());
        // The title page's Download buttons stand in its portrait layout.
        app.window().resize(560, 900);

        const QString clip =
            ClipMaker(temp.path()).make(ClipPlan{.duration = 10s}, QStringLiteral("clip.mkv"));
        for (const char* id : {"film", "dl-ep-1", "dl-ep-2", "dl-ep-3"})
            server.serveClip(id, clip);
        server.addItems(filmAndShow());
        MediaSource emby = mediaServerSource(server);
        emby.name = QStringLiteral("Den");
        manager->adapters["src-1"] = std::make_shared<EmbyAdapter>(emby, SavedLoginObserver{});
        manager->sources.insert(emby.id, emby);

        const MediaSource webdav = rcloneWebDavSource(dav);
        manager->adapters[webdav.id] = std::make_shared<WebDavAdapter>(webdav);
        manager->sources.insert(webdav.id, webdav);
        c.provide(sourceManagerProvider, std::static_pointer_cast<SourceManager>(manager));

        provideDownloadSlots(c);
        beginDownloads(c);
    }
    void TearDown() override {
        if (app.container().exists(storedDownloadManagerProvider))
            app.container().read(storedDownloadManagerProvider).dispose();
    }

    StoredDownloadManager& downloads() {
        return app.container().read(storedDownloadManagerProvider);
    }
    QQuickItem* shown(const QString& name) {
        QQuickItem* item = findVisualItem(app.window().contentItem(), name);
        return item && item->isVisible() ? item : nullptr;
    }
    template <typename Model> Model* pageModel(const QString& name) {
        QQuickItem* page = nullptr;
        if (!processEventsUntil([&] { return (page = shown(name)) != nullptr; }, 20s))
            return nullptr;
        return qobject_cast<Model*>(page->property("model").value<QObject*>());
    }
    // Opens the title page of `itemId` and, once its control `name` shows, sends it `signal`.
    bool activateOnTitlePage(const char* itemId, const char* name, const char* signal) {
        app.router().push(QStringLiteral("/source/src-1/detail/") + QLatin1String(itemId));
        QQuickItem* control = nullptr;
        if (!processEventsUntil([&] { return (control = shown(QLatin1String(name))) != nullptr; }, 20s))
            return false;
        return QMetaObject::invokeMethod(control, signal);
    }
    void backHome() {
        while (app.router().currentRoute() && app.router().currentRoute()->name() != u"home")
            app.router().popRouteAndAbove(app.router().currentRoute());
    }
    // Opens the downloads page's group whose key holds `keyPart` and plays the first of its
    // `files` from the group's folder page; answers the playing page, or nullptr with a failure.
    PlayerPageController* playFromGroup(const QString& keyPart, int files = 1) {
        app.router().push(QStringLiteral("/downloads"));
        auto* page = pageModel<DownloadPageModel>(QStringLiteral("downloadPage"));
        QString key;
        if (!page || !processEventsUntil([&] {
                for (const QVariantMap& row : page->groups()->rows()) {
                    if (row.value("key").toString().contains(keyPart))
                        key = row.value("key").toString();
                }
                return !key.isEmpty();
            })) {
            ADD_FAILURE() << "no group holding " << keyPart.toStdString();
            return nullptr;
        }
        page->openGroup(key);
        DownloadFolderPageModel* folder = nullptr;
        if (!processEventsUntil([&] {
                AppRoute* current = app.router().currentRoute();
                if (!current || current->name() != u"download-folder")
                    return false;
                folder = pageModel<DownloadFolderPageModel>(QStringLiteral("downloadFolderPage"));
                return folder && folder->entries()->count() == files;
            }, 20s)) {
            ADD_FAILURE() << "no folder page of " << files << " files for " << key.toStdString();
            return nullptr;
        }
        folder->openEntry(0);
        return player.waitUntilPlaying();
    }
    std::optional<DownloadItem> downloadOf(const QString& sourcePath) {
        for (const DownloadItem& item : downloads().snapshot().downloads) {
            if (item.sourcePath == sourcePath)
                return item;
        }
        return std::nullopt;
    }
    std::size_t streamReads() const {
        std::size_t reads = 0;
        for (const MediaServerRequest& r : server.journal())
            reads += r.route.size() > 7 && r.route.ends_with("/stream");
        return reads;
    }

    ScopedInstance<AppStorageResolution> storage{AppStorageResolution{}};
    AppLogTail log;
    FakeMediaServer server{MediaServerKind::Emby};
    RcloneWebDav dav;
    AppViewFixture app;
    AppPlayerSession player{app};
    std::shared_ptr<SourceMapSourceManager> manager = std::make_shared<SourceMapSourceManager>();
    QByteArray night;
};

TEST_F(DownloadsEndToEndTest, TitlePageSeasonSheetAndPlayerQueueThemAndTheCopiesPlayWithTheServersDown) {
    // The player's More → Download of the WebDAV file it plays, with its login.
    const PlayerMediaItem file(QStringLiteral("/Films/Night.mkv"), QStringLiteral("Night.mkv"),
                               QStringLiteral("dav-1"), QStringLiteral("/Films/Night.mkv"));
    app.router().goToPlayer(QVariant::fromValue(file));
    PlayerPageController* streaming = player.waitUntilPlaying();
    ASSERT_NE(streaming, nullptr);
    QMetaObject::invokeMethod(player.view()->actions(), "showMoreMenu");
    ASSERT_TRUE(processEventsUntil([&] {
        QQuickItem* row = shown(QStringLiteral("tvMenuRow1"));
        return row && row->property("title").toString() == u"Download";
    }));
    QTest::qWait(500); // a row that just took the focus ignores select for 400 ms
    QTest::keyClick(&app.window(), Qt::Key_Down);
    QTest::qWait(500);
    QTest::keyClick(&app.window(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil(
        [&] { return downloadOf(QStringLiteral("/Films/Night.mkv")).has_value(); }, 20s));
    ASSERT_TRUE(player.close(streaming));

    // The downloads page follows it.
    app.router().push(QStringLiteral("/downloads"));
    DownloadPageModel* page = pageModel<DownloadPageModel>(QStringLiteral("downloadPage"));
    ASSERT_NE(page, nullptr);
    std::set<double> shownFractions;
    const auto webDavDone = [&] {
        for (const QVariantMap& row : page->groups()->rows()) {
            if (!row.value("key").toString().contains(u"/Other/"))
                continue;
            const double average = row.value("average").toDouble();
            if (average > 0 && average < 1)
                shownFractions.insert(average);
            if (row.value("allCompleted").toBool())
                return true;
        }
        return false;
    };
    ASSERT_TRUE(processEventsUntil(webDavDone, 20s));
    EXPECT_GE(shownFractions.size(), 2u) << "the card's progress moved while it ran";
    const std::optional<DownloadItem> fetched = downloadOf(QStringLiteral("/Films/Night.mkv"));
    ASSERT_TRUE(fetched);
    EXPECT_EQ(temp.readFile(QDir(temp.path()).relativeFilePath(fetched->localPath)), night);
    app.router().popRouteAndAbove(app.router().currentRoute());

    // The title page's Download queues the film.
    ASSERT_TRUE(activateOnTitlePage("film", "detail-action-download", "activated"));
    ASSERT_TRUE(processEventsUntil([&] { return downloadOf(QStringLiteral("/film")).has_value(); }));
    app.router().popRouteAndAbove(app.router().currentRoute());

    // The season sheet queues two episodes.
    ASSERT_TRUE(activateOnTitlePage("show", "detailSeasonsDownload", "select"));
    ASSERT_TRUE(processEventsUntil([&] { return app.router().currentRoute()->isModal(); }, 20s));
    auto* sheet = app.router().currentRoute()->findChild<EpisodeSelectSheetModel*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->selection().items().size(), 3u);
    sheet->toggle(1);
    sheet->toggle(2);
    sheet->confirm();
    ASSERT_TRUE(processEventsUntil([&] {
        return downloadOf(QStringLiteral("/dl-ep-2")) && downloadOf(QStringLiteral("/dl-ep-3"));
    }, 20s));
    EXPECT_FALSE(downloadOf(QStringLiteral("/dl-ep-1")));

    // All three complete; the episodes lie in their series' folder.
    ASSERT_TRUE(processEventsUntil([&] {
        for (const QString& path : {QStringLiteral("/film"), QStringLiteral("/dl-ep-2"), QStringLiteral("/dl-ep-3")}) {
            const std::optional<DownloadItem> item = downloadOf(path);
            if (!item || item->status != DownloadStatus::completed)
                return false;
        }
        return true;
    }, 30s));
    EXPECT_TRUE(downloadOf(QStringLiteral("/film"))->localPath.contains(u"/Den/Film/"));
    const QString episode = downloadOf(QStringLiteral("/dl-ep-2"))->localPath;
    EXPECT_TRUE(episode.contains(u"/Den/Show/")) << episode.toStdString();
    // The episode's external subtitle comes beside it once it is done.
    const QDir episodeFolder = QFileInfo(episode).dir();
    ASSERT_TRUE(processEventsUntil(
        [&] { return !episodeFolder.entryList({QStringLiteral("*.srt")}, QDir::Files).isEmpty(); }));

    // With the server's streams down the film plays from its folder page, from the copy; with
    // the server and rclone gone, so do the film, the WebDAV file and the episode.
    server.fault("GET", QStringLiteral("/Videos/.*/stream"), {.status = 503});
    const std::size_t readsBefore = streamReads();
    backHome();
    PlayerPageController* playing = playFromGroup(QStringLiteral("/Den/Film"));
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(streamReads(), readsBefore) << "nothing was asked of the server's streams";
    ASSERT_TRUE(player.close(playing));
    server.stop();
    backHome();
    playing = playFromGroup(QStringLiteral("/Den/Film"));
    ASSERT_NE(playing, nullptr);
    ASSERT_TRUE(player.close(playing));
    dav.stop();
    backHome();
    playing = playFromGroup(QStringLiteral("/Other/"));
    ASSERT_NE(playing, nullptr);
    ASSERT_TRUE(player.close(playing));
    // And the episode, with the subtitle beside it.
    backHome();
    ConsoleCapture console;
    playing = playFromGroup(QStringLiteral("/Den/Show"), 2);
    ASSERT_NE(playing, nullptr);
    EXPECT_TRUE(processEventsUntil([&] {
        return !console.lines.filter(QStringLiteral("[Subtitle] Loading local subtitle: ")).isEmpty();
    })) << console.lines.join(u'\n').toStdString();
    const QStringList offline = log.lines(QStringLiteral("Playing from local file: "));
    ASSERT_EQ(offline.size(), 4) << log.lines().join(u'\n').toStdString();
    const auto playedPath = [](const QString& line) {
        return line.section(QStringLiteral("Playing from local file: "), 1);
    };
    EXPECT_EQ(playedPath(offline[1]), playedPath(offline[0])) << "the film again, its server gone";
    EXPECT_TRUE(offline[2].endsWith(u"/Night.mkv")) << offline[2].toStdString();
    EXPECT_TRUE(offline[3].endsWith(QFileInfo(episode).fileName())) << offline[3].toStdString();
    ASSERT_TRUE(player.close(playing));
}

} // namespace
} // namespace kestro::test

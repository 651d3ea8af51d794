// The whole app as a user starts it: the Kestro executable in a real X window under Xvfb.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <gtest/gtest.h>

#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "data/database/daos/pending_report_dao.h"
#include "data/database/daos/playlist_dao.h"
#include "data/database/daos/source_dao.h"
#include "support/child_process.h"
#include "support/fake_media_server.h"
#include "support/media_server_sources.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/x_window_helper.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

const QByteArray kFirstFrameLine = "[Startup] first frame of the root view";

class KestroProcessTest : public TempDirTest {
protected:
    void SetUp() override { kestro.useAppDirs(temp.path()); }

    QString logFile() const { return xdg.appDataDir() + QStringLiteral("/logs/kestro_log.txt"); }

    QByteArray readLog() const {
        QFile file(logFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ChildProcess kestro;
};

TEST_F(KestroProcessTest, StartsThemedLogsAndQuitsWhenItsWindowIsClosed) {
    ASSERT_TRUE(kestro.start()) << qPrintable(kestro.errorString());
    ASSERT_TRUE(kestro.waitForStandardError(kFirstFrameLine, 30s))
        << kestro.standardError().constData();

    XWindowHelper x;
    const auto window = x.waitForPid(kestro.pid(), 10s);
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(x.title(*window), QStringLiteral("Kestro"));

    // Xvfb has no window manager, so the minimum size is only a hint the test can read.
    EXPECT_EQ(x.minimumSize(*window), QSize(960, 600));
    const QRect geometry = x.geometry(*window);
    EXPECT_GE(geometry.width(), 960);
    EXPECT_GE(geometry.height(), 600);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_NEAR(geometry.center().x(), screen.center().x(), 2);
    EXPECT_NEAR(geometry.center().y(), screen.center().y(), 2);

    // The root view paints the theme's navy background, which the home page's backdrop dims
    // (the first frame may still be on its way to the X server when its line is written).
    QColor centre;
    const auto themed = [&] {
        return centre.isValid() && centre.blue() > centre.red() && centre.blue() > centre.green() &&
               centre.blue() <= 0x2a && centre.red() < 0x10;
    };
    processEventsUntil(
        [&] {
            const QImage shot = QGuiApplication::primaryScreen()->grabWindow(WId(*window)).toImage();
            centre = shot.isNull() ? QColor() : shot.pixelColor(shot.width() / 2, shot.height() / 2);
            return themed();
        },
        5s);
    EXPECT_TRUE(themed()) << centre.name().toStdString();

    // The first flush comes five seconds after the log started.
    processEventsUntil([&] { return readLog().contains("Log service initialized"); }, 15s);
    EXPECT_TRUE(readLog().contains("[INFO] [FileLogService] Log service initialized"))
        << readLog().constData();

    ASSERT_TRUE(x.acceptsDeleteWindow(*window));
    ASSERT_TRUE(x.sendDeleteWindow(*window));
    ASSERT_TRUE(kestro.waitForExit(20s));
    EXPECT_TRUE(kestro.exitedNormally());
    EXPECT_EQ(kestro.exitCode(), 0) << kestro.standardError().constData();
}

// A library left by an earlier run: a Jellyfin source on the fake (its token still in the
// row, as older versions kept it), a progress report the server missed and a liked item of
// that server. Start-up replays the report without waiting on it for its first frame, and
// moves the like to the server once the first frame is up.
TEST_F(KestroProcessTest, StartUpReplaysAMissedReportAndMovesALikedServerItemToTheServer) {
    FakeMediaServer server(MediaServerKind::Jellyfin);
    const MediaSource source = mediaServerSource(server);
    const Timestamp recorded = Timestamp::fromMicros(1'705'312'810'000'000, true);
    QString databaseFile;
    {
        ScopedInstance<AppStorageResolution> fresh{AppStorageResolution{}};
        databaseFile = runTask(AppStorage::databaseFile());
        std::unique_ptr<AppDatabase> db = AppDatabase::openFile(databaseFile);
        runTask(db->sourceDao().insertSource(SourcesCompanion::insert(
            source.id, QStringLiteral("Den"), QStringLiteral("jellyfin"),
            QString::fromStdString(source.config.dump()), recorded, recorded)));
        runTask(db->pendingReportDao().enqueue(source.id, QStringLiteral("movie-3"), 21'000,
                                               recorded));
        runTask(db->playlistDao().addItemToPlaylist(PlaylistItemsCompanion::insert(
            QStringLiteral("liked"), source.id + QStringLiteral(":/movie-2"), 0, recorded)));
    }
    // The replay's answer is held until the first frame is up: a start-up that waited for the
    // flush would never draw it.
    server.fault("POST", QString::fromStdString(server.userRoute("Ana", "/Items/movie-3/UserData")),
                 {.hold = true});

    ASSERT_TRUE(kestro.start()) << qPrintable(kestro.errorString());
    ASSERT_TRUE(kestro.waitForStandardError(kFirstFrameLine, 30s))
        << kestro.standardError().constData();
    const std::string replayRoute = server.userRoute("Ana", "/Items/movie-3/UserData");
    ASSERT_TRUE(processEventsUntil([&] { return !server.journalOf(replayRoute).empty(); }, 20s))
        << kestro.standardError().constData();
    server.releaseHeld();
    const std::vector<MediaServerRequest> replays = server.journalOf(replayRoute);
    ASSERT_EQ(replays.size(), 1u);
    EXPECT_EQ(replays[0].method, "POST");
    EXPECT_EQ(replays[0].json, (nlohmann::ordered_json{{"PlaybackPositionTicks", 210'000'000},
                                                       {"LastPlayedDate", "2024-01-15T10:00:10.000Z"}}))
        << replays[0].body;

    const std::string favouriteRoute = server.userRoute("Ana", "/FavoriteItems/movie-2");
    ASSERT_TRUE(processEventsUntil([&] { return !server.journalOf(favouriteRoute).empty(); }, 20s))
        << kestro.standardError().constData();
    EXPECT_EQ(server.journalOf(favouriteRoute).front().method, "POST");
    EXPECT_TRUE(server.userData("user-ana", "movie-2").value("IsFavorite", false));

    XWindowHelper x;
    const auto window = x.waitForPid(kestro.pid(), 10s);
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(x.sendDeleteWindow(*window));
    ASSERT_TRUE(kestro.waitForExit(20s));
    EXPECT_EQ(kestro.exitCode(), 0) << kestro.standardError().constData();

    // The delivered report left the queue, the moved like left the liked list.
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(databaseFile);
    EXPECT_TRUE(runTask(db->pendingReportDao().getAll()).empty());
    EXPECT_TRUE(runTask(db->playlistDao().getPlaylistItems(QStringLiteral("liked"))).empty());
}

TEST_F(KestroProcessTest, AMissingAppLibraryEndsWithANonZeroExit) {
    // The host and the libraries it links, without App beside them.
    TempDir bin;
    const QDir built = QFileInfo(kestroExecutablePath()).dir();
    for (const char* name : {"libkestro_toolkit.so", "libkestro_keystore.so"}) {
        ASSERT_TRUE(QFile::copy(built.filePath(QLatin1String(name)), bin.filePath(QLatin1String(name))));
    }
    const QString copy = bin.filePath(QStringLiteral("Kestro"));
    ASSERT_TRUE(QFile::copy(kestroExecutablePath(), copy));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
    ChildProcess lonely(copy);
    lonely.useAppDirs(temp.path());
    ASSERT_TRUE(lonely.start());
    ASSERT_TRUE(lonely.waitForExit(20s));
    EXPECT_NE(lonely.exitCode(), 0);
    EXPECT_TRUE(lonely.standardError().contains("cannot load App")) << lonely.standardError().constData();
}

} // namespace
} // namespace kestro::test

// Downloads survive the process being killed: the real Kestro executable, killed with SIGKILL
// mid-transfer, resumes each download from its partial file at the next start.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <gtest/gtest.h>
#include <httplib.h>
#include <random>

#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "data/database/daos/download_dao.h"
#include "data/database/daos/source_dao.h"
#include "data/models/webdav_config.h"
#include "domain/download/download_storage.h"
#include "support/child_process.h"
#include "support/fake_media_server.h"
#include "support/loopback_http_server.h"
#include "support/media_server_sources.h"
#include "support/rclone_webdav.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

const QByteArray kKillFirstFrameLine = "[Startup] first frame of the root view";
constexpr std::size_t kKillTrickleChunk = 8 * 1024;
constexpr auto kKillTrickleInterval = 25ms; // 320 KiB a second

// Sits in front of rclone: journals each request, forwards it with rclone's login and trickles
// the answer back, so a download through it takes long enough to be killed in.
HttpReply relayToRclone(const RcloneWebDav& dav, const RecordedRequest& request) {
    httplib::Client upstream("127.0.0.1", dav.port());
    upstream.set_basic_auth(dav.options().user.toStdString(), dav.options().password.toStdString());
    httplib::Request forwarded;
    // A HEAD is asked as a GET, so that the announced length is the file's.
    forwarded.method = request.method == "HEAD" ? "GET" : request.method;
    forwarded.path = request.target;
    for (const char* name : {"Range", "If-Range", "Depth", "Content-Type"}) {
        if (request.hasHeader(name))
            forwarded.headers.emplace(name, request.header(name));
    }
    forwarded.body = request.body;
    const httplib::Result answer = upstream.send(forwarded);
    if (!answer)
        return HttpReply::text("rclone did not answer", 502);
    HttpReply reply = HttpReply::bytes(answer->body, answer->get_header_value("Content-Type"));
    reply.status = answer->status;
    reply.honourRange = false;
    for (const char* name : {"Content-Range", "ETag", "Last-Modified", "Accept-Ranges"}) {
        if (answer->has_header(name))
            reply.withHeader(name, answer->get_header_value(name));
    }
    if (request.method == "GET")
        reply.trickled(kKillTrickleChunk, kKillTrickleInterval);
    return reply;
}

// The Range of each GET among a server's journaled requests, oldest first.
template <typename Request> std::vector<std::string> rangesOfGets(const std::vector<Request>& requests) {
    std::vector<std::string> ranges;
    for (const Request& r : requests) {
        if (r.method == "GET")
            ranges.push_back(headerIn(r.headers, "Range"));
    }
    return ranges;
}

struct KilledDownload {
    QString id;
    QString sourceId;
    QString sourcePath;
    QString localPath;
    QByteArray body;
    std::function<std::vector<std::string>()> ranges; // every GET's Range, oldest first
};

class DownloadKillTest : public TempDirTest {
protected:
    QString databaseFile;
    std::vector<KilledDownload> downloads;

    void SetUp() override { kestro.useAppDirs(temp.path()); }

    // Read only while no child runs: the app writes without waiting on a busy database.
    std::optional<DownloadRow> row(const KilledDownload& d) const {
        std::unique_ptr<AppDatabase> db = AppDatabase::openFile(databaseFile);
        return runTask(db->downloadDao().getDownloadBySourcePath(d.sourceId, d.sourcePath));
    }
    static qint64 partialLength(const KilledDownload& d) {
        return QFileInfo(DownloadStorage::getTempPath(d.localPath)).size();
    }
    bool startKestro() {
        if (!kestro.start())
            return false;
        return kestro.waitForStandardError(kKillFirstFrameLine, 30s);
    }

    ChildProcess kestro;
};

TEST_F(DownloadKillTest, KilledThreeTimesEachDownloadResumesFromItsPartialAndEndsWhole) {
    const unsigned seed = std::random_device{}();
    std::printf("[ seed ] %u\n", seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto bytes = [&random](int size) {
        QByteArray out(size, Qt::Uninitialized);
        for (char& c : out)
            c = char(random() & 0xff);
        return out;
    };

    // The Emby film, trickled by the fake itself.
    FakeMediaServer emby(MediaServerKind::Emby);
    const QByteArray film = bytes(1536 * 1024);
    emby.serveClip("movie-3", temp.writeFile("served/film.mkv", film));
    emby.fault("GET", QStringLiteral("/Videos/movie-3/stream"),
               {.trickleChunk = kKillTrickleChunk, .trickleInterval = kKillTrickleInterval});
    const MediaSource embySource = mediaServerSource(emby);

    // The rclone file, behind the relay.
    const QByteArray night = bytes(1536 * 1024);
    temp.writeFile("dav/Films/Night.mkv", night);
    RcloneWebDav dav;
    ASSERT_TRUE(dav.start(temp.filePath("dav"), temp.filePath("rclone.conf")))
        << dav.error().toStdString();
    LoopbackHttpServer relay;
    relay.routePattern("*", QStringLiteral(".*"),
                       [&dav](const RecordedRequest& request) { return relayToRclone(dav, request); });
    WebdavConfig davConfig;
    davConfig.serverUrl = relay.baseUrl();
    davConfig.basePath = dav.options().basePath;

    QString filmPath;
    QString nightPath;
    {
        ScopedInstance<AppStorageResolution> fresh{AppStorageResolution{}};
        databaseFile = runTask(AppStorage::databaseFile());
        std::unique_ptr<AppDatabase> db = AppDatabase::openFile(databaseFile);
        const Timestamp now = Timestamp::fromMicros(1'705'312'810'000'000, true);
        runTask(db->sourceDao().insertSource(SourcesCompanion::insert(
            embySource.id, QStringLiteral("Den"), QStringLiteral("emby"),
            QString::fromStdString(embySource.config.dump()), now, now)));
        runTask(db->sourceDao().insertSource(SourcesCompanion::insert(
            QStringLiteral("dav-1"), QStringLiteral("NAS"), QStringLiteral("webdav"),
            QString::fromStdString(davConfig.toJson().dump()), now, now)));
        DownloadStorage storage;
        filmPath = runTask(storage.buildLocalPath(
            "emby", "Den", "movie-3", "Film", std::nullopt, std::nullopt, std::nullopt));
        nightPath = runTask(storage.buildLocalPath(
            "webdav", "NAS", "/Films/Night.mkv", "Night.mkv", std::nullopt, std::nullopt,
            std::nullopt));
        // The film's size comes from the server's listing, as a title page's request has it.
        runTask(db->downloadDao().insertDownload(DownloadsCompanion::insert(
            "dl-film", embySource.id, "emby", "movie-3", filmPath, "Film", qint64(film.size()))));
        runTask(db->downloadDao().insertDownload(DownloadsCompanion::insert(
            "dl-night", "dav-1", "webdav", "/Films/Night.mkv", nightPath, "Night.mkv")));
    }
    downloads = {
        {"dl-film", embySource.id, "movie-3", filmPath, film,
         [&] { return rangesOfGets(emby.journalOf("/Videos/movie-3/stream")); }},
        {"dl-night", "dav-1", "/Films/Night.mkv", nightPath, night,
         [&] { return rangesOfGets(relay.requestsTo("/dav/Films/Night.mkv")); }},
    };

    std::map<QString, qint64> partials; // each download's partial length at the last kill
    for (int kill = 0; kill < 3; ++kill) {
        std::map<QString, std::size_t> asked;
        for (const KilledDownload& d : downloads)
            asked[d.id] = d.ranges().size();
        ASSERT_TRUE(startKestro()) << kestro.standardError().constData();

        // Each restart resumes at the partial's length: the first GET of this run says so.
        for (const KilledDownload& d : downloads) {
            ASSERT_TRUE(processEventsUntil([&] { return d.ranges().size() > asked[d.id]; }, 20s))
                << d.id.toStdString() << "\n" << kestro.standardError().constData();
            EXPECT_EQ(d.ranges()[asked[d.id]], "bytes=" + std::to_string(partials[d.id]) + "-")
                << d.id.toStdString();
        }

        // A random moment: once one of the two has moved on a random amount in this run. The
        // last kill comes well after the first progress report (a second in), so that a stored
        // size is likely to be checked against its partial.
        const KilledDownload& watched = kill == 2 ? downloads[0] : downloads[random() % 2];
        const qint64 advance = kill == 2 ? 520 * 1024 + qint64(random() % (60 * 1024))
                                         : 48 * 1024 + qint64(random() % (312 * 1024));
        const qint64 at = partials[watched.id] + advance;
        const auto reached = [&] {
            for (const KilledDownload& d : downloads) {
                if (partialLength(d) == 0)
                    return false;
            }
            return partialLength(watched) >= at;
        };
        ASSERT_TRUE(processEventsUntil(reached, 20s))
            << watched.id.toStdString() << " never reached " << at;
        std::printf("[ kill ] %d when %s held %lld bytes\n", kill + 1, qPrintable(watched.id),
                    qlonglong(partialLength(watched)));
        kestro.kill();
        ASSERT_TRUE(kestro.waitForExit(10s));

        // Nothing said it finished; what it stored it had written.
        for (const KilledDownload& d : downloads) {
            const std::optional<DownloadRow> stored = row(d);
            ASSERT_TRUE(stored) << d.id.toStdString();
            EXPECT_EQ(stored->status, "downloading") << d.id.toStdString();
            partials[d.id] = partialLength(d);
            EXPECT_LE(stored->downloadedSize, partials[d.id]) << d.id.toStdString();
            EXPECT_GT(partials[d.id], 0) << d.id.toStdString();
            EXPECT_LT(partials[d.id], d.body.size()) << d.id.toStdString();
            std::printf("[ kill ] %s: %lld stored of a %lld-byte partial\n", qPrintable(d.id),
                        qlonglong(stored->downloadedSize), qlonglong(partials[d.id]));
        }
    }

    // The film as a kill right after its final rename leaves it: whole under its name, no
    // partial, the record still downloading.
    const KilledDownload& renamed = downloads[0];
    temp.writeFile(QDir(temp.path()).relativeFilePath(renamed.localPath), renamed.body);
    ASSERT_TRUE(QFile::remove(DownloadStorage::getTempPath(renamed.localPath)));

    std::map<QString, std::size_t> asked;
    for (const KilledDownload& d : downloads)
        asked[d.id] = d.ranges().size();
    ASSERT_TRUE(startKestro()) << kestro.standardError().constData();
    for (const KilledDownload& d : downloads) {
        const QByteArray line = "[DownloadManager] Completed " + d.id.toUtf8();
        ASSERT_TRUE(kestro.waitForStandardError(line, 30s))
            << d.id.toStdString() << "\n" << kestro.standardError().constData();
        if (d.id == renamed.id) {
            EXPECT_EQ(d.ranges().size(), asked[d.id]) << "a whole file needs no request";
            continue;
        }
        ASSERT_GT(d.ranges().size(), asked[d.id]);
        EXPECT_EQ(d.ranges()[asked[d.id]], "bytes=" + std::to_string(partials[d.id]) + "-");
    }
    kestro.kill();
    ASSERT_TRUE(kestro.waitForExit(10s));

    for (const KilledDownload& d : downloads) {
        const std::optional<DownloadRow> stored = row(d);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->status, "completed");
        EXPECT_EQ(stored->downloadedSize, d.body.size());
        EXPECT_FALSE(QFileInfo::exists(DownloadStorage::getTempPath(stored->localPath)));
        QFile file(stored->localPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << stored->localPath.toStdString();
        const QByteArray written = file.readAll();
        EXPECT_EQ(written.size(), d.body.size());
        EXPECT_EQ(QCryptographicHash::hash(written, QCryptographicHash::Sha256).toHex(),
                  QCryptographicHash::hash(d.body, QCryptographicHash::Sha256).toHex())
            << d.id.toStdString();
    }
}

} // namespace
} // namespace kestro::test

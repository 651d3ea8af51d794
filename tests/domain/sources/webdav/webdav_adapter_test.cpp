#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "dav_stub_server.h"
#include "domain/sources/registry/source_registry.h"
#include "domain/sources/registry/typed_config.h"
#include "domain/sources/webdav/webdav_adapter.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

using namespace kestro;
using namespace kestro::test;

namespace {

MediaSource sourceOf(const WebdavConfig& config) {
    MediaSource source;
    source.id = QStringLiteral("dav-1");
    source.name = QStringLiteral("NAS");
    source.type = SourceType::webdav;
    source.config = config.toJson();
    return source;
}

WebdavConfig adapterConfigFor(const QString& serverUrl, const QString& basePath = "/dav") {
    WebdavConfig config;
    config.serverUrl = serverUrl;
    config.basePath = basePath;
    config.username = QStringLiteral("alice");
    config.password = QStringLiteral("pw");
    return config;
}

QByteArray adapterResponse(const QByteArray& href, bool folder, const QByteArray& length = {}) {
    QByteArray props =
        folder ? "<D:resourcetype><D:collection/></D:resourcetype>" : "<D:resourcetype/>";
    if (!length.isEmpty())
        props += "<D:getcontentlength>" + length + "</D:getcontentlength>";
    props += "<D:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</D:getlastmodified>";
    return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop>" + props +
           "</D:prop></D:propstat></D:response>";
}

QByteArray adapterMultistatus(const QByteArray& responses) {
    return "<D:multistatus xmlns:D=\"DAV:\">" + responses + "</D:multistatus>";
}

std::vector<QString> pathsOf(const FolderPage& page) {
    std::vector<QString> paths;
    for (const MediaItem& item : page.items)
        paths.push_back(item.id);
    return paths;
}

TEST(WebDavAdapter, HrefsBecomeUserPathsByPathSegments) {
    struct Case {
        QString basePath;
        QString href;
        QString userPath;
    };
    const std::vector<Case> cases{
        {"/dav", "/dav/Movies/", "/Movies/"},
        {"/dav", "/dav", "/"},
        {"/dav/", "/dav/", "/"},
        {"dav", "/dav/a.mkv", "/a.mkv"},
        {"/dav", "/other/x.mkv", "/other/x.mkv"},
        {"/dav", "/dav2/x.mkv", "/dav2/x.mkv"},
        {"/", "/dav/a.mkv", "/dav/a.mkv"},
        {"", "/a/", "/a/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.basePath + " " + c.href).toStdString());
        const WebDavAdapter adapter(sourceOf(adapterConfigFor("http://h", c.basePath)));
        EXPECT_EQ(adapter.toUserPath(c.href), c.userPath);
    }
}

TEST(WebDavAdapter, BrowsesFoldersIntoMediaItems) {
    DavStubServer server([](const StubRequest& request) {
        if (request.target == "/dav")
            return StubReply::multistatus(adapterMultistatus(
                adapterResponse("/dav/", true) + adapterResponse("/dav/Movies/", true) +
                adapterResponse("/dav/Show.S01E02.mkv", false, "2048") +
                adapterResponse("/dav/A&amp;B.mp3", false, "10") + adapterResponse("/dav/.hidden.mkv", false) +
                adapterResponse("/dav/notes.xyz", false) + adapterResponse("/dav2/other.mkv", false, "1")));
        if (request.target == "/dav/Movies/")
            return StubReply::multistatus(adapterMultistatus(adapterResponse("/dav/Movies/", true) +
                                                      adapterResponse("/dav/Movies/Film.mkv", false)));
        return StubReply{404, {}, {}};
    });
    WebDavAdapter adapter(sourceOf(adapterConfigFor(server.baseUrl())));

    const FolderPage top = runTask(adapter.browseFolder(""));
    EXPECT_EQ(top.path, "/");
    EXPECT_FALSE(top.parentPath.has_value());
    EXPECT_EQ(pathsOf(top), (std::vector<QString>{"/Movies/", "/A&B.mp3", "/dav2/other.mkv",
                                                  "/Show.S01E02.mkv"}));
    EXPECT_EQ(top.total, 4);
    EXPECT_FALSE(top.hasMore);

    const MediaItem& folder = top.items[0];
    EXPECT_EQ(folder.kind, MediaKind::folder);
    EXPECT_TRUE(folder.isFolder);
    EXPECT_EQ(folder.title, "Movies");
    EXPECT_EQ(folder.sourceId, "dav-1");
    EXPECT_EQ(top.items[1].kind, MediaKind::musicTrack);
    const MediaItem& show = top.items[3];
    EXPECT_EQ(show.kind, MediaKind::movie); // names are not parsed
    EXPECT_EQ(show.title, "Show.S01E02.mkv");
    EXPECT_FALSE(show.seasonNumber.has_value());
    EXPECT_FALSE(show.episodeNumber.has_value());
    EXPECT_EQ(show.sizeBytes, 2048);
    ASSERT_TRUE(show.modifiedAt.has_value());
    EXPECT_EQ(show.modifiedAt->toIso8601(), "1994-11-06T08:49:37.000000Z");

    const FolderPage withHidden = runTask(adapter.browseFolder("/", SortOrder::nameAsc, true));
    EXPECT_EQ(withHidden.items.size(), 5u);
    EXPECT_EQ(withHidden.items[1].id, "/.hidden.mkv");

    const FolderPage movies = runTask(adapter.browseFolder("/Movies/"));
    EXPECT_EQ(movies.path, "/Movies/");
    EXPECT_EQ(movies.parentPath, "/Movies");
    EXPECT_EQ(pathsOf(movies), (std::vector<QString>{"/Movies/Film.mkv"}));

    EXPECT_THROW(runTask(adapter.browseFolder("/Gone")), WebDavException);
}

TEST(WebDavAdapter, AListingCutShortGivesThePageOfWhatArrivedWithItsError) {
    const QByteArray whole =
        adapterMultistatus(adapterResponse("/dav/", true) + adapterResponse("/dav/b.mkv", false, "1") +
                    adapterResponse("/dav/a.mkv", false, "2") + adapterResponse("/dav/c.mkv", false, "3"));
    DavStubServer server([&](const StubRequest&) {
        return StubReply::multistatus(whole.left(whole.indexOf("/dav/c.mkv")));
    });
    WebDavAdapter adapter(sourceOf(adapterConfigFor(server.baseUrl())));
    const FolderPage page = runTask(adapter.browseFolder("/"));
    EXPECT_EQ(pathsOf(page), (std::vector<QString>{"/a.mkv", "/b.mkv"}));
    EXPECT_EQ(page.total, 2);
    ASSERT_TRUE(page.incompleteError.has_value());
    EXPECT_TRUE(page.incompleteError->startsWith("Incomplete PROPFIND answer from " +
                                                 server.baseUrl() + "/dav: "));
}

TEST(WebDavAdapter, PlaybackHandlesCarryTheAuthHeaders) {
    struct Case {
        WebDavAuthType type;
        TextMap headers;
    };
    const std::vector<Case> cases{
        {WebDavAuthType::bearer, {{"Authorization", "Bearer tok"}, {"X-Client", "kestro"}}},
        {WebDavAuthType::basic, {{"Authorization", "Basic YWxpY2U6cHc="}, {"X-Client", "kestro"}}},
        {WebDavAuthType::none, {{"X-Client", "kestro"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toWire(c.type).toStdString());
        WebdavConfig config = adapterConfigFor("https://nas.example:5006/");
        config.authType = c.type;
        config.bearerToken = QStringLiteral("tok");
        config.customHeaders = {{"X-Client", "kestro"}};
        WebDavAdapter adapter(sourceOf(config));
        MediaItem item;
        item.id = QStringLiteral("/Films/My Film.mkv");
        item.duration = std::chrono::seconds(90);
        const PlaybackHandle handle = runTask(adapter.getPlaybackHandle(item));
        EXPECT_EQ(handle.url, "https://nas.example:5006/dav/Films/My%20Film.mkv");
        EXPECT_EQ(handle.headers.entries(), c.headers.entries());
        EXPECT_EQ(handle.totalDuration, std::chrono::microseconds(90'000'000));
        EXPECT_FALSE(handle.isHls || handle.isLive || handle.isTranscoded);
    }
    WebdavConfig bare = adapterConfigFor("http://h");
    bare.authType = WebDavAuthType::none;
    EXPECT_TRUE(
        runTask(WebDavAdapter(sourceOf(bare)).getPlaybackHandle(MediaItem{})).headers.isEmpty());
}

TEST(WebDavAdapter, ConnectionTestsNeverThrow) {
    DavStubServer server([](const StubRequest& request) {
        return request.target == "/dav" ? StubReply{207, {}, {}} : StubReply{404, {}, {}};
    });
    WebDavAdapter good(sourceOf(adapterConfigFor(server.baseUrl())));
    EXPECT_EQ(runTask(good.testConnection()), ConnectionResult::success());
    WebDavAdapter bad(sourceOf(adapterConfigFor(server.baseUrl(), "/missing")));
    EXPECT_EQ(runTask(bad.testConnection()),
              ConnectionResult::failure("WebDavException(Unexpected status 404 from " +
                                        server.baseUrl() + "/missing, status=404)"));
}

TEST(WebDavAdapter, TheRegistryMakesAByteReadableAdapter) {
    LoopbackHttpServer server;
    server.route("GET", "/dav/a.bin", HttpReply::bytes("0123456789"));
    SourceRegistry::instance().bootstrap();
    const MediaSource source = sourceOf(adapterConfigFor(server.baseUrl()));
    const std::shared_ptr<SourceAdapter> adapter =
        SourceRegistry::instance().createAdapter(source, AdapterContext{});
    auto* webdav = dynamic_cast<WebDavAdapter*>(adapter.get());
    ASSERT_TRUE(webdav);
    EXPECT_EQ(webdav->config(), typedConfigOf<WebdavConfig>(source));
    EXPECT_TRUE(dynamic_cast<FolderBrowsable*>(adapter.get()));
    EXPECT_TRUE(dynamic_cast<Streamable*>(adapter.get()));
    EXPECT_EQ(server.requestCount(), 0u);

    auto* bytes = dynamic_cast<ByteReadable*>(adapter.get());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(runTask(bytes->readBytes("/a.bin")), "0123456789");
    TempDir out;
    qint64 received = 0;
    runTask(bytes->downloadToFile("/a.bin", out.filePath("a.bin"), std::nullopt,
                                  [&](qint64 got, qint64) { received = got; }));
    EXPECT_EQ(out.readFile("a.bin"), "0123456789");
    EXPECT_EQ(received, 10);

    runTask(adapter->dispose());
    const std::exception_ptr closed = runTaskFailure(bytes->readBytes("/a.bin"));
    EXPECT_TRUE(closed);
}

} // namespace

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "dav_stub_server.h"
#include "domain/sources/webdav/webdav_client.h"
#include "support/digest_auth.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

using namespace kestro;
using namespace kestro::test;
using namespace std::chrono_literals;

namespace {

QByteArray cannedMultistatus(const QByteArray& responses) {
    return "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">" + responses +
           "</D:multistatus>";
}

QByteArray cannedFolderResponse(const QByteArray& href) {
    return "<D:response><D:href>" + href +
           "</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype>"
           "</D:prop></D:propstat></D:response>";
}

QByteArray cannedFileResponse(const QByteArray& href) {
    return "<D:response><D:href>" + href +
           "</D:href><D:propstat><D:prop><D:resourcetype/><D:getcontentlength>3"
           "</D:getcontentlength></D:prop></D:propstat></D:response>";
}

WebdavConfig cannedConfigFor(const QString& serverUrl, WebDavAuthType type = WebDavAuthType::basic) {
    WebdavConfig config;
    config.serverUrl = serverUrl;
    config.basePath = QStringLiteral("/dav");
    config.username = QStringLiteral("alice");
    config.password = QStringLiteral("hunter2");
    config.authType = type;
    return config;
}

template <typename T> WebDavException webDavFailure(QCoro::Task<T> task) {
    const std::exception_ptr error = runTaskFailure(std::move(task));
    try {
        if (error)
            std::rethrow_exception(error);
        ADD_FAILURE() << "succeeded";
    } catch (const WebDavException& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not a WebDavException: " << e.what();
    }
    return WebDavException(QStringLiteral("none"));
}

TEST(WebDavCanned, PropfindRequestAndItsAnswers) {
    DavStubServer server([](const StubRequest& request) {
        if (request.target == "/dav/Movies")
            return StubReply::multistatus(cannedMultistatus(cannedFolderResponse("/dav/Movies/") +
                                                      cannedFileResponse("/dav/Movies/a%20b.mkv")));
        if (request.target == "/dav/Plain")
            return StubReply::multistatus(
                cannedMultistatus(cannedFolderResponse("/dav/Plain") + cannedFileResponse("/dav/Plain/c.mkv")));
        if (request.target == "/dav/Absolute/") {
            return StubReply::multistatus(
                cannedMultistatus(cannedFolderResponse("https://example.test/dav/Absolute/") +
                            cannedFileResponse("https://example.test:8443/dav/Absolute/a%20b.mkv")));
        }
        if (request.target == "/dav/Broken")
            return StubReply::multistatus(cannedMultistatus(cannedFileResponse("/dav/Broken/ok.mkv") +
                                                      "<D:response><D:href>/dav/Broken/x&y"));
        return StubReply{500, "oops", {}};
    });
    WebDavClient client(cannedConfigFor(server.baseUrl()));

    const std::vector<WebDavEntry> movies = runTask(client.propfind("/Movies")).entries;
    EXPECT_EQ(movies, (std::vector<WebDavEntry>{{"/dav/Movies/a b.mkv", "a b.mkv", false, 3, {}}}));
    const StubRequest& sent = server.requests().back();
    EXPECT_EQ(sent.method, "PROPFIND");
    EXPECT_EQ(sent.header("Depth"), "1");
    EXPECT_EQ(sent.header("Content-Type"), "application/xml; charset=utf-8");
    EXPECT_EQ(sent.header("Authorization"), "Basic YWxpY2U6aHVudGVyMg==");
    EXPECT_EQ(sent.body, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                         "<D:propfind xmlns:D=\"DAV:\">\n  <D:prop>\n    <D:resourcetype/>\n"
                         "    <D:getcontentlength/>\n    <D:getcontenttype/>\n"
                         "    <D:getlastmodified/>\n  </D:prop>\n</D:propfind>");

    // The folder's own entry goes whether its href ends in "/" or not.
    EXPECT_EQ(runTask(client.propfind("Plain")).entries.size(), 1u);
    // Absolute-URL hrefs give the same entries as plain paths.
    const std::vector<WebDavEntry> absolute = runTask(client.propfind("/Absolute/")).entries;
    EXPECT_EQ(absolute,
              (std::vector<WebDavEntry>{{"/dav/Absolute/a b.mkv", "a b.mkv", false, 3, {}}}));
    // A malformed body yields what came before the error.
    EXPECT_EQ(runTask(client.propfind("/Broken")).entries.size(), 1u);

    const WebDavException failed = webDavFailure(client.propfind("/Other"));
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(QString::fromUtf8(failed.what()),
              "WebDavException(PROPFIND failed with status 500 for " + server.baseUrl() +
                  "/dav/Other, status=500)");
}

// A server that stops short of the length it announced, wherever the cut falls in the XML:
// when the transport sees the cut the listing fails with its error, as a whole-body read did;
// when it does not (Qt may take the close as the end, and then may not hand over every byte),
// no entry past the cut appears and the listing says it is incomplete.
TEST(WebDavCanned, AnAnswerCutShortOfItsLengthFailsAsTheTransportSays) {
    const QByteArray whole =
        cannedMultistatus(cannedFileResponse("/dav/a.mkv") + cannedFileResponse("/dav/b%20c.mkv"));
    const qsizetype second = whole.indexOf("<D:response>", 20);
    struct Case {
        const char* what;
        qsizetype keep;
        std::size_t entries;
    };
    const std::vector<Case> cases{
        {"inside the second href", whole.indexOf("b%20c"), 1},
        {"inside a tag name", second + 5, 1},
        {"between two responses", second, 1},
        {"before the closing multistatus", whole.lastIndexOf("</D:multistatus>"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DavStubServer server([&](const StubRequest&) {
            StubReply reply = StubReply::multistatus(whole.left(c.keep));
            reply.headers.emplace_back("Content-Length", QByteArray::number(whole.size()));
            return reply;
        });
        WebDavClient client(cannedConfigFor(server.baseUrl()));
        try {
            const WebDavListing listing = runTask(client.propfind("/"));
            EXPECT_LE(listing.entries.size(), c.entries);
            EXPECT_TRUE(listing.incompleteError.has_value());
        } catch (const WebDavException& e) {
            EXPECT_EQ(e.errorMessage, "Network error: Connection failed (Connection closed): "
                                      "PROPFIND " +
                                          server.baseUrl() + "/dav");
            EXPECT_FALSE(e.status.has_value());
        }
    }
}

// Answers whose HTTP framing is broken in ways the transport lets pass: the entries completed
// before the damage stand, and the listing says it is incomplete and why.
TEST(WebDavCanned, BrokenFramingGivesAnIncompleteListing) {
    const QByteArray whole = cannedMultistatus(cannedFileResponse("/dav/a.mkv") + cannedFileResponse("/dav/b.mkv"));
    const QByteArray cut = whole.left(whole.indexOf("/dav/b.mkv"));
    const QByteArray head = "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n";
    struct Case {
        const char* what;
        QByteArray raw;
    };
    const std::vector<Case> cases{
        {"a body that ends before its closing multistatus",
         head + "Content-Length: " + QByteArray::number(cut.size()) + "\r\n\r\n" + cut},
        {"two Content-Length headers",
         head + "Content-Length: " + QByteArray::number(cut.size()) +
             "\r\nContent-Length: " + QByteArray::number(whole.size()) + "\r\n\r\n" + whole},
        {"an absurd chunk size", head + "Transfer-Encoding: chunked\r\n\r\n" +
                                     QByteArray::number(cut.size(), 16) + "\r\n" + cut +
                                     "\r\nFFFFFFFFFFFFFFFFFF\r\n" + whole},
        {"a close-delimited body cut short", head + "Connection: close\r\n\r\n" + cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DavStubServer server([&](const StubRequest&) {
            StubReply reply;
            reply.raw = c.raw;
            return reply;
        });
        WebDavClient client(cannedConfigFor(server.baseUrl()));
        try {
            const WebDavListing listing = runTask(client.propfind("/"));
            EXPECT_EQ(listing.entries,
                      (std::vector<WebDavEntry>{{"/dav/a.mkv", "a.mkv", false, 3, {}}}));
            ASSERT_TRUE(listing.incompleteError.has_value());
            EXPECT_TRUE(listing.incompleteError->startsWith("Incomplete PROPFIND answer from " +
                                                            server.baseUrl() + "/dav: "))
                << listing.incompleteError->toStdString();
        } catch (const WebDavException& e) {
            // A transport that refuses the framing outright fails the listing instead.
            EXPECT_TRUE(e.errorMessage.startsWith("Network error: ")) << e.what();
        }
    }
}

// The peak resident memory from here on, in bytes: clearing the kernel's peak first makes it
// that of the code after the call.
class PeakMemory {
public:
    PeakMemory() {
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        start_ = field("VmRSS:");
    }
    qint64 growth() const { return field("VmHWM:") - start_; }

private:
    static qint64 field(const QByteArray& name) {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(name))
                return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
        return 0;
    }
    qint64 start_ = 0;
};

// An answer the reader gives up on early is not fetched to the read cap: the exchange closes
// once the reader has failed, and what came before stands with the reader's error.
TEST(WebDavCanned, AListingTheReaderRefusesClosesItsEndlessAnswer) {
    struct Case {
        const char* what;
        QByteArray chunk; // repeated for as long as the client reads
        const char* error;
    };
    const std::vector<Case> cases{
        {"bytes that are no XML", QByteArray("no XML here, only text. ").repeated(2'700),
         "Start tag expected"},
        {"elements that never close", QByteArray("<D:a>").repeated(13'000),
         "elements nested deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto stream = std::make_shared<StubStream>();
        DavStubServer server([&](const StubRequest&) {
            StubReply reply = StubReply::multistatus({});
            reply.endlessChunk = c.chunk;
            reply.stream = stream;
            return reply;
        });
        WebDavClient client(cannedConfigFor(server.baseUrl()));
        const PeakMemory memory;
        const WebDavListing listing = runTask(client.propfind("/"));
        ASSERT_TRUE(listing.incompleteError.has_value());
        EXPECT_TRUE(listing.incompleteError->contains(QLatin1String(c.error)))
            << listing.incompleteError->toStdString();
        EXPECT_TRUE(listing.entries.empty());
        QDeadlineTimer closing(5s);
        while (!stream->closed && !closing.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(stream->closed);
        // Far below the 128 MB read cap: what the socket buffers took, a few chunks more.
        EXPECT_LT(stream->sentBytes, 16 * 1024 * 1024);
        EXPECT_LT(memory.growth(), 32 * 1024 * 1024);
    }
}

TEST(WebDavCanned, ConnectionTestReadsServerHeaders) {
    DavStubServer server([](const StubRequest& request) {
        if (request.target == "/dav")
            return StubReply{207, "<ignored/>", {{"Server", "StubDav/1"}, {"DAV", "1, 2"}}};
        return StubReply{404, {}, {}};
    });
    WebDavClient client(cannedConfigFor(server.baseUrl()));
    EXPECT_EQ(runTask(client.testConnection()), (WebDavServerInfo{207, "StubDav/1", "1, 2"}));
    EXPECT_EQ(server.requests().back().header("Depth"), "0");

    WebdavConfig elsewhere = cannedConfigFor(server.baseUrl());
    elsewhere.basePath = QStringLiteral("/other/");
    WebDavClient missing(elsewhere);
    const WebDavException error = webDavFailure(missing.testConnection());
    EXPECT_EQ(error.status, 404);
    EXPECT_EQ(error.errorMessage, "Unexpected status 404 from " + server.baseUrl() + "/other");
}

TEST(WebDavCanned, BearerTokensAndTransportFailures) {
    DavStubServer server([](const StubRequest& request) {
        if (request.header("Authorization") != "Bearer tok")
            return StubReply{401, {}, {{"WWW-Authenticate", "Bearer realm=\"dav\""}}};
        return StubReply::multistatus(cannedMultistatus(cannedFileResponse("/dav/a.mkv")));
    });
    WebdavConfig config = cannedConfigFor(server.baseUrl(), WebDavAuthType::bearer);
    config.bearerToken = QStringLiteral("tok");
    WebDavClient client(config);
    EXPECT_EQ(runTask(client.propfind("/")).entries.size(), 1u);
    config.bearerToken = QStringLiteral("other");
    WebDavClient refused(config);
    EXPECT_EQ(webDavFailure(refused.propfind("/")).status, 401);

    int closedPort = 0;
    {
        LoopbackHttpServer gone;
        closedPort = gone.port();
    }
    WebDavClient nowhere(cannedConfigFor(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)));
    const WebDavException transport = webDavFailure(nowhere.propfind("/"));
    EXPECT_FALSE(transport.status.has_value());
    EXPECT_TRUE(transport.errorMessage.startsWith("Network error: ")) << transport.what();

    // A body announced larger than the read limit is refused before it is read.
    DavStubServer huge([](const StubRequest&) {
        return StubReply{207, "<x/>", {{"Content-Length", "999999999999"}}};
    });
    WebDavClient flooded(cannedConfigFor(huge.baseUrl()));
    const WebDavException capped = webDavFailure(flooded.propfind("/"));
    EXPECT_TRUE(capped.errorMessage.contains(QString::number(WebDavClient::kMaxReadBytes)))
        << capped.what();
}

TEST(WebDavCanned, DigestServersGetDigestAndNeverTheBasicPassword) {
    const DigestRealm realm{.user = "alice", .password = "hunter2"};
    DavStubServer dav([realm](const StubRequest& request) {
        if (!realm.accepts(request.method.toStdString(), request.target.toStdString(),
                           request.header("Authorization").toStdString()))
            return StubReply{401, "denied", {{"WWW-Authenticate", realm.challenge().c_str()}}};
        return StubReply::multistatus(cannedMultistatus(cannedFileResponse("/dav/a.mkv")));
    });
    LoopbackHttpServer files;
    files.routePattern("GET", "/dav/.*", [realm](const RecordedRequest& request) {
        if (!realm.accepts(request.method, request.target, request.header("Authorization")))
            return HttpReply::text("denied", 401).withHeader("WWW-Authenticate", realm.challenge());
        return HttpReply::bytes("abc");
    });

    WebDavClient lister(cannedConfigFor(dav.baseUrl(), WebDavAuthType::digest));
    EXPECT_EQ(runTask(lister.propfind("/")).entries.size(), 1u);
    ASSERT_EQ(dav.requests().size(), 2u);
    EXPECT_TRUE(dav.requests()[1].header("Authorization").startsWith("Digest "));

    WebDavClient reader(cannedConfigFor(files.baseUrl(), WebDavAuthType::digest));
    EXPECT_EQ(runTask(reader.getBytes("/a.mkv")), "abc");
    TempDir out;
    runTask(reader.downloadToFile("/a.mkv", out.filePath("a.mkv")));
    EXPECT_EQ(out.readFile("a.mkv"), "abc");

    // Playback still gets the Basic header: the engine cannot answer a challenge itself.
    EXPECT_TRUE(reader.authHeaders().value("Authorization")->startsWith("Basic "));

    const std::string basic = "Basic " + QByteArray("alice:hunter2").toBase64().toStdString();
    for (const StubRequest& request : dav.requests()) {
        EXPECT_FALSE(request.header("Authorization").startsWith("Basic"));
        EXPECT_FALSE(request.header("Authorization").contains("hunter2"));
    }
    for (const RecordedRequest& request : files.requests())
        EXPECT_NE(request.header("Authorization"), basic);
}

// Custom headers are sealed secrets whatever their names: they stay on the origin too.
TEST(WebDavCanned, RedirectsToAnotherHostDropTheCredentials) {
    LoopbackHttpServer target;
    target.routePattern("GET", ".*", [](const RecordedRequest&) { return HttpReply::bytes("x"); });
    const std::string elsewhere = "http://localhost:" + std::to_string(target.port());
    LoopbackHttpServer origin;
    origin.route("GET", "/dav/a.mkv",
                 HttpReply::empty(302).withHeader("Location", elsewhere + "/a.mkv"));
    DavStubServer davTarget([](const StubRequest&) {
        return StubReply::multistatus(cannedMultistatus(cannedFileResponse("/b.mkv")));
    });
    DavStubServer davOrigin([&](const StubRequest&) {
        return StubReply{
            307,
            {},
            {{"Location",
              QStringLiteral("http://localhost:%1/list").arg(davTarget.port()).toUtf8()}}};
    });

    for (WebDavAuthType type : {WebDavAuthType::basic, WebDavAuthType::bearer}) {
        SCOPED_TRACE(toWire(type).toStdString());
        WebdavConfig config = cannedConfigFor(origin.baseUrl(), type);
        config.bearerToken = QStringLiteral("tok");
        config.customHeaders.insert(QStringLiteral("X-Tenant"), QStringLiteral("tenant-secret"));
        WebDavClient client(config);
        EXPECT_EQ(runTask(client.getBytes("/a.mkv")), "x");
        EXPECT_EQ(origin.requests().back().header("Authorization").empty(), false);
        EXPECT_FALSE(target.requests().back().hasHeader("Authorization"));
        EXPECT_EQ(origin.requests().back().header("X-Tenant"), "tenant-secret");
        EXPECT_FALSE(target.requests().back().hasHeader("X-Tenant"));

        config.serverUrl = davOrigin.baseUrl();
        WebDavClient lister(config);
        EXPECT_EQ(runTask(lister.propfind("/")).entries.size(), 1u);
        EXPECT_TRUE(davOrigin.requests().back().hasHeader("Authorization"));
        EXPECT_EQ(davTarget.requests().back().method, "PROPFIND");
        EXPECT_FALSE(davTarget.requests().back().hasHeader("Authorization"));
        EXPECT_FALSE(davTarget.requests().back().hasHeader("X-Tenant"));
    }
}

TEST(WebDavCanned, DisposeCancelsRequestsInFlight) {
    LoopbackHttpServer server;
    server.route("GET", "/dav/slow.mkv", HttpReply::bytes("late").stalled(2s));
    WebDavClient client(cannedConfigFor(server.baseUrl()));
    auto reading = client.getBytes("/slow.mkv");
    QTimer::singleShot(50ms, [&] { client.dispose(); });
    const std::exception_ptr error = runTaskFailure(std::move(reading));
    try {
        std::rethrow_exception(error);
    } catch (const HttpException& e) {
        EXPECT_EQ(e.kind, HttpErrorKind::cancel);
    } catch (...) {
        ADD_FAILURE() << "not the HTTP client's cancellation";
    }
    server.releaseStalls();
}

} // namespace

#include <QDir>
#include <QFile>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/network/http_client.h"
#include "support/digest_auth.h"
#include "support/loopback_http_server.h"
#include "support/raw_loopback_listeners.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

using namespace kestro;
using namespace kestro::test;
using namespace std::chrono_literals;

namespace {

// What a request failed with; fails the test when it did not fail with an HttpException.
HttpException failureOf(QCoro::Task<HttpResponse> task) {
    const std::exception_ptr error = runTaskFailure(std::move(task));
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const HttpException& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not an HttpException: " << e.what();
    }
    if (!error)
        ADD_FAILURE() << "the request succeeded";
    return HttpException(HttpErrorKind::unknown, QStringLiteral("none"), HttpRequest{});
}

HttpRequest requestTo(const QUrl& url) {
    HttpRequest request;
    request.url = url;
    return request;
}

std::string repeated(std::size_t size) {
    std::string body(size, 'x');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>('a' + i % 26);
    return body;
}

struct RefusedLogin : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class HttpClientTest : public ::testing::Test {
protected:
    LoopbackHttpServer server;
};

TEST_F(HttpClientTest, StatusesPassOrFailByTheValidator) {
    struct Case {
        int status;
        bool perRequest304;
        bool ok;
    };
    const std::vector<Case> cases{{200, false, true},  {204, false, true}, {299, false, true},
                                  {304, false, false}, {304, true, true},  {404, false, false},
                                  {500, false, false}, {500, true, false}};
    HttpClient client;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server.route("GET", "/s", HttpReply::text("body-" + std::to_string(c.status), c.status));
        HttpRequest request = requestTo(server.url("/s"));
        if (c.perRequest304)
            request.validateStatus = [](int s) { return (s >= 200 && s <= 299) || s == 304; };
        if (c.ok) {
            const HttpResponse response = runTask(client.send(request));
            EXPECT_EQ(response.status, c.status);
        } else {
            const HttpException error = failureOf(client.send(request));
            EXPECT_EQ(error.kind, HttpErrorKind::badResponse);
            ASSERT_TRUE(error.response.has_value());
            EXPECT_EQ(error.response->status, c.status);
            if (c.status != 304) { // a 304 answer has no body
                EXPECT_EQ(error.response->body.toStdString(), "body-" + std::to_string(c.status));
            }
        }
    }

    HttpClientOptions only201;
    only201.validateStatus = [](int s) { return s == 201; };
    HttpClient strict(only201);
    server.route("GET", "/s", HttpReply::text("x", 200));
    EXPECT_EQ(failureOf(strict.get(server.url("/s"))).kind, HttpErrorKind::badResponse);
}

// A 200 whose body cannot be decoded is a failure, not an empty answer.
TEST_F(HttpClientTest, AnUndecodableBodyFailsEvenWithAGoodStatus) {
    server.route("GET", "/z",
                 HttpReply::bytes("this is not gzip data").withHeader("Content-Encoding", "gzip"));
    HttpClient client;
    const HttpException error = failureOf(client.get(server.url("/z")));
    EXPECT_EQ(error.kind, HttpErrorKind::connectionError);
    ASSERT_TRUE(error.response.has_value());
    EXPECT_EQ(error.response->status, 200);
}

// Qt may report a failed inflation with an empty reason; the message says what failed.
TEST_F(HttpClientTest, AFailedDecompressionSaysWhatFailed) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"gzip", "this is not gzip data"},
        {"deflate", "\xff\xfe not deflate"},
    };
    HttpClient client;
    for (const auto& [coding, body] : cases) {
        SCOPED_TRACE(coding + " " + QByteArray::fromStdString(body).toHex().toStdString());
        server.route("GET", "/z", HttpReply::bytes(body).withHeader("Content-Encoding", coding));
        const std::string text = failureOf(client.get(server.url("/z"))).message().toStdString();
        const std::size_t at = text.find("Decompression failed:");
        ASSERT_NE(at, std::string::npos) << text;
        const std::string reason = text.substr(at + 21, text.find(')', at) - at - 21);
        EXPECT_NE(QString::fromStdString(reason).trimmed(), QString()) << text;
    }
}

TEST_F(HttpClientTest, HeadersAndInterceptorsRunInOrder) {
    server.route("*", "/h", [](const RecordedRequest& r) {
        return HttpReply::text(r.method + ":" + r.body).withHeader("X-Answer", "yes");
    });
    HttpClientOptions options;
    options.defaultHeaders = {{"User-Agent", "Kestro-Test"}, {"X-Default", "d"}};
    HttpClient client(options);
    std::vector<std::string> log;
    for (const std::string name : {"first", "second"}) {
        client.addInterceptor(HttpInterceptor{
            [&log, name](HttpRequest& request) {
                log.push_back("request " + name);
                const QString before = request.headers.value("X-Order").value_or(QString());
                request.headers.set("x-order", before + QString::fromStdString(name));
            },
            [&log, name](const HttpRequest&, const HttpResponse& response) {
                log.push_back("response " + name + " " + std::to_string(response.status));
            },
            [&log, name](HttpException& error) {
                log.push_back("error " + name);
                if (error.response && error.response->status == 401)
                    error.cause = std::make_exception_ptr(RefusedLogin("401"));
            }});
    }

    HttpRequest request = requestTo(server.url("/h"));
    request.method = "PATCH"; // a verb sent through the custom-request path, with a body
    request.body = "payload";
    request.headers.set("x-default", "overridden");
    const HttpResponse response = runTask(client.send(request));
    EXPECT_EQ(response.body, "PATCH:payload");
    EXPECT_EQ(response.headers.value("x-answer"), QStringLiteral("yes"));
    const RecordedRequest sent = server.requests().back();
    EXPECT_EQ(sent.header("User-Agent"), "Kestro-Test");
    EXPECT_EQ(sent.header("X-Default"), "overridden");
    EXPECT_EQ(sent.header("X-Order"), "firstsecond");
    EXPECT_EQ(log, (std::vector<std::string>{"request first", "request second",
                                             "response first 200", "response second 200"}));

    log.clear();
    server.route("GET", "/h", HttpReply::text("no", 401));
    const HttpException error = failureOf(client.get(server.url("/h")));
    EXPECT_EQ(error.kind, HttpErrorKind::badResponse);
    EXPECT_EQ(log, (std::vector<std::string>{"request first", "request second", "error first",
                                             "error second"}));
    ASSERT_TRUE(error.cause);
    EXPECT_THROW(std::rethrow_exception(error.cause), RefusedLogin);
}

TEST_F(HttpClientTest, TimeoutsTellConnectFromReceive) {
    HttpClientOptions options;
    options.connectTimeout = 150ms;
    options.receiveTimeout = 5s;
    HttpClient connectLimited(options);
    // The connect limit bounds reaching the server: a connect that hangs.
    FullBacklogListener full;
    EXPECT_EQ(failureOf(connectLimited.get(full.url("/stall"))).kind,
              HttpErrorKind::connectionTimeout);

    options.connectTimeout = 5s;
    options.receiveTimeout = 150ms;
    HttpClient receiveLimited(options);
    server.route("GET", "/trickle", HttpReply::bytes(repeated(64)).trickled(4, 3s));
    const HttpException error = failureOf(receiveLimited.get(server.url("/trickle")));
    EXPECT_EQ(error.kind, HttpErrorKind::receiveTimeout);
    ASSERT_TRUE(error.response.has_value()); // the headers had arrived
    EXPECT_EQ(error.response->status, 200);

    // A server that takes the request and never answers is past the connect limit.
    SilentAcceptor silent;
    options.connectTimeout = 150ms;
    HttpClient bothLimited(options);
    const HttpException unanswered = failureOf(bothLimited.get(silent.url("/silent")));
    EXPECT_EQ(unanswered.kind, HttpErrorKind::receiveTimeout);
    EXPECT_FALSE(unanswered.response.has_value());
}

// The connect limit bounds reaching the server; a slow answer is the receive limit's.
TEST_F(HttpClientTest, AnAnswerAfterTheConnectLimitWithinTheReceiveLimitSucceeds) {
    HttpClientOptions options;
    options.connectTimeout = 150ms;
    options.receiveTimeout = 5s;
    HttpClient client(options);
    server.route("GET", "/late", HttpReply::text("late").stalled(600ms));
    EXPECT_EQ(runTask(client.get(server.url("/late"))).body, "late");

    server.route("POST", "/late", HttpReply::text("posted").stalled(600ms));
    EXPECT_EQ(runTask(client.post(server.url("/late"), "body")).body, "posted");
}

// Qt sends a CR/LF in a header value as is, which starts a header line of its own: every
// caller's control characters are refused before anything goes out, tab alone passes.
TEST_F(HttpClientTest, AHeaderWithAControlCharacterSendsNothing) {
    server.route("GET", "/h", HttpReply::text("ok"));
    struct Case {
        const char* name;
        QString value;
        bool fromInterceptor;
    };
    const std::vector<Case> cases{
        {"X-Token", QStringLiteral("a\r\nX-Injected: 1"), false},
        {"X-Token", QStringLiteral("a\nb"), false},
        {"X-Token", QStringLiteral("a\rb"), true},
        {"X-Token", QString(QChar(0x01)), false},
        {"X-Token", QStringLiteral("a") + QChar(0x7f), true},
        {"X-Bad\nName", QStringLiteral("v"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        server.clearRequests();
        HttpClient client;
        HttpRequest request = requestTo(server.url("/h"));
        if (c.fromInterceptor) {
            client.addInterceptor({[&](HttpRequest& r) { r.headers.set(c.name, c.value); }, {}, {}});
        } else {
            request.headers.set(c.name, c.value);
        }
        const HttpException error = failureOf(client.send(request));
        EXPECT_EQ(error.kind, HttpErrorKind::unknown);
        EXPECT_TRUE(error.message().contains(QStringLiteral("Header ") + c.name)) << error.message().toStdString();
        EXPECT_FALSE(error.response.has_value());
        EXPECT_EQ(server.requestCount(), 0u);
    }

    HttpClient client;
    HttpRequest tabbed = requestTo(server.url("/h"));
    tabbed.headers.set("X-Token", "a\tb");
    runTask(client.send(tabbed));
    EXPECT_EQ(server.requests().back().header("X-Token"), "a\tb");
}

TEST(SameOriginTest, ComparesSchemeHostAndPortWithDefaults) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const std::vector<Case> cases{
        {"http://host/a", "http://HOST:80/b?x=1", true},
        {"https://host/a", "https://host:443", true},
        {"http://host/a", "https://host/a", false},
        {"http://host:8096/a", "http://host:8097/a", false},
        {"http://host:8096/a", "http://host/a", false},
        {"http://host/a", "http://other/a", false},
        {"HTTP://host/a", "http://host/b", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        EXPECT_EQ(sameOrigin(QUrl(c.a), QUrl(c.b)), c.same);
        EXPECT_EQ(sameOrigin(QUrl(c.b), QUrl(c.a)), c.same);
    }
}

TEST_F(HttpClientTest, CancellationCarriesItsReason) {
    server.route("GET", "/slow", HttpReply::bytes(repeated(4000)).trickled(100, 200ms));
    HttpClient client;
    CancelToken token;
    HttpRequest request = requestTo(server.url("/slow"));
    request.cancelToken = token;
    qint64 seen = 0;
    request.onReceiveProgress = [&](qint64 received, qint64 total) {
        seen = received;
        EXPECT_EQ(total, 4000);
        if (received >= 100)
            token.cancel("too large");
    };
    const HttpException error = failureOf(client.send(request));
    EXPECT_EQ(error.kind, HttpErrorKind::cancel);
    EXPECT_EQ(error.cancelReason, QStringLiteral("too large"));
    EXPECT_LT(seen, 4000);

    // An already cancelled token sends nothing.
    server.clearRequests();
    const HttpException early = failureOf(client.send(request));
    EXPECT_EQ(early.kind, HttpErrorKind::cancel);
    EXPECT_EQ(early.cancelReason, QStringLiteral("too large"));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HttpClientTest, RedirectsKeepCredentialsOnTheirOrigin) {
    LoopbackHttpServer other;
    other.route("GET", "/end", HttpReply::text("arrived"));
    const QString elsewhere =
        QStringLiteral("http://localhost:%1/end").arg(other.port()); // another origin
    server.route("GET", "/away",
                 HttpReply::empty(302).withHeader("Location", elsewhere.toStdString()));
    server.route("GET", "/here", HttpReply::empty(301).withHeader("Location", "/same"));
    server.route("GET", "/same", HttpReply::text("same"));

    HttpClient client;
    const HttpHeaders credentials{{"Authorization", "Bearer secret"},
                                  {"X-Emby-Token", "tok"},
                                  {"Cookie", "a=b"},
                                  {"X-Plain", "kept"}};
    const HttpResponse away = runTask(client.get(server.url("/away"), credentials));
    EXPECT_EQ(away.body, "arrived");
    EXPECT_EQ(away.redirects, QList<QUrl>{QUrl(elsewhere)});
    EXPECT_EQ(away.url, QUrl(elsewhere));
    const RecordedRequest landed = other.requests().back();
    EXPECT_EQ(landed.header("X-Plain"), "kept");
    EXPECT_FALSE(landed.hasHeader("Authorization"));
    EXPECT_FALSE(landed.hasHeader("X-Emby-Token"));
    EXPECT_FALSE(landed.hasHeader("Cookie"));

    const HttpResponse same = runTask(client.get(server.url("/here"), credentials));
    EXPECT_EQ(same.body, "same");
    EXPECT_EQ(server.requestsTo("/same").back().header("Authorization"), "Bearer secret");

    HttpClientOptions manual;
    manual.followRedirects = false;
    manual.validateStatus = [](int s) { return s >= 200 && s < 400; };
    HttpClient noFollow(manual);
    const HttpResponse stopped = runTask(noFollow.get(server.url("/away")));
    EXPECT_EQ(stopped.status, 302);
    EXPECT_TRUE(stopped.redirects.isEmpty());
}

// Headers the caller marks as secret (WebDAV custom headers, say) have names that suggest
// nothing; the mark alone keeps them on their origin, the client's defaults included.
TEST_F(HttpClientTest, HeadersMarkedSecretStayOnTheirOrigin) {
    LoopbackHttpServer other;
    other.route("GET", "/end", HttpReply::text("arrived"));
    const std::string elsewhere = "http://localhost:" + std::to_string(other.port()) + "/end";
    server.route("GET", "/away", HttpReply::empty(307).withHeader("Location", elsewhere));
    server.route("GET", "/here", HttpReply::empty(302).withHeader("Location", "/same"));
    server.route("GET", "/same", HttpReply::text("same"));

    HttpClientOptions options;
    options.defaultHeaders = {{"X-Site", "default-secret"}, {"User-Agent", "Kestro-Test"}};
    HttpClient client(options);
    HttpRequest request = requestTo(server.url("/away"));
    request.headers = {{"X-Dav-Tenant", "tenant-secret"}, {"X-Plain", "kept"}};
    request.secretHeaders = {"x-dav-tenant", "X-SITE"};
    EXPECT_EQ(runTask(client.send(request)).body, "arrived");
    const RecordedRequest landed = other.requests().back();
    EXPECT_FALSE(landed.hasHeader("X-Dav-Tenant"));
    EXPECT_FALSE(landed.hasHeader("X-Site"));
    EXPECT_EQ(landed.header("X-Plain"), "kept");
    EXPECT_EQ(landed.header("User-Agent"), "Kestro-Test");

    request.url = server.url("/here");
    EXPECT_EQ(runTask(client.send(request)).body, "same");
    const RecordedRequest same = server.requestsTo("/same").back();
    EXPECT_EQ(same.header("X-Dav-Tenant"), "tenant-secret");
    EXPECT_EQ(same.header("X-Site"), "default-secret");
}

// The receive timeout restarts at every chunk; the deadline bounds the whole exchange, redirects
// included, and says so in its own words.
TEST_F(HttpClientTest, ADeadlineEndsATrickleThatNeverGoesSilent) {
    HttpClientOptions options;
    options.receiveTimeout = 2s;
    HttpClient client(options);
    server.route("GET", "/drip", HttpReply::bytes(repeated(20)).trickled(1, 50ms));
    server.route("GET", "/slow-hop", HttpReply::empty(302).withHeader("Location", "/late"));
    server.route("GET", "/late", HttpReply::text("late").stalled(2s));

    for (const char* path : {"/drip", "/slow-hop"}) {
        SCOPED_TRACE(path);
        HttpRequest request = requestTo(server.url(path));
        request.deadline = 400ms;
        const HttpException error = failureOf(client.send(request));
        EXPECT_EQ(error.kind, HttpErrorKind::receiveTimeout);
        EXPECT_TRUE(error.message().startsWith("No complete answer within 400 ms: GET "))
            << error.message().toStdString();
    }
    server.releaseStalls();

    HttpRequest roomy = requestTo(server.url("/drip"));
    roomy.deadline = 60s;
    EXPECT_EQ(runTask(client.send(roomy)).body.size(), 20);
}

// Qt reads on its own thread and queues what it read for the caller's event loop; with that loop
// busy, a fast body must wait in the socket rather than pile up in memory.
TEST_F(HttpClientTest, ABusyEventLoopHoldsTheBodyBackAndTheCapStillNamesItself) {
    constexpr std::size_t kFlood = 64 * 1024 * 1024;
    const std::string block = repeated(64 * 1024);
    auto sent = std::make_shared<std::atomic<std::size_t>>(0);
    HttpReply flood = HttpReply::bytes(block).chunked(block.size(), true);
    flood.sentBytes = sent;
    server.route("GET", "/flood", flood);
    // Stands for a loop busy elsewhere: it ends when the server has sent a flood, or has been
    // held back for long enough.
    std::size_t sentWhileBusy = 0;
    const auto busy = [&](const HttpResponse&) {
        *sent = 0;
        const auto until = std::chrono::steady_clock::now() + 2s;
        while (*sent < kFlood && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        sentWhileBusy = *sent;
    };

    HttpClientOptions options;
    // Over long before the loop is free again, yet longer than a gap between two chunks on a
    // loaded machine.
    options.receiveTimeout = 1s;
    HttpClient client(options);
    for (const bool streamed : {true, false}) {
        SCOPED_TRACE(streamed ? "chunks" : "memory");
        HttpRequest request = requestTo(server.url("/flood"));
        request.maxResponseBytes = 16 * 1024 * 1024;
        request.onHeaders = busy;
        qint64 handed = 0;
        if (streamed)
            request.onChunk = [&](const QByteArray& data) { handed += data.size(); };
        const HttpException error = failureOf(client.send(request));
        EXPECT_LT(sentWhileBusy, kFlood);
        EXPECT_EQ(error.kind, HttpErrorKind::badResponse);
        EXPECT_TRUE(error.message().contains("limit of 16777216 bytes"))
            << error.message().toStdString();
        EXPECT_LE(handed, 16 * 1024 * 1024);
    }
}

// The loopback server compresses text: Qt inflates it and stops at its safety ratio, or the cap
// stops it. Either way the request fails with a reason, soon, rather than waiting on the body.
TEST_F(HttpClientTest, AnEndlessCompressedTextBodyFailsClearly) {
    const std::string block = repeated(64 * 1024);
    server.route("GET", "/endless", HttpReply::text(block).chunked(block.size(), true));
    HttpClient client;
    for (const qint64 cap : {qint64(64) * 1024 * 1024, qint64(1024) * 1024}) {
        SCOPED_TRACE(cap);
        HttpRequest request = requestTo(server.url("/endless"));
        request.maxResponseBytes = cap;
        const HttpException error = failureOf(client.send(request)); // a hang times the run out
        const std::string text = error.message().toStdString();
        EXPECT_TRUE(text.find("Decompression failed:") != std::string::npos ||
                    text.find("limit of " + std::to_string(cap) + " bytes") != std::string::npos)
            << text;
        EXPECT_NE(error.kind, HttpErrorKind::receiveTimeout) << text;
    }
}

TEST_F(HttpClientTest, ByteCapNamesTheLimit) {
    server.route("GET", "/big", HttpReply::bytes(repeated(10'000)));
    server.route("GET", "/big-trickle", HttpReply::bytes(repeated(10'000)).trickled(500, 1ms));
    HttpClientOptions options;
    options.maxResponseBytes = 1000;
    HttpClient client(options);
    for (const char* path : {"/big", "/big-trickle"}) {
        SCOPED_TRACE(path);
        const HttpException error = failureOf(client.get(server.url(path)));
        EXPECT_EQ(error.kind, HttpErrorKind::badResponse);
        EXPECT_TRUE(error.message().contains("1000")) << error.message().toStdString();
    }
    server.route("GET", "/small", HttpReply::bytes(repeated(1000)));
    EXPECT_EQ(runTask(client.get(server.url("/small"))).body.size(), 1000);
}

TEST_F(HttpClientTest, PerRequestByteCapReplacesTheClients) {
    server.route("GET", "/big", HttpReply::bytes(repeated(10'000)));
    HttpClient client;
    HttpRequest capped = requestTo(server.url("/big"));
    capped.maxResponseBytes = 1000;
    const HttpException error = failureOf(client.send(capped));
    EXPECT_EQ(error.kind, HttpErrorKind::badResponse);
    EXPECT_TRUE(error.message().contains("1000")) << error.message().toStdString();
    EXPECT_EQ(runTask(client.get(server.url("/big"))).body.size(), 10'000);
}

TEST_F(HttpClientTest, ChallengeCredentialsAnswerOnlyTheServersChallengeOnItsOrigin) {
    const DigestRealm realm{.user = "alice", .password = "hunter2"};
    const auto guarded = [realm](const RecordedRequest& request) {
        if (realm.accepts(request.method, request.target, request.header("Authorization")))
            return HttpReply::text("inside");
        return HttpReply::text("who?", 401).withHeader("WWW-Authenticate", realm.challenge());
    };
    server.route("GET", "/vault", guarded);
    LoopbackHttpServer other;
    other.route("GET", "/vault", guarded);
    const std::string elsewhere = "http://localhost:" + std::to_string(other.port()) + "/vault";
    server.route("GET", "/away", HttpReply::empty(302).withHeader("Location", elsewhere));

    HttpClient client;
    HttpRequest request = requestTo(server.url("/vault"));
    request.challengeCredentials = HttpCredentials{"alice", "hunter2"};
    EXPECT_EQ(runTask(client.send(request)).body, "inside");
    const auto sent = server.requestsTo("/vault");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[0].hasHeader("Authorization")); // nothing up front
    EXPECT_EQ(sent[1].header("Authorization").rfind("Digest ", 0), 0u);

    server.clearRequests();
    HttpClient fresh; // a client caches what a server accepted
    request.challengeCredentials = HttpCredentials{"alice", "wrong"};
    const HttpException refused = failureOf(fresh.send(request));
    ASSERT_TRUE(refused.response.has_value());
    EXPECT_EQ(refused.response->status, 401);
    EXPECT_EQ(server.requestsTo("/vault").size(), 2u); // one answer, no retry loop

    HttpRequest away = requestTo(server.url("/away"));
    away.challengeCredentials = HttpCredentials{"alice", "hunter2"};
    const HttpException dropped = failureOf(client.send(away));
    ASSERT_TRUE(dropped.response.has_value());
    EXPECT_EQ(dropped.response->status, 401);
    for (const RecordedRequest& landed : other.requests())
        EXPECT_FALSE(landed.hasHeader("Authorization"));
}

TEST_F(HttpClientTest, HandSetAcceptEncodingKeepsTheBodyCompressed) {
    const QByteArray gzip =
        QByteArray::fromHex("1f8b0800000000000203cb48cdc9c9070086a6103605000000");
    server.route("GET", "/gz",
                 HttpReply::bytes(gzip.toStdString()).withHeader("Content-Encoding", "gzip"));
    HttpClient client;
    EXPECT_EQ(runTask(client.get(server.url("/gz"))).body, "hello");
    const HttpResponse raw = runTask(client.get(server.url("/gz"), {{"Accept-Encoding", "gzip"}}));
    EXPECT_EQ(raw.body, gzip);
}

// A compressed body that stops before its stream ends, inside the data or in the gzip trailer,
// is a failure, never a shorter answer; the whole body decodes.
TEST_F(HttpClientTest, ACompressedBodyCutShortFails) {
    const QByteArray gzip =
        QByteArray::fromHex("1f8b0800000000000203cb48cdc9c9070086a6103605000000");
    const QByteArray deflate = QByteArray::fromHex("789ccb48cdc9c90700062c0215");
    struct Case {
        const char* coding;
        QByteArray body;
        qsizetype kept; // bytes of the body sent, all announced
    };
    const std::vector<Case> cases{
        {"gzip", gzip, 14},
        {"gzip", gzip, gzip.size() - 4},
        {"deflate", deflate, 6},
        {"deflate", deflate, deflate.size() - 2},
    };
    HttpClient client;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.coding) + " " + std::to_string(c.kept));
        server.route("GET", "/cut",
                     HttpReply::bytes(c.body.first(c.kept).toStdString())
                         .withHeader("Content-Encoding", c.coding));
        const HttpException error = failureOf(client.get(server.url("/cut")));
        EXPECT_EQ(error.kind, HttpErrorKind::connectionError);
        EXPECT_TRUE(error.message().startsWith(
            QStringLiteral("Connection failed (Decompression failed: the body ends before its ") +
            c.coding + " data does): GET "))
            << error.message().toStdString();
        server.route("GET", "/whole",
                     HttpReply::bytes(c.body.toStdString()).withHeader("Content-Encoding", c.coding));
        EXPECT_EQ(runTask(client.get(server.url("/whole"))).body, "hello");
    }
}

// A text body the server compresses (brotli, as the client offers it) and never ends: the cap,
// counted on the decoded bytes chunk by chunk, ends it at once; sent slowly, the deadline does.
TEST_F(HttpClientTest, AnEndlessTextBodyEndsAtTheCapOrTheDeadline) {
    std::string block;
    std::uint32_t seed = 7;
    for (int i = 0; i < 64 * 1024; ++i) {
        seed = seed * 1103515245u + 12345u;
        block.push_back(char('a' + (seed >> 16) % 26));
    }
    server.route("GET", "/endless", HttpReply::text(block).chunked(block.size(), true));
    server.route("GET", "/slow", HttpReply::text(block).chunked(1024, true, 20ms));
    HttpClient client;
    qint64 handed = 0;
    HttpRequest capped = requestTo(server.url("/endless"));
    capped.maxResponseBytes = 8 * 1024 * 1024;
    capped.onReceiveProgress = [&](qint64 received, qint64) { handed = received; };
    const HttpException full = failureOf(client.send(capped));
    EXPECT_TRUE(full.message().startsWith("Response larger than the limit of 8388608 bytes: GET "))
        << full.message().toStdString();
    EXPECT_LE(handed, 8 * 1024 * 1024);
    EXPECT_NE(server.requestsTo("/endless").at(0).header("Accept-Encoding").find("br"),
              std::string::npos);

    HttpRequest slow = requestTo(server.url("/slow"));
    slow.deadline = 500ms;
    const HttpException late = failureOf(client.send(slow));
    EXPECT_EQ(late.kind, HttpErrorKind::receiveTimeout);
    EXPECT_TRUE(late.message().startsWith("No complete answer within 500 ms: GET "))
        << late.message().toStdString();
}

TEST_F(HttpClientTest, DownloadStreamsIntoTheFileAndLeavesNothingOnFailure) {
    TempDir temp;
    const std::string body = repeated(20'000);
    // Far enough apart that even a loaded machine reads the chunks one by one.
    server.route("GET", "/file", HttpReply::bytes(body).trickled(4096, 25ms));
    server.route("GET", "/cut", HttpReply::bytes(body).cutAfterBytes(5000));
    server.route("GET", "/missing", HttpReply::text("gone", 404));
    HttpClient client;

    const QString target = temp.filePath("movie.bin");
    std::vector<std::pair<qint64, qint64>> progress;
    HttpRequest request = requestTo(server.url("/file"));
    // Every written chunk reaches onChunk in order, so a caller can digest the file as it comes.
    QByteArray chunks;
    int chunkCount = 0;
    request.onChunk = [&](const QByteArray& chunk) {
        chunks += chunk;
        ++chunkCount;
    };
    const HttpResponse done = runTask(
        client.download(request, target, [&](qint64 received, qint64 total) {
            progress.emplace_back(received, total);
        }));
    EXPECT_EQ(done.status, 200);
    EXPECT_TRUE(done.body.isEmpty());
    EXPECT_EQ(temp.readFile("movie.bin").toStdString(), body);
    EXPECT_EQ(chunks.toStdString(), body);
    EXPECT_GT(chunkCount, 1);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(qint64(20'000), qint64(20'000)));

    for (const char* path : {"/cut", "/missing"}) {
        SCOPED_TRACE(path);
        const QString failed = temp.filePath(QString::fromLatin1(path).mid(1) + ".bin");
        const HttpException error = failureOf(client.download(requestTo(server.url(path)), failed));
        EXPECT_NE(error.kind, HttpErrorKind::unknown);
        EXPECT_FALSE(QFile::exists(failed));
    }
    // Only the finished download is in the folder: no temporary leftovers.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList{"movie.bin"});
}

TEST_F(HttpClientTest, CloseAbortsOrDrainsAndRefusesLaterRequests) {
    server.route("GET", "/slow", HttpReply::text("done").stalled(300ms));
    {
        HttpClient client;
        auto pending = client.get(server.url("/slow"));
        QTimer::singleShot(50ms, [&] { client.close(true); });
        const HttpException error = failureOf(std::move(pending));
        EXPECT_EQ(error.kind, HttpErrorKind::cancel);
        EXPECT_TRUE(client.isClosed());
        EXPECT_EQ(failureOf(client.get(server.url("/slow"))).kind, HttpErrorKind::unknown);
    }
    {
        HttpClient client;
        auto pending = client.get(server.url("/slow"));
        QTimer::singleShot(50ms, [&] { client.close(false); });
        EXPECT_EQ(runTask(std::move(pending)).body, "done");
        EXPECT_EQ(failureOf(client.get(server.url("/slow"))).kind, HttpErrorKind::unknown);
    }
}

TEST_F(HttpClientTest, FailureMessagesCarryNoCredentials) {
    int closedPort = 0;
    {
        LoopbackHttpServer gone;
        closedPort = gone.port();
    }
    HttpClient client;
    const QUrl url(QStringLiteral("http://alice:hunter2@127.0.0.1:%1/list?api_key=abc123&x=1")
                       .arg(closedPort));
    const HttpException refused = failureOf(client.get(url));
    EXPECT_EQ(refused.kind, HttpErrorKind::connectionError);
    server.route("GET", "/list", HttpReply::text("no", 403));
    QUrl answered = server.url("/list?api_key=abc123");
    answered.setUserInfo("alice:hunter2");
    const HttpException status = failureOf(client.get(answered));
    for (const HttpException* error : {&refused, &status}) {
        const std::string text = error->message().toStdString();
        EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
        EXPECT_EQ(text.find("abc123"), std::string::npos) << text;
        EXPECT_NE(text.find("/list"), std::string::npos) << text;
    }
}

} // namespace

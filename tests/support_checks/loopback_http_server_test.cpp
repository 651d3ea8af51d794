/*
 * Drives a loopback HTTP server through a real QNetworkAccessManager and compares both ends: the
 * status, body and error the client got, and the requests the server logged. The fixture tests
 * register their routes, then call fetch, which turns the event loop until the reply ends and
 * copies the outcome into a plain Fetched. The final test stands outside the fixture because it
 * destroys the server while a request is still being held.
 */
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <gtest/gtest.h>
#include <memory>

#include "support/loopback_http_server.h"
#include "support/run_task.h"

using namespace kestro::test;
using namespace std::chrono_literals;

namespace {

// Holds copies, so a test can still read the outcome once the reply object is gone. The status
// stays 0 when no HTTP answer came, because an invalid QVariant converts to 0.
struct Fetched {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int reads = 0;
    QByteArray contentRange;
};

// Fetches through the same client the app uses, turning the loop until the reply ends.
Fetched fetch(QNetworkAccessManager& network, QNetworkRequest request,
              const QByteArray& verb = "GET", const QByteArray& body = {}) {
    QNetworkReply* reply = network.sendCustomRequest(request, verb, body);
    Fetched out;
    // Draining on each signal lets reads count the arrivals, which is how the trickle test tells a
    // chunked body from one delivered at once. The reply is also the context object, so the
    // connection ends with it.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        out.body += reply->readAll();
        ++out.reads;
    });
    EXPECT_TRUE(processEventsUntil([&] { return reply->isFinished(); }, 10s));
    // Picks up bytes left after the last readyRead, without counting them as a read. A failed
    // reply may already be closed, and reading a closed device only logs a warning.
    if (reply->isOpen())
        out.body += reply->readAll();
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.error = reply->error();
    out.contentRange = reply->rawHeader("Content-Range");
    reply->deleteLater();
    return out;
}

class LoopbackHttpServerTest : public ::testing::Test {
protected:
    // Declared before the client, so it is destroyed after it and the client's connections end
    // while the server still exists.
    LoopbackHttpServer server;
    QNetworkAccessManager network;

    QNetworkRequest request(const QString& path) const { return QNetworkRequest(server.url(path)); }
};

TEST_F(LoopbackHttpServerTest, AnswersRoutesOnLoopbackAndLogsEveryRequest) {
    EXPECT_TRUE(server.baseUrl().startsWith(QStringLiteral("http://127.0.0.1:")));
    EXPECT_GT(server.port(), 0);
    // The answer echoes a field of the posted JSON, so a correct reply also shows that the body
    // reached the handler intact.
    server.route("POST", "/Users/AuthenticateByName", [](const RecordedRequest& r) {
        return HttpReply::json({{"User", r.json().at("Username")}, {"AccessToken", "t-1"}});
    });
    server.route("GET", "/items", HttpReply::text("old"));
    server.route("GET", "/items", HttpReply::text("new")); // the newest route answers
    // The star accepts whichever verb is sent, hence the DELETE below. The pattern takes digits
    // only: /Items/42 matches, while /Items/x finds no route and gets 404.
    server.routePattern("*", QStringLiteral("/Items/[0-9]+"), [](const RecordedRequest& r) {
        return HttpReply::text(r.method + " " + r.path);
    });

    // The route was registered without a query string, yet must still match. The log then keeps
    // the path and the query apart.
    auto login = request(QStringLiteral("/Users/AuthenticateByName?client=Kestro"));
    login.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    login.setRawHeader("X-Emby-Token", "secret");
    const Fetched reply = fetch(network, login, "POST", R"({"Username":"ana","Pw":"x"})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(nlohmann::ordered_json::parse(reply.body.toStdString()),
              (nlohmann::ordered_json{{"User", "ana"}, {"AccessToken", "t-1"}}));

    EXPECT_EQ(fetch(network, request(QStringLiteral("/items"))).body, "new");
    EXPECT_EQ(fetch(network, request(QStringLiteral("/Items/42")), "DELETE").body,
              "DELETE /Items/42");
    EXPECT_EQ(fetch(network, request(QStringLiteral("/Items/x"))).status, 404);

    const auto logged = server.requests();
    // Login, /items, /Items/42 and the unrouted /Items/x make four, so a request that ends in 404
    // is logged too. ASSERT guards the indexing below.
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_EQ(logged[0].method, "POST");
    EXPECT_EQ(logged[0].path, "/Users/AuthenticateByName");
    EXPECT_EQ(logged[0].queryValue("client"), "Kestro");
    // Sent as X-Emby-Token and looked up in lower case, since HTTP header names ignore case.
    EXPECT_EQ(logged[0].header("x-emby-token"), "secret");
    EXPECT_EQ(logged[0].json().at("Pw"), "x");
    EXPECT_EQ(server.requestsTo("/Items/x").size(), 1u);
}

TEST_F(LoopbackHttpServerTest, HonoursOrIgnoresRanges) {
    // A repeating alphabet makes a slice taken at a slightly wrong offset differ from the expected
    // one; byte 10, for instance, is 'k'.
    std::string body;
    for (int i = 0; i < 1000; ++i)
        body.push_back(char('a' + i % 26));
    server.route("GET", "/clip.mkv", HttpReply::bytes(body, "video/x-matroska"));
    server.route("GET", "/plain.mkv", HttpReply::bytes(body).ignoringRange());

    struct Case {
        const char* path;
        const char* range;
        int status;
        std::string body;
        const char* contentRange;
    };
    // Both ends of a range count, so 10-19 is ten bytes. A suffix of 5 starts at 995, and an end
    // of 5000 is clipped to 999. A start of 1000 lies one past the last byte, which gives 416 and
    // only the total size. An empty contentRange expects the header to be absent.
    const Case cases[] = {
        {"/clip.mkv", "bytes=10-19", 206, body.substr(10, 10), "bytes 10-19/1000"},
        {"/clip.mkv", "bytes=990-", 206, body.substr(990), "bytes 990-999/1000"},
        {"/clip.mkv", "bytes=-5", 206, body.substr(995), "bytes 995-999/1000"},
        {"/clip.mkv", "bytes=900-5000", 206, body.substr(900), "bytes 900-999/1000"},
        {"/clip.mkv", "bytes=1000-", 416, "", "bytes */1000"},
        {"/plain.mkv", "bytes=10-19", 200, body, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.range);
        auto ranged = request(QString::fromLatin1(c.path));
        ranged.setRawHeader("Range", c.range);
        const Fetched reply = fetch(network, ranged);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body.toStdString(), c.body);
        EXPECT_EQ(reply.contentRange.toStdString(), c.contentRange);
    }
}

TEST_F(LoopbackHttpServerTest, TricklesCutsAndSendsBrokenJsonOnDemand) {
    const std::string body(4000, 'x');
    // 4000 bytes in pieces of 500 make eight chunks. The client may merge neighbouring ones, so
    // the test asks for three reads rather than eight.
    server.route("GET", "/slow", HttpReply::bytes(body).trickled(500, 20ms));
    server.route("GET", "/cut", HttpReply::bytes(body).cutAfterBytes(1000));
    server.route("GET", "/broken", HttpReply::badJson());

    const Fetched slow = fetch(network, request(QStringLiteral("/slow")));
    EXPECT_EQ(slow.error, QNetworkReply::NoError);
    EXPECT_EQ(slow.body.size(), 4000);
    EXPECT_GE(slow.reads, 3) << "the body should arrive in chunks";

    const Fetched cut = fetch(network, request(QStringLiteral("/cut")));
    EXPECT_NE(cut.error, QNetworkReply::NoError);
    // Only the upper bound is fixed, as the client may hand over fewer bytes than were sent before
    // the cut.
    EXPECT_LE(cut.body.size(), 1000);

    const Fetched broken = fetch(network, request(QStringLiteral("/broken")));
    EXPECT_EQ(broken.status, 200);
    EXPECT_FALSE(nlohmann::ordered_json::accept(broken.body.toStdString()));
}

TEST_F(LoopbackHttpServerTest, StallsUntilReleasedOrForAWhile) {
    server.route("GET", "/stuck", HttpReply::text("finally").stalled());
    server.route("GET", "/late", HttpReply::text("late").stalled(50ms));

    auto stuck = request(QStringLiteral("/stuck"));
    // Far shorter than the 10 s wait inside fetch, so the client gives up first and fetch sees a
    // finished reply carrying an error.
    stuck.setTransferTimeout(100);
    EXPECT_NE(fetch(network, stuck).error, QNetworkReply::NoError);

    EXPECT_EQ(fetch(network, request(QStringLiteral("/late"))).body, "late");

    // This request starts after the release and still gets its answer, so the release also covers
    // later requests to a stalled route.
    server.releaseStalls();
    EXPECT_EQ(fetch(network, request(QStringLiteral("/stuck"))).body, "finally");
}

TEST(LoopbackHttpServerStopTest, StopsWhileARequestIsStalled) {
    QNetworkAccessManager network;
    auto server = std::make_unique<LoopbackHttpServer>();
    server->route("GET", "/stuck", HttpReply::text("never").stalled());
    QNetworkReply* reply = network.get(QNetworkRequest(server->url(QStringLiteral("/stuck"))));
    // Waits until the server has logged the request. Destroying it earlier might only test a
    // refused connection, not a held reply.
    ASSERT_TRUE(processEventsUntil([&] { return server->requestCount() == 1; }));
    server.reset(); // must not wait for the stalled reply
    EXPECT_TRUE(processEventsUntil([&] { return reply->isFinished(); }));
    EXPECT_NE(reply->error(), QNetworkReply::NoError);
    delete reply;
}

} // namespace

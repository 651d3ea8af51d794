#include <atomic>
#include <gtest/gtest.h>

#include "core/network/capped_get.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"

namespace kestro::test {
namespace {

TEST(CappedGetTest, HoldsNoMoreThanTheCap) {
    LoopbackHttpServer server;
    HttpClient client;
    const std::string exact(65'536, 'x');
    server.route("GET", "/exact", HttpReply::bytes(exact).chunked(8192));
    server.route("GET", "/over", HttpReply::bytes(exact + "x").chunked(8192));
    server.route("GET", "/declared", HttpReply::bytes(std::string(70'000, 'x')));
    const auto sent = std::make_shared<std::atomic<std::size_t>>(0);
    HttpReply endless = HttpReply::bytes(std::string(64 * 1024, 'x')).chunked(64 * 1024, true);
    endless.sentBytes = sent;
    server.route("GET", "/endless", endless);

    const CappedResponse ok = runTask(getCapped(client, server.url("/exact"), 65'536));
    EXPECT_EQ(ok.status, 200);
    EXPECT_FALSE(ok.tooLarge);
    EXPECT_EQ(ok.body.size(), 65'536);
    for (const char* path : {"/over", "/declared", "/endless"}) {
        const CappedResponse over = runTask(getCapped(client, server.url(path), 65'536));
        EXPECT_TRUE(over.tooLarge) << path;
        EXPECT_TRUE(over.body.isEmpty()) << path;
    }
    EXPECT_LT(sent->load(), std::size_t(10) * 1024 * 1024); // the endless body was left early
}

TEST(CappedGetTest, AnswersEveryStatusAndFollowsNoRedirect) {
    LoopbackHttpServer server;
    HttpClient client;
    server.route("GET", "/moved", HttpReply::empty(302).withHeader("Location", "/exact"));
    server.route("GET", "/doc", [](const RecordedRequest& request) {
        if (request.header("If-None-Match") == "\"v1\"")
            return HttpReply::empty(304);
        return HttpReply::text("body").withHeader("ETag", "\"v1\"");
    });
    EXPECT_EQ(runTask(getCapped(client, server.url("/moved"), 1024)).status, 302);
    EXPECT_EQ(server.requestsTo("/exact").size(), 0u);
    const CappedResponse first = runTask(getCapped(client, server.url("/doc"), 1024));
    EXPECT_EQ(first.etag, "\"v1\"");
    CappedGetOptions conditional;
    conditional.ifNoneMatch = QStringLiteral("\"v1\"");
    const CappedResponse second = runTask(getCapped(client, server.url("/doc"), 1024, conditional));
    EXPECT_EQ(second.status, 304);
    EXPECT_TRUE(second.body.isEmpty());
    EXPECT_EQ(runTask(getCapped(client, server.url("/missing"), 1024)).status, 404);
}

} // namespace
} // namespace kestro::test

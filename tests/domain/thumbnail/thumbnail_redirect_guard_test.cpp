// The redirect walk against two loopback servers (two origins): credentials stay on the origin
// asked for, the hop bound, a repeated Location and the time bound.
#include <gtest/gtest.h>

#include "domain/thumbnail/thumbnail_redirect_guard.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::HttpReply;

HttpReply redirectTo(const QString& location) {
    return HttpReply::empty(302).withHeader("Location", location.toStdString());
}

class ThumbnailRedirectGuardTest : public ::testing::Test {
protected:
    // Runs the walk to its end with at most 5 redirects. The TLS policy does not apply because
    // both servers speak plain HTTP.
    ResolvedThumbnailInput resolve(const QString& url, TextMap headers = {{"Authorization", "Basic eA=="}},
                                   std::chrono::milliseconds timeout = 10s) {
        return test::runTask(resolveCredentialedRedirects(url, std::move(headers),
                                                          PlaybackTlsPolicy::notApplicable, 5, timeout));
    }
    // Gives the error text of a failed check, or a null string if the walk succeeds, so comparing
    // with an expected message also fails when nothing was thrown.
    QString failureOf(const QString& url, std::chrono::milliseconds timeout = 10s) {
        try {
            resolve(url, {{"Authorization", "Basic eA=="}}, timeout);
        } catch (const ThumbnailRedirectCheckFailed& error) {
            return error.message();
        }
        return {};
    }

    // The two servers listen on different ports, which is enough to make them different origins.
    test::LoopbackHttpServer home_;
    test::LoopbackHttpServer other_;
};

// Scheme and header names are matched without regard to case. A header outside the credential set,
// such as X-Token, needs no check, and neither does an input that is not HTTP.
TEST(NeedsRedirectCheck, OnlyHttpUrlsWithACredentialHeader) {
    EXPECT_TRUE(needsRedirectCheck("HTTP://h/v", {{"aUtHoRiZaTiOn", "x"}}));
    EXPECT_TRUE(needsRedirectCheck("https://h/v", {{"Cookie2", "x"}}));
    EXPECT_FALSE(needsRedirectCheck("https://h/v", {{"X-Token", "x"}}));
    EXPECT_FALSE(needsRedirectCheck("smb://h/v", {{"Authorization", "x"}}));
    EXPECT_FALSE(needsRedirectCheck("/local/file.mkv", {{"Authorization", "x"}}));
}

TEST_F(ThumbnailRedirectGuardTest, SameOriginHopsKeepTheHeadersAndTheFirstForeignHopDropsThem) {
    home_.route("GET", "/a", redirectTo(home_.baseUrl() + "/b"));
    home_.route("GET", "/b", redirectTo(other_.baseUrl() + "/c"));
    // This route would lead on to /d if it were asked. A result that stays at /c, with no request
    // counted on this server, shows that the walk stopped at the border.
    other_.route("GET", "/c", redirectTo(other_.baseUrl() + "/d"));
    const ResolvedThumbnailInput resolved =
        resolve(home_.baseUrl() + "/a", {{"Authorization", "Basic eA=="}, {"X-Keep", "1"}});
    EXPECT_EQ(resolved.url, other_.baseUrl() + "/c");
    EXPECT_TRUE(resolved.credentialsWithheld);
    // Only the credential is taken out; the caller's other headers go on to the foreign address.
    EXPECT_EQ(resolved.headers, (TextMap{{"X-Keep", "1"}}));
    EXPECT_EQ(other_.requestCount(), 0u) << "the foreign hop is not probed";
    // The second request on the same origin still carries the credential. As the caller gave no
    // Range, the guard asks for the first byte only, so that probing a large video doesn't fetch
    // it.
    const auto sent = home_.requestsTo("/b");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("authorization"), "Basic eA==");
    EXPECT_EQ(sent[0].header("range"), "bytes=0-0");
    EXPECT_EQ(sent[0].header("user-agent"), "libmpv");
}

TEST_F(ThumbnailRedirectGuardTest, AnyOtherAnswerEndsTheWalkWithEverything) {
    home_.route("GET", "/missing", HttpReply::empty(404));
    const ResolvedThumbnailInput resolved =
        resolve(home_.baseUrl() + "/missing", {{"Authorization", "a"}, {"Range", "bytes=5-"}});
    // A 404 is no failure of the check: the address and headers come back unchanged, and reporting
    // the error is left to whoever opens it. The caller's own Range is also sent as it is instead
    // of the one-byte default.
    EXPECT_EQ(resolved, (ResolvedThumbnailInput{home_.baseUrl() + "/missing",
                                                {{"Authorization", "a"}, {"Range", "bytes=5-"}},
                                                false}));
    EXPECT_EQ(home_.requests().at(0).header("range"), "bytes=5-");
}

TEST_F(ThumbnailRedirectGuardTest, AnotherPortIsAnotherOriginAndUpperCaseHostIsNot) {
    // Both addresses use the host by name and the same port, so the letter case of the host is the
    // only difference between them.
    const QString upper = QStringLiteral("http://LOCALHOST:%1").arg(home_.port());
    home_.route("GET", "/a", redirectTo(upper + "/b"));
    home_.route("GET", "/b", HttpReply::text("x"));
    const ResolvedThumbnailInput same = resolve(QStringLiteral("http://localhost:%1/a").arg(home_.port()));
    EXPECT_FALSE(same.credentialsWithheld);
    EXPECT_TRUE(same.url.endsWith("/b"));
    home_.route("GET", "/port", redirectTo(other_.baseUrl() + "/p"));
    EXPECT_TRUE(resolve(home_.baseUrl() + "/port").credentialsWithheld);
}

TEST_F(ThumbnailRedirectGuardTest, FiveHopsAreFollowedAndASixthFails) {
    // Each /rN points to the next one. Giving /r5 a plain answer afterwards replaces its redirect,
    // so the walk from /r0 takes exactly five hops.
    for (int i = 0; i < 6; ++i)
        home_.route("GET", "/r" + std::to_string(i), redirectTo(home_.baseUrl() + QStringLiteral("/r%1").arg(i + 1)));
    home_.route("GET", "/r5", HttpReply::text("end"));
    EXPECT_EQ(resolve(home_.baseUrl() + "/r0").url, home_.baseUrl() + "/r5");
    // Now /r5 redirects too, which makes a sixth hop. The bound stops the walk before /r6 is asked
    // for, so that path needs no route.
    home_.route("GET", "/r5", redirectTo(home_.baseUrl() + "/r6"));
    EXPECT_EQ(failureOf(home_.baseUrl() + "/r0"), "redirect check failed: more than 5 redirects");
}

// Qt's reply keeps one field per name: a repeated Location reaches the guard joined with ", ".
TEST_F(ThumbnailRedirectGuardTest, AJoinedLocationCountsAsTwoAndFailsTheCheck) {
    // The guard must not choose between the two targets, as either choice could send the
    // credential to the wrong place. The foreign server therefore sees no request.
    home_.route("GET", "/two",
                HttpReply::empty(302).withHeader(
                    "Location", (home_.baseUrl() + "/x, " + other_.baseUrl() + "/y").toStdString()));
    EXPECT_EQ(failureOf(home_.baseUrl() + "/two"),
              "redirect check failed: more than one Location header");
    EXPECT_EQ(other_.requestCount(), 0u);
}

TEST_F(ThumbnailRedirectGuardTest, AStallingServerFailsAtTheTimeBound) {
    // The reply is held back, so only the time bound can end the walk. One second keeps the test
    // short, and the message names the bound that was passed in.
    home_.route("GET", "/stall", HttpReply::text("x").stalled());
    EXPECT_EQ(failureOf(home_.baseUrl() + "/stall", 1s), "redirect check failed: no answer within 1s");
    // Lets the held reply go before the server is torn down.
    home_.releaseStalls();
}

} // namespace
} // namespace kestro

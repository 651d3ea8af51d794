/*
 * Checks how a failed episode load is put into words in three places: the reason in the error
 * view, the text in a notice and the kind in the log. One test gets its failures from real
 * loopback requests that end in a 503, a stall or a refused connection, and the others build the
 * exceptions directly. All of them go in as std::exception_ptr, so the functions under test must
 * work out the type themselves. The language is shared by the whole process, which is why the
 * fixture sets English before each test compares texts.
 */
#include <QTcpServer>
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "core/network/http_client.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "support/app_log_tail.h"
#include "support/loopback_http_server.h"
#include "support/raw_loopback_listeners.h"
#include "support/run_task.h"
#include "toolkit/kestro_error.h"

using namespace kestro;
using namespace kestro::test;
using namespace std::chrono_literals;

namespace {

// A subclass that adds nothing but its type. That is enough to change the result: its notice is
// the bare message without the "Exception: " prefix, and its log entry is the type's name.
class DerivedFailure : public KestroError {
public:
    using KestroError::KestroError;
};

// The failure a real request to `url` ends with.
std::exception_ptr failureOfGet(const QUrl& url) {
    HttpClientOptions options;
    // Short limits keep the stalled case quick: the silent listener accepts and never answers, so
    // the request ends at the receive limit after 200 ms.
    options.connectTimeout = 200ms;
    options.receiveTimeout = 200ms;
    HttpClient client(options);
    return runTaskFailure(client.get(url));
}

// A loopback port nothing listens on.
QUrl closedPortUrl() {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
    // The port is read while the probe still listens, because serverPort() returns 0 after
    // close(). Listening without a port number lets the system pick a free one.
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/Items").arg(port));
}

class EpisodeLoadFailureTest : public ::testing::Test {
protected:
    void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
    LoopbackHttpServer server;
};

TEST_F(EpisodeLoadFailureTest, RealRequestFailuresReadAsTheirReasonAndLogOnlyTheirKind) {
    // The body carries a marker word, so the check at the end of the loop can tell whether any of
    // the server's answer reached the log.
    server.route("GET", "/busy", HttpReply::text("token=SECRET busy", 503));
    SilentAcceptor silent;
    struct Case {
        std::exception_ptr error;
        QString reason;
        QString notice; // as notices show it
        QString logged;
    };
    // The requests run while this table is being built, so they are finished before the log tail
    // below is opened.
    const Case cases[] = {
        {failureOfGet(server.url("/busy")), "The server answered with an error (HTTP 503).",
         "The server answered with an error (HTTP 503).", "HTTP 503"},
        {failureOfGet(silent.url("/stalled")), "The server took too long to answer.",
         "The server took too long to answer.", "receiveTimeout"},
        {failureOfGet(closedPortUrl()),
         "Can't reach the server. Check that it is running and this device is online.",
         "Can't reach the server. Check that it is running and this device is online.",
         "connectionError"},
        {std::make_exception_ptr(DerivedFailure("boom")), "Something went wrong. Try again.", "boom",
         "(anonymous namespace)::DerivedFailure"},
    };
    AppLogTail log;
    for (const Case& c : cases) {
        ASSERT_TRUE(c.error);
        // Every round writes lines with the same prefix, so the earlier ones have to be passed
        // over for the count of exactly two to hold.
        log.skip();
        EXPECT_EQ(episodeLoadFailureReason(c.error), c.reason);
        EXPECT_EQ(failureText(c.error), c.notice);
        logEpisodeLoadFailure("SourceDetail", "season-7", c.error, false);
        // The last argument marks a load that a newer one has replaced; it only adds "
        // (superseded)" to the end of the line.
        logEpisodeLoadFailure("SourceDetail", "season-8", c.error, true);
        const QStringList lines = log.lines("[WARN] [SourceDetail] episodes of season");
        ASSERT_EQ(lines.size(), 2) << c.reason.toStdString();
        EXPECT_TRUE(lines[0].endsWith("episodes of season season-7 failed to load: " + c.logged))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[1].endsWith("episodes of season season-8 failed to load: " + c.logged +
                                      " (superseded)"))
            << lines[1].toStdString();
        EXPECT_FALSE(lines.join("\n").contains("SECRET"));
        // The request URLs contain this host, so its absence shows that the log line names the
        // kind of failure and not the address.
        EXPECT_FALSE(lines.join("\n").contains("127.0.0.1"));
    }
}

TEST_F(EpisodeLoadFailureTest, OtherFailuresShowTheirStringFormRedacted) {
    // Builds an HTTP failure without a request. With no status the exception has no response at
    // all, which is a different case from a response with status 200; both are covered below for
    // badResponse.
    const auto bad = [](HttpErrorKind kind, std::optional<int> status = {}) {
        std::optional<HttpResponse> response;
        if (status) {
            response.emplace();
            response->status = *status;
        }
        return std::make_exception_ptr(
            HttpException(kind, "GET http://127.0.0.1/x", HttpRequest{}, response));
    };
    const std::pair<std::exception_ptr, QString> cases[] = {
        // A plain failure carries the prefix; a derived one and a standard one their own text.
        {std::make_exception_ptr(KestroError("no route")), "Exception: no route"},
        {std::make_exception_ptr(DerivedFailure("own words")), "own words"},
        {std::make_exception_ptr(std::runtime_error("standard")), "standard"},
        {std::make_exception_ptr(42), "unknown error"},
        // HTTP failures the reason has no words for, and an over-cap answer with a good status.
        {bad(HttpErrorKind::badCertificate), "Something went wrong. Try again."},
        {bad(HttpErrorKind::cancel), "Something went wrong. Try again."},
        {bad(HttpErrorKind::badResponse), "Something went wrong. Try again."},
        {bad(HttpErrorKind::badResponse, 200), "Something went wrong. Try again."},
        {bad(HttpErrorKind::connectionTimeout), "The server took too long to answer."},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(failureText(error), text);
    // The prefix and the start of the message must survive while the key's value goes, so
    // redaction can't pass by dropping the whole text.
    const QString redacted =
        failureText(std::make_exception_ptr(KestroError("GET http://h/x?api_key=SECRET42")));
    EXPECT_TRUE(redacted.startsWith("Exception: GET")) << redacted.toStdString();
    EXPECT_FALSE(redacted.contains("SECRET42")) << redacted.toStdString();
}

TEST_F(EpisodeLoadFailureTest, ReasonsFollowTheLanguage) {
    LocaleSettings::instance().setLocale(AppLocale::zh);
    const auto error = std::make_exception_ptr(std::runtime_error("x"));
    EXPECT_EQ(episodeLoadFailureReason(error), "出了点问题，请重试。");
    // The setting outlives this fixture, so English is put back for tests that don't set a
    // language themselves.
    LocaleSettings::instance().setLocale(AppLocale::en);
}

} // namespace

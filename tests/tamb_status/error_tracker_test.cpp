/*
 * Checks a tracker that turns critical log messages, QML warnings and exceptions escaping spawned
 * tasks into reports posted to a fake service. The fixture installs its own message handler before
 * the tracker starts, so a message passes through the tracker and still arrives in appHandled. The
 * tests raise an error, turn the loop until enough reports have come in and inspect their JSON.
 * Two further suites check the naming and sorting rules without starting a tracker.
 */
#include <QLoggingCategory>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <variant>

#include "core/network/http_client.h"
#include "tamb_status/error_tracker.h"
#include "tamb_status/tamb_fixture.h"
#include "tamb_status/tamb_http_client.h"

namespace kestro::test {
namespace {

using Json = nlohmann::ordered_json;

// The category named qml marks a warning as a UI report, and the other name comes back as the
// report's library field.
Q_LOGGING_CATEGORY(trackerQmlCategory, "qml")
Q_LOGGING_CATEGORY(trackerNetworkCategory, "kestro.network")

// What reached the app's own handler, in order.
std::vector<std::pair<QtMsgType, QString>> appHandled;
// Qt takes a plain function pointer here, which cannot capture a fixture, so the messages go into
// a namespace-level list.
void appHandler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    appHandled.emplace_back(type, text);
}

// The co_return is never reached but makes this a coroutine: the exception is kept in the task and
// surfaces where the task is handled, not at the call.
QCoro::Task<> badStateTask() {
    throw std::logic_error("Bad state: mailto bob@example.org");
    co_return;
}

QCoro::Task<> failingTask() {
    throw std::runtime_error("raised while reporting");
    co_return;
}

class ErrorTrackerTest : public ::testing::Test {
protected:
    ErrorTrackerTest() {
        // The list outlives a single test, so entries of the previous one have to go before the
        // handler is installed.
        appHandled.clear();
        previous_ = qInstallMessageHandler(appHandler);
    }
    ~ErrorTrackerTest() override {
        // Undoes the set-up in reverse. The tracker goes first, so the handler put back on the
        // next line is the one that stays installed.
        tracker.reset();
        qInstallMessageHandler(previous_);
    }
    void startTracker() {
        tracker = std::make_unique<ErrorTracker>(
            tambConfigFor(service.server.baseUrl()), http,
            [this]() -> QCoro::Task<QString> {
                // The device id is asked for while a report is being put together, which makes
                // this callback the place to raise a second error at that moment.
                if (failWhileReporting)
                    spawn(failingTask(), QStringLiteral("while reporting"));
                co_return QStringLiteral("dev-1");
            },
            [] { return std::optional<QString>(QStringLiteral("s-1")); });
        tracker->start();
    }
    // Does not fail when the wait runs out; it returns what has arrived, possibly fewer than asked
    // or more. Callers therefore assert the size before they index.
    std::vector<Json> reports(std::size_t atLeast) const {
        processEventsUntil([&] { return service.to("/api/v1/error").size() >= atLeast; });
        std::vector<Json> list;
        for (const RecordedRequest& request : service.to("/api/v1/error"))
            list.push_back(request.json());
        return list;
    }

    // Must come before the client and the tracker: both are configured with its address, and it is
    // destroyed after them.
    FakeTambService service;
    TambHttpClient http{tambConfigFor(service.server.baseUrl())};
    std::unique_ptr<ErrorTracker> tracker;
    bool failWhileReporting = false;

private:
    QtMessageHandler previous_ = nullptr;
};

// The trimmed text before the colon becomes the name. It is passed over when it is empty, when it
// is two words as in "Bad state", or when the colon comes as late as index 55. The type then
// supplies the name, so crash gives AppCrash.
TEST(ErrorTrackerNames, FollowTheMessageOrTheType) {
    EXPECT_EQ(ErrorTracker::errorNameOf("SocketTimeoutError: timed out", "network"),
              "SocketTimeoutError");
    EXPECT_EQ(ErrorTracker::errorNameOf("Bad state: closed", "crash"), "AppCrash");
    EXPECT_EQ(ErrorTracker::errorNameOf(" FormatException : x", "exception"), "FormatException");
    EXPECT_EQ(ErrorTracker::errorNameOf(": leading colon", "exception"), "Exception");
    EXPECT_EQ(ErrorTracker::errorNameOf(QString(50, 'A') + "Error: far", "network"), "NetworkError");
    EXPECT_EQ(ErrorTracker::errorNameOf("no colon", "custom"), "CustomError");
}

// Taking the value by copy turns a string literal into a const char*, so the cases below include a
// thrown C string.
template <typename E> std::exception_ptr thrown(E value) {
    return std::make_exception_ptr(std::move(value));
}

TEST(ErrorTrackerClassify, SortsCppExceptionTypes) {
    const HttpRequest request;
    // Logic errors and the bad_ family count as crashes. An HttpException is sorted by its kind: a
    // refused or late connection is network, but a bad response means the server did answer. For
    // the rest the text decides, so "connection reset" is network and "disk full" is not. An int
    // has no text to go by and stays unknown.
    const std::vector<std::tuple<const char*, std::exception_ptr, ErrorCategory>> cases = {
        {"logic_error", thrown(std::logic_error("x")), ErrorCategory::crash},
        {"invalid_argument", thrown(std::invalid_argument("x")), ErrorCategory::crash},
        {"out_of_range", thrown(std::out_of_range("x")), ErrorCategory::crash},
        {"bad_alloc", thrown(std::bad_alloc()), ErrorCategory::crash},
        {"bad_optional_access", thrown(std::bad_optional_access()), ErrorCategory::crash},
        {"bad_variant_access", thrown(std::bad_variant_access()), ErrorCategory::crash},
        {"bad_function_call", thrown(std::bad_function_call()), ErrorCategory::crash},
        {"HttpException connection",
         thrown(HttpException(HttpErrorKind::connectionError, "refused", request)),
         ErrorCategory::network},
        {"HttpException timeout",
         thrown(HttpException(HttpErrorKind::receiveTimeout, "late", request)),
         ErrorCategory::network},
        {"HttpException bad response",
         thrown(HttpException(HttpErrorKind::badResponse, "HTTP 500", request)),
         ErrorCategory::exception},
        {"runtime_error naming the connection", thrown(std::runtime_error("connection reset")),
         ErrorCategory::network},
        {"runtime_error", thrown(std::runtime_error("disk full")), ErrorCategory::exception},
        {"KestroError", thrown(KestroError("x")), ErrorCategory::exception},
        {"a thrown text naming the network", thrown("network down"), ErrorCategory::network},
        {"a thrown int", thrown(42), ErrorCategory::unknown},
    };
    for (const auto& [name, error, expected] : cases)
        EXPECT_EQ(ErrorTracker::classifyError(error), expected) << name;
}

TEST_F(ErrorTrackerTest, ACriticalMessageIsReportedThenTheAppsHandlerRuns) {
    startTracker();
    qCCritical(trackerNetworkCategory, "StateError: token=abc123secret in /home/alice/x.txt");
    // Checked before the loop is turned, so the app's handler must have run within the log call
    // itself, without waiting for the report to be sent.
    ASSERT_EQ(appHandled.size(), 1u) << "the app's log entry still follows";
    EXPECT_EQ(appHandled[0].first, QtCriticalMsg);
    const std::vector<Json> sent = reports(1);
    ASSERT_EQ(sent.size(), 1u);
    const Json& report = sent[0];
    EXPECT_EQ(report["error_type"], "exception");
    EXPECT_EQ(report["error_name"], "StateError");
    EXPECT_EQ(report["platform"], "linux");
    EXPECT_EQ(report["session_id"], "s-1");
    EXPECT_EQ(report["extra_data"]["library"], "kestro.network");
    EXPECT_EQ(report["extra_data"]["severity"], "critical");
    EXPECT_EQ(report["extra_data"]["is_silent"], false);
    EXPECT_EQ(report["extra_data"]["free_memory_mb"], 0);
    EXPECT_EQ(report["tags"]["build_mode"], "release");
    // Searches the raw body instead of the message field, so the token or home path would be found
    // wherever in the report it ended up.
    const std::string body = service.to("/api/v1/error")[0].body;
    EXPECT_EQ(body.find("abc123secret"), std::string::npos);
    EXPECT_EQ(body.find("/home/alice"), std::string::npos);
}

TEST_F(ErrorTrackerTest, AQmlWarningIsASilentUiReportOfSeverityHigh) {
    startTracker();
    qCWarning(trackerQmlCategory, "file:///home/alice/Page.qml:3: TypeError: x of null");
    // As the engine writes its own warnings: the document as the file, the default category.
    QMessageLogger("file:///home/alice/Other.qml", 7, nullptr)
        .warning("file:///home/alice/Other.qml:7: ReferenceError: y is not defined");
    qWarning("an ordinary warning is no report");
    const std::vector<Json> sent = reports(2);
    ASSERT_EQ(sent.size(), 2u);
    // This message came in the default category and is still filed under qml, so the category name
    // is not the only sign of a QML warning.
    EXPECT_EQ(sent[1]["extra_data"]["library"], "qml");
    EXPECT_EQ(sent[1]["extra_data"]["category"], "ui");
    EXPECT_EQ(sent[0]["error_type"], "custom");
    EXPECT_EQ(sent[0]["extra_data"]["severity"], "high");
    EXPECT_EQ(sent[0]["extra_data"]["category"], "ui");
    EXPECT_EQ(sent[0]["extra_data"]["is_silent"], true);
    EXPECT_EQ(service.allBodies().find("alice"), std::string::npos);
    // The app's handler sees three messages while two are reported, so the plain warning is passed
    // on without a report.
    EXPECT_EQ(appHandled.size(), 3u);
}

TEST_F(ErrorTrackerTest, WhatEscapesASpawnedTaskIsAPlatformReport) {
    startTracker();
    spawn(badStateTask(), QStringLiteral("test"));
    const std::vector<Json> sent = reports(1);
    ASSERT_EQ(sent.size(), 1u);
    // The task threw a logic_error, which sorts as a crash, and the two words before the colon in
    // its message leave the name to the type.
    EXPECT_EQ(sent[0]["error_type"], "crash");
    EXPECT_EQ(sent[0]["error_name"], "AppCrash");
    EXPECT_EQ(sent[0]["extra_data"]["is_platform_crash"], true);
    EXPECT_EQ(service.to("/api/v1/error")[0].body.find("bob@example.org"), std::string::npos);
}

TEST_F(ErrorTrackerTest, AFatalMessageAndOneRaisedWhileReportingSendNothing) {
    startTracker();
    // Building the report for "outer" now spawns a task that fails. Reporting that failure too
    // would ask for the device id again and could go on without end.
    failWhileReporting = true;
    qCritical("outer");
    // Installing a handler returns the one in place, so swapping in null and back again gets hold
    // of the tracker's handler.
    const QtMessageHandler installed = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(installed);
    // Called as Qt would before it aborts; the abort itself is Qt's, after the handler.
    installed(QtFatalMsg, QMessageLogContext(), QStringLiteral("fatal"));
    ASSERT_EQ(reports(1).size(), 1u);
    EXPECT_EQ(reports(1)[0]["message"], "outer");
    // The two entries are "outer" and the fatal message, so the failure raised while reporting
    // does not reach the app's handler.
    ASSERT_EQ(appHandled.size(), 2u) << "the app still logs both";
    EXPECT_EQ(appHandled[1].first, QtFatalMsg);
}

} // namespace
} // namespace kestro::test

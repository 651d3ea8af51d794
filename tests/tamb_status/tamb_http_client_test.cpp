#include <gtest/gtest.h>

#include <functional>

#include "support/scripted_clock.h"
#include "tamb_status/tamb_http_client.h"
#include "tamb_status/tamb_navigator_observer.h"
#include "tamb_status/tamb_fixture.h"

namespace kestro::test {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

DeviceInfoModel sampleDevice() {
    return {"dev-1", "linux", "Debian GNU/Linux 12", "1.2.0", "ThinkPad", "LENOVO", "en_GB",
            "Europe/London"};
}

struct EndpointCase {
    const char* name;
    std::string path;
    std::function<QCoro::Task<bool>(TambHttpClient&)> send;
    std::string body;
};

void PrintTo(const EndpointCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<EndpointCase> endpointCases() {
    return {
        {"event, every key", "/api/v1/track",
         [](TambHttpClient& client) -> QCoro::Task<bool> {
             EventRequest request{kTambAppKey, "dev-1", "s-1", "play_start", "playback",
                                  Json{{"source", "webdav"}, {"n", 2}}, 1700000000000};
             co_return (co_await client.trackEvent(request)).success;
         },
         R"({"app_key":"0123456789abcdef0123456789abcdef","device_id":"dev-1","session_id":"s-1",)"
         R"("event_name":"play_start","event_category":"playback","properties":{"source":"webdav","n":2},)"
         R"("timestamp":1700000000000})"},
        {"event, optional keys absent", "/api/v1/track",
         [](TambHttpClient& client) -> QCoro::Task<bool> {
             EventRequest request{kTambAppKey, "dev-1", std::nullopt, "opened", std::nullopt,
                                  std::nullopt, 5};
             co_return (co_await client.trackEvent(request)).success;
         },
         R"({"app_key":"0123456789abcdef0123456789abcdef","device_id":"dev-1","event_name":"opened","timestamp":5})"},
        {"batch", "/api/v1/track/batch",
         [](TambHttpClient& client) -> QCoro::Task<bool> {
             BatchEventRequest request{kTambAppKey, "dev-1",
                                       {EventData{"s-1", "playback_heartbeat", "playback",
                                                  Json{{"w", 30}}, 7},
                                        EventData{std::nullopt, "playback_heartbeat", "playback",
                                                  Json::object(), 8}}};
             co_return (co_await client.trackBatchEvents(request)).success;
         },
         R"({"app_key":"0123456789abcdef0123456789abcdef","device_id":"dev-1","events":[)"
         R"({"session_id":"s-1","event_name":"playback_heartbeat","event_category":"playback","properties":{"w":30},"timestamp":7},)"
         R"({"event_name":"playback_heartbeat","event_category":"playback","properties":{},"timestamp":8}]})"},
        {"error", "/api/v1/error",
         [](TambHttpClient& client) -> QCoro::Task<bool> {
             ErrorRequest request{kTambAppKey, "dev-1", "s-1", "exception", "StateError",
                                  "StateError: bad", "#0 main", "linux", "Debian",
                                  Json{{"is_silent", false}},
                                  QMap<QString, QString>{{"widget", "unknown"}}, 9};
             co_return (co_await client.reportError(request)).success;
         },
         R"({"app_key":"0123456789abcdef0123456789abcdef","device_id":"dev-1","session_id":"s-1",)"
         R"("error_type":"exception","error_name":"StateError","message":"StateError: bad",)"
         R"("stack_trace":"#0 main","platform":"linux","os_version":"Debian",)"
         R"("extra_data":{"is_silent":false},"tags":{"widget":"unknown"},"timestamp":9})"},
        {"heartbeat", "/api/v1/heartbeat",
         [](TambHttpClient& client) -> QCoro::Task<bool> {
             HeartbeatRequest request{kTambAppKey, sampleDevice(), "s-1", 30, 11};
             co_return (co_await client.sendHeartbeat(request)).success;
         },
         R"({"app_key":"0123456789abcdef0123456789abcdef","device_info":{"device_id":"dev-1",)"
         R"("platform":"linux","os_version":"Debian GNU/Linux 12","app_version":"1.2.0",)"
         R"("device_model":"ThinkPad","device_brand":"LENOVO","locale":"en_GB",)"
         R"("timezone":"Europe/London"},"session_id":"s-1","duration":30,"timestamp":11})"},
        {"page view", "/api/v1/pageview",
         [](TambHttpClient& client) -> QCoro::Task<bool> {
             PageViewRequest request{kTambAppKey, "dev-1", std::nullopt, "home", "Home",
                                     std::nullopt, "browser", 1200, std::nullopt};
             co_return co_await client.sendPageView(request);
         },
         R"({"app_key":"0123456789abcdef0123456789abcdef","device_id":"dev-1","page_url":"home",)"
         R"("page_title":"Home","referrer":"browser","duration":1200})"},
    };
}

class TambEndpoints : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(TambEndpoints, PostsTheBodyInKeyOrderWithTheAppKey) {
    const EndpointCase& c = GetParam();
    FakeTambService service;
    TambHttpClient client(tambConfigFor(service.server.baseUrl() + "/"));
    EXPECT_TRUE(runTask(c.send(client)));
    const auto requests = service.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, c.path);
    EXPECT_EQ(requests[0].header("X-App-Key"), kTambAppKey.toStdString());
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].body, c.body);
}

INSTANTIATE_TEST_SUITE_P(Each, TambEndpoints, ::testing::ValuesIn(endpointCases()));

struct Outcomes {
    bool event;
    bool batch;
    bool error;
    bool heartbeat;
    bool isNewUser;
    std::optional<QString> heartbeatMessage;
    bool pageView;
};

struct AnswerCase {
    const char* name;
    HttpReply reply;
    Outcomes expected;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class TambAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(TambAnswers, ReadOnlyWhatEachEndpointCounts) {
    const AnswerCase& c = GetParam();
    FakeTambService service;
    for (const char* path : {"/api/v1/track", "/api/v1/track/batch", "/api/v1/error",
                             "/api/v1/heartbeat", "/api/v1/pageview"})
        service.server.route("POST", path, c.reply);
    service.server.route("POST", "/elsewhere", HttpReply::json({{"code", 0}}));
    TambHttpClient client(tambConfigFor(service.server.baseUrl()));
    // All five at once, so a stall costs one timeout.
    const auto event = startTask(client.trackEvent(EventRequest{kTambAppKey, "d", {}, "e", {}, {}, 1}));
    const auto batch = startTask(client.trackBatchEvents(BatchEventRequest{kTambAppKey, "d", {}}));
    const auto error = startTask(
        client.reportError(ErrorRequest{kTambAppKey, "d", {}, "custom", "CustomError", "m"}));
    const auto beat = startTask(
        client.sendHeartbeat(HeartbeatRequest{kTambAppKey, sampleDevice(), {}, 0, 1}));
    const auto view = startTask(client.sendPageView(PageViewRequest{kTambAppKey, "d", {}, "home"}));
    Outcomes got{};
    got.event = outcomeOf(event).success;
    got.batch = outcomeOf(batch).success;
    got.error = outcomeOf(error).success;
    const HeartbeatResponse heartbeat = outcomeOf(beat);
    got.heartbeat = heartbeat.success;
    got.isNewUser = heartbeat.isNewUser;
    got.pageView = outcomeOf(view);
    EXPECT_EQ(got.event, c.expected.event);
    EXPECT_EQ(got.batch, c.expected.batch);
    EXPECT_EQ(got.error, c.expected.error);
    EXPECT_EQ(got.heartbeat, c.expected.heartbeat);
    EXPECT_EQ(got.isNewUser, c.expected.isNewUser);
    if (c.expected.heartbeatMessage)
        EXPECT_EQ(heartbeat.message, c.expected.heartbeatMessage);
    EXPECT_EQ(got.pageView, c.expected.pageView);
    EXPECT_TRUE(service.to("/elsewhere").empty()) << "a redirect was followed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TambAnswers,
    ::testing::Values(
        AnswerCase{"code 0", HttpReply::json({{"code", 0}}), {true, true, true, false, false, {}, true}},
        AnswerCase{"success true, no code", HttpReply::json({{"success", true}}),
                   {true, true, false, true, false, {}, true}},
        AnswerCase{"heartbeat data nested",
                   HttpReply::json({{"data", {{"success", true}, {"is_new_user", true}}}}),
                   {false, false, false, true, true, {}, true}},
        AnswerCase{"heartbeat data top-level",
                   HttpReply::json({{"success", true}, {"is_new_user", true}, {"server_ts", 5}}),
                   {true, true, false, true, true, {}, true}},
        AnswerCase{"201", HttpReply::json({{"code", 0}, {"success", true}}, 201),
                   {false, false, false, false, false, QStringLiteral("HTTP 201"), false}},
        AnswerCase{"302, not followed",
                   HttpReply::empty(302).withHeader("Location", "/elsewhere"),
                   {false, false, false, false, false, QStringLiteral("HTTP 302"), false}},
        AnswerCase{"bad JSON", HttpReply::badJson(), {false, false, false, false, false, {}, true}},
        AnswerCase{"message a number",
                   HttpReply::json({{"code", 0}, {"success", true}, {"message", 3}}),
                   {false, false, false, false, false, {}, true}},
        AnswerCase{"an answer over 64 KiB",
                   HttpReply::json({{"code", 0}, {"pad", std::string(70 * 1024, 'x')}}),
                   {false, false, false, false, false, {}, false}},
        AnswerCase{"a stall past the timeout", HttpReply::json({{"code", 0}}).stalled(3s),
                   {false, false, false, false, false, {}, false}}));

TEST(TambBaseUrl, OnlyHttpsOrLoopbackHttpIsUsable) {
    for (const char* usable : {"https://t.example", "https://t.example/", "http://127.0.0.1:8080",
                               "http://[::1]:9", "http://localhost:1"})
        EXPECT_TRUE(isUsableTelemetryBase(QString::fromLatin1(usable))) << usable;
    for (const char* refused : {"", "http://t.example", "http://10.0.0.2", "ftp://t.example",
                                "https://user:pw@t.example", "t.example", "file:///tmp/x"})
        EXPECT_FALSE(isUsableTelemetryBase(QString::fromLatin1(refused))) << refused;
}

TEST(TambNavigator, MakesPageViewsFromRouteChanges) {
    ScriptedClock clock;
    std::vector<PageViewData> views;
    TambNavigatorObserver observer([&views](const PageViewData& view) { views.push_back(view); });
    const TambRoute home{"/", "/"};
    const TambRoute unnamed{"", "unknown"};
    const TambRoute opening{"iptv-opening", "iptv-opening"};
    const TambRoute player{"player", "player"};
    observer.didPush(home, std::nullopt);
    clock.advance(1500ms);
    observer.didPush(opening, home);
    clock.advance(500ms);
    observer.didPush(unnamed, home);
    observer.didPop(unnamed, std::nullopt);
    clock.advance(250ms);
    observer.didReplace(player, unnamed);
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0].pageName, "/");
    EXPECT_EQ(views[0].pageTitle, std::nullopt);
    EXPECT_EQ(views[0].duration, std::nullopt);
    EXPECT_EQ(views[1].pageName, "unknown");
    EXPECT_EQ(views[1].pageTitle, std::nullopt);
    EXPECT_EQ(views[1].duration, 2000) << "the ignored route kept the last change's time";
    EXPECT_EQ(views[2].pageName, "player");
    EXPECT_EQ(views[2].pageTitle, "player");
    EXPECT_EQ(views[2].duration, 250);
}

} // namespace
} // namespace kestro::test

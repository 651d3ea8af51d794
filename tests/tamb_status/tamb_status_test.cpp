#include <gtest/gtest.h>

#include <stdexcept>

#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "tamb_status/offline_storage_manager.h"
#include "tamb_status/tamb_navigator_observer.h"
#include "tamb_status/tamb_fixture.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

class TambStatusTest : public ::testing::Test {
protected:
    void initAgainst(const QString& baseUrl) {
        TambEnvironment environment;
        environment.preferences = prefs.store.get();
        environment.binding = fixedBinding(QStringLiteral("machine-a"));
        environment.connectivity = connectivity;
        environment.timers = timers.starter();
        runTask(TambStatus::init(tambConfigFor(baseUrl), environment));
    }
    void init() { initAgainst(service.server.baseUrl()); }
    // Lets spawned sends reach the service.
    void settle(std::size_t requests) {
        processEventsUntil([&] { return service.server.requestCount() >= requests; });
    }

    ScriptedClock clock;
    ScriptedTimers timers{clock};
    std::shared_ptr<ScriptedConnectivity> connectivity = std::make_shared<ScriptedConnectivity>();
    TambPreferences prefs;
    FakeTambService service;
    // Last, so the client goes before what it runs on.
    ScopedInstance<TambStatusSlot> emptySlot_{TambStatusSlot{}};
};

TEST_F(TambStatusTest, BeforeInitEveryCallerSeesTheStateError) {
    EXPECT_FALSE(TambStatus::isInitialized());
    try {
        TambStatus::instance();
        FAIL() << "no state error";
    } catch (const TambStatusStateError& e) {
        EXPECT_STREQ(e.what(), "TambStatus has not been initialized. Call TambStatus.init() first.");
    }
}

TEST_F(TambStatusTest, WithoutAUsableBaseUrlNothingIsMade) {
    for (const QString& base : {QString(), QStringLiteral("http://telemetry.example"),
                                QStringLiteral("ftp://127.0.0.1/")}) {
        initAgainst(base);
        EXPECT_FALSE(TambStatus::isInitialized()) << base.toStdString();
    }
    EXPECT_TRUE(prefs.tambKeys().isEmpty());
    EXPECT_TRUE(timers.started.empty());
    EXPECT_EQ(service.server.requestCount(), 0u);
}

TEST_F(TambStatusTest, TracksAnEventAndQueuesOneTheServiceRefused) {
    init();
    TambStatus& status = TambStatus::instance();
    const QString deviceId = runTask(status.getDeviceId());
    EXPECT_EQ(deviceId.size(), 36);
    EXPECT_TRUE(runTask(status.track("playback", "play_start", Json{{"source", "webdav"}})));
    const auto sent = service.to("/api/v1/track");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json()["device_id"], deviceId.toStdString());

    service.failAll();
    EXPECT_FALSE(runTask(status.track("playback", "play_end", std::nullopt)));
    EXPECT_FALSE(runTask(status.track("playback", "unqueued", std::nullopt, false)));
    ASSERT_EQ(status.offlineStorage().items().size(), 1u);
    EXPECT_TRUE(status.offlineStorage().items()[0].id.startsWith("play_end_"));

    // A second init neither makes another client nor sends again.
    initAgainst(service.server.baseUrl());
    EXPECT_EQ(&TambStatus::instance(), &status);
}

TEST_F(TambStatusTest, TheTwentiethBufferedHeartbeatFlushesAndAFailedBatchKeepsAll) {
    init();
    TambStatus& status = TambStatus::instance();
    EXPECT_TRUE(runTask(status.flushEvents()));
    EXPECT_TRUE(service.to("/api/v1/track/batch").empty()) << "an empty buffer sends nothing";
    service.failAll();
    for (int i = 0; i < 20; ++i)
        status.trackBuffered(Json{{"i", i}});
    status.trackBuffered(Json{{"i", 20}}); // buffered while the flush runs
    settle(1);
    processEventsUntil([&] { return status.bufferedCount() == 21; });
    ASSERT_EQ(service.to("/api/v1/track/batch").size(), 1u);
    EXPECT_EQ(service.to("/api/v1/track/batch")[0].json()["events"].size(), 20u);
    EXPECT_EQ(status.bufferedCount(), 21u);

    service.server.route("POST", "/api/v1/track/batch", HttpReply::json({{"code", 0}}));
    EXPECT_TRUE(runTask(status.flushEvents()));
    const Json events = service.to("/api/v1/track/batch")[1].json()["events"];
    ASSERT_EQ(events.size(), 21u);
    EXPECT_EQ(events[0]["properties"]["i"], 20) << "the failed copy goes behind what came meanwhile";
    EXPECT_EQ(events[1]["properties"]["i"], 0);
    EXPECT_EQ(status.bufferedCount(), 0u);
}

TEST_F(TambStatusTest, PageViewsCarryTheReferrerAndDurationThroughTheObserver) {
    init();
    const auto observer = TambStatus::instance().createNavigatorObserver();
    observer->didPush(TambRoute{"/", "/"}, std::nullopt);
    processEventsUntil([] { return TambStatus::instance().lastPageName() == "/"; });
    clock.advance(1200ms);
    observer->didPush(TambRoute{"settings", "settings"}, TambRoute{"/", "/"});
    processEventsUntil([] { return TambStatus::instance().lastPageName() == "settings"; });
    const auto views = service.to("/api/v1/pageview");
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].json()["page_url"], "/");
    EXPECT_FALSE(views[0].json().contains("referrer"));
    EXPECT_FALSE(views[0].json().contains("page_title"));
    EXPECT_EQ(views[0].json()["duration"], 0);
    EXPECT_EQ(views[1].json()["referrer"], "/");
    EXPECT_EQ(views[1].json()["page_title"], "settings");
    EXPECT_EQ(views[1].json()["duration"], 1200);
}

// Secrets that must never leave the device or rest in the preferences file.
const std::vector<std::string> kMarkers = {"tok3nSecret", "Bearer abcMarker", "hunter2pw",
                                           "alice@example.org", "/home/alice"};

// Error texts as a failed request or a QML handler would word them, each with its markers.
const std::vector<std::string> kMarkedErrorTexts = {
    "GET https://media.example/s.m3u8?api_key=tok3nSecret failed",
    "HTTP 401 for a request with Authorization: Bearer abcMarker",
    "request headers {\"Authorization\": \"Bearer abcMarker\"} refused",
    "PROPFIND https://bob:hunter2pw@dav.example/x: no answer",
    "mount smb://bob:hunter2pw@nas.example/share failed",
    "no route to bob:hunter2pw@dav.example:8443",
    "no account for alice@example.org",
    "cannot open /home/alice/Movies/a.mkv",
};

QCoro::Task<> markedFailureTask(std::string text) {
    throw std::runtime_error(text);
    co_return;
}

TEST_F(TambStatusTest, MarkerSecretsReachNeitherTheServiceNorThePreferences) {
    init();
    TambStatus& status = TambStatus::instance();
    const Json properties{{"url", "https://media.example/s.m3u8?api_key=tok3nSecret"},
                          {"header", "Authorization: Bearer abcMarker"},
                          {"webdav", "https://bob:hunter2pw@dav.example/x"},
                          {"mail", "write to alice@example.org"},
                          {"file", "/home/alice/Movies/a.mkv"}};
    runTask(status.track("playback", "open", properties));
    runTask(status.trackPageView(0, "https://media.example/s?access_token=tok3nSecret", {}));
    // An exception that escapes a task and a QML warning, each carrying the markers.
    for (const std::string& text : kMarkedErrorTexts) {
        spawn(markedFailureTask(text), QStringLiteral("marker test"));
        QMessageLogger("file:///home/alice/Page.qml", 3, "onClicked").warning("%s", text.c_str());
    }
    processEventsUntil(
        [&] { return service.to("/api/v1/error").size() >= 2 * kMarkedErrorTexts.size(); });
    ASSERT_EQ(service.to("/api/v1/error").size(), 2 * kMarkedErrorTexts.size());
    service.failAll();
    runTask(status.track("playback", "open", properties));
    runTask(status.trackPageView(0, "https://media.example/s?access_token=tok3nSecret", {}));
    ASSERT_EQ(status.offlineStorage().items().size(), 2u);
    const std::string wire = service.allBodies();
    const std::string stored = prefs.fileBytes().toStdString();
    for (const std::string& marker : kMarkers) {
        EXPECT_EQ(wire.find(marker), std::string::npos) << marker << " reached the service";
        EXPECT_EQ(stored.find(marker), std::string::npos) << marker << " in preferences.json";
    }
    EXPECT_NE(wire.find("https://media.example/s.m3u8"), std::string::npos);
}

} // namespace
} // namespace kestro::test

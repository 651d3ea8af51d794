#include <gtest/gtest.h>

#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "tamb_status/device_info_collector.h"
#include "tamb_status/heartbeat_manager.h"
#include "tamb_status/tamb_fixture.h"
#include "tamb_status/tamb_http_client.h"

namespace kestro::test {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

class HeartbeatTest : public ::testing::Test {
protected:
    HeartbeatTest() {
        temp.writeFile(QStringLiteral("dmi/product_name"), "ThinkPad X1\n");
        temp.writeFile(QStringLiteral("dmi/sys_vendor"), "LENOVO\n");
    }
    std::vector<Json> beats() const {
        std::vector<Json> list;
        for (const RecordedRequest& request : service.to("/api/v1/heartbeat"))
            list.push_back(request.json());
        return list;
    }
    // Moves time on by one interval and waits until the manager has taken the tick's answer: the
    // next beat's duration counts from it.
    Json tick() {
        const std::size_t before = beats().size();
        timers.advance(30s);
        processEventsUntil([&] { return beats().size() > before && !heartbeats.isSending(); });
        return beats().back();
    }
    void okAnswers() {
        service.server.route("POST", "/api/v1/heartbeat", HttpReply::json({{"success", true}}));
    }

    ScriptedClock clock;
    ScriptedTimers timers{clock};
    TambPreferences prefs;
    TempDir temp;
    FakeTambService service;
    TambHttpClient http{tambConfigFor(service.server.baseUrl())};
    DeviceInfoCollector device{*prefs.store, fixedBinding("machine-a"), temp.filePath("dmi")};
    HeartbeatManager heartbeats{tambConfigFor(service.server.baseUrl()), http, device,
                                timers.starter()};
    TambLifecycleObserver lifecycle{heartbeats};
};

TEST_F(HeartbeatTest, TheFirstBeatStartsASessionAndDescribesTheDevice) {
    runTask(heartbeats.start());
    ASSERT_EQ(beats().size(), 1u);
    const Json first = beats()[0];
    EXPECT_EQ(first["duration"], 0);
    EXPECT_EQ(first["session_id"].get<std::string>().size(), 36u);
    EXPECT_EQ(first["device_info"]["platform"], "linux");
    EXPECT_EQ(first["device_info"]["device_model"], "ThinkPad X1");
    EXPECT_EQ(first["device_info"]["device_brand"], "LENOVO");
    EXPECT_EQ(first["device_info"]["device_id"], runTask(device.getDeviceId()).toStdString());
    EXPECT_EQ(timers.pending(), 1);
    runTask(heartbeats.start());
    EXPECT_EQ(beats().size(), 1u) << "a running manager does not start again";
}

TEST_F(HeartbeatTest, UnreadableDmiNamesAreUnknown) {
    DeviceInfoCollector bare(*prefs.store, fixedBinding("machine-a"), temp.filePath("none"));
    const DeviceInfoModel model = runTask(bare.collectDeviceInfo());
    EXPECT_EQ(model.deviceModel, "unknown");
    EXPECT_EQ(model.deviceBrand, "unknown");
}

TEST_F(HeartbeatTest, FailedTicksLeaveTheDurationToTheNextTakenBeat) {
    runTask(heartbeats.start());
    service.failAll();
    tick();
    tick();
    okAnswers();
    EXPECT_EQ(tick()["duration"], 90);
    EXPECT_EQ(tick()["duration"], 30);
}

TEST_F(HeartbeatTest, AResumeAfterTheSessionTimeoutStartsANewSession) {
    runTask(heartbeats.start());
    const Json first = beats()[0];
    lifecycle.didChangeAppLifecycleState(AppLifecycleState::hidden);
    EXPECT_EQ(timers.pending(), 0);
    clock.advance(1800s);
    runTask(heartbeats.resume());
    EXPECT_EQ(beats().back()["session_id"], first["session_id"]) << "1800 s keeps it";
    lifecycle.didChangeAppLifecycleState(AppLifecycleState::paused);
    clock.advance(1801s);
    runTask(heartbeats.resume());
    const Json resumed = beats().back();
    EXPECT_NE(resumed["session_id"], first["session_id"]);
    EXPECT_EQ(resumed["duration"], 0);
    EXPECT_EQ(timers.pending(), 1);
}

TEST_F(HeartbeatTest, ASessionNeverTakenIsKeptWhateverTheTime) {
    service.failAll();
    runTask(heartbeats.start());
    const auto session = heartbeats.sessionId();
    heartbeats.pause();
    clock.advance(5000s);
    runTask(heartbeats.resume());
    EXPECT_EQ(heartbeats.sessionId(), session);
}

TEST_F(HeartbeatTest, InactiveChangesNothingAndAfterDetachedNothingIsSent) {
    runTask(heartbeats.start());
    lifecycle.didChangeAppLifecycleState(AppLifecycleState::inactive);
    EXPECT_TRUE(heartbeats.isRunning());
    EXPECT_FALSE(heartbeats.isPaused());
    EXPECT_EQ(timers.pending(), 1);
    lifecycle.didChangeAppLifecycleState(AppLifecycleState::detached);
    EXPECT_EQ(heartbeats.sessionId(), std::nullopt);
    lifecycle.didChangeAppLifecycleState(AppLifecycleState::resumed);
    timers.advance(120s);
    processEventsFor(0ms);
    EXPECT_EQ(beats().size(), 1u);
    EXPECT_EQ(timers.pending(), 0);
}

} // namespace
} // namespace kestro::test

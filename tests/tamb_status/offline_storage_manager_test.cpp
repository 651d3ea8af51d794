#include <gtest/gtest.h>

#include <stdexcept>

#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "tamb_status/offline_storage_manager.h"
#include "tamb_status/tamb_fixture.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

const QString kQueueKey = QString::fromLatin1(OfflineStorageManager::kQueueKey);

EventRequest eventNamed(const QString& name) {
    return EventRequest{kTambAppKey, "dev-1", std::nullopt, name, "app", std::nullopt, 1};
}

class OfflineQueueTest : public ::testing::Test {
protected:
    std::unique_ptr<OfflineStorageManager> makeManager() {
        auto manager = std::make_unique<OfflineStorageManager>(*prefs.store, connectivity,
                                                               timers.starter());
        manager->init();
        manager->setReplay([this](OfflineQueueItem item) -> QCoro::Task<bool> {
            offered.push_back(item.id);
            if (throwing)
                throw std::runtime_error("replay failed");
            co_return delivering;
        });
        return manager;
    }
    QStringList ids(const OfflineStorageManager& manager) const {
        QStringList list;
        for (const OfflineQueueItem& item : manager.items())
            list << item.id;
        return list;
    }
    // The stored text must be the array's own compact dump, byte for byte, whatever saved it.
    void expectStoredAsDumped(const OfflineStorageManager& manager) const {
        Json list = Json::array();
        for (const OfflineQueueItem& item : manager.items())
            list.push_back(item.toJson());
        EXPECT_EQ(prefs.store->getString(kQueueKey).value_or(QString()).toStdString(), list.dump());
    }
    void store(const std::string& text) {
        runTask(prefs.store->setString(kQueueKey, QString::fromStdString(text)));
    }

    ScriptedClock clock;
    ScriptedTimers timers{clock};
    std::shared_ptr<ScriptedConnectivity> connectivity = std::make_shared<ScriptedConnectivity>();
    TambPreferences prefs;
    QStringList offered;
    bool delivering = false;
    bool throwing = false;
};

TEST_F(OfflineQueueTest, TheThousandAndFirstEvictsTheOldestAndTheFileHoldsTheRest) {
    Json full = Json::array();
    for (int i = 0; i < 1000; ++i)
        full.push_back(OfflineQueueItem{QStringLiteral("e%1_1").arg(i), OfflineDataType::event,
                                        eventNamed(QStringLiteral("e%1").arg(i)).toJson(), 1, 0}
                           .toJson());
    store(full.dump());
    auto manager = makeManager();
    ASSERT_EQ(manager->items().size(), 1000u);
    runTask(manager->queueEvent(eventNamed(QStringLiteral("newest"))));
    ASSERT_EQ(manager->items().size(), 1000u);
    EXPECT_EQ(manager->items().front().id, "e1_1");
    EXPECT_TRUE(manager->items().back().id.startsWith("newest_"));
    expectStoredAsDumped(*manager);
    prefs.reopen();
    const Json stored = Json::parse(prefs.store->getString(kQueueKey)->toStdString());
    ASSERT_EQ(stored.size(), 1000u);
    const Json last = stored.back();
    std::vector<std::string> keys;
    for (const auto& [key, value] : last.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "type", "data", "timestamp", "retry_count"}));
    EXPECT_EQ(last["type"], "event");
    EXPECT_EQ(last["data"]["event_name"], "newest");
    EXPECT_EQ(last["timestamp"], 1) << "an event keeps its own time";
}

TEST_F(OfflineQueueTest, LoadsByTheStoredRules) {
    store(R"([{"id":"a_1","type":"telegram","data":{},"timestamp":1},)"
          R"({"id":"b_2","type":"pageView","data":{},"timestamp":2,"retry_count":2}])");
    auto manager = makeManager();
    ASSERT_EQ(manager->items().size(), 2u);
    EXPECT_EQ(manager->items()[0].type, OfflineDataType::event) << "an unknown type is an event";
    EXPECT_EQ(manager->items()[0].retryCount, 0);
    EXPECT_EQ(manager->items()[1].type, OfflineDataType::pageView);
    EXPECT_EQ(manager->items()[1].retryCount, 2);
    runTask(manager->queueEvent(eventNamed("added")));
    expectStoredAsDumped(*manager);

    for (const char* corrupt : {R"([{"id":"a_1","type":"event","data":{},"timestamp":"1"}])",
                                R"([{"id":"a_1","type":"event","data":[],"timestamp":1}])",
                                R"({"id":"a_1"})", "not json"}) {
        store(corrupt);
        EXPECT_TRUE(makeManager()->items().empty()) << corrupt;
        EXPECT_EQ(prefs.store->getString(kQueueKey), QString::fromLatin1(corrupt))
            << "the stored text stays until a save";
    }
}

TEST_F(OfflineQueueTest, AnItemFailsFourPassesAndIsGone) {
    auto manager = makeManager();
    runTask(manager->queueEvent(eventNamed("kept")));
    clock.advance(1ms);
    runTask(manager->queueEvent(eventNamed("later")));
    for (int pass = 1; pass <= 4; ++pass) {
        throwing = pass == 2; // a throw is a failure too, and the flag still clears
        runTask(manager->processQueue());
        if (pass < 4) {
            ASSERT_EQ(manager->items().size(), 2u) << pass;
            EXPECT_EQ(manager->items()[0].retryCount, pass);
            EXPECT_TRUE(manager->items()[0].id.startsWith("kept_"));
            expectStoredAsDumped(*manager);
        }
    }
    EXPECT_TRUE(manager->items().empty());
    EXPECT_EQ(offered.size(), 8);
    prefs.reopen();
    EXPECT_EQ(prefs.store->getString(kQueueKey), QStringLiteral("[]"));
}

TEST_F(OfflineQueueTest, NoConnectionChangesNothing) {
    auto manager = makeManager();
    runTask(manager->queueEvent(eventNamed("e")));
    for (const auto& kinds : {std::vector<ConnectionKind>{ConnectionKind::none},
                              std::vector<ConnectionKind>{}}) {
        connectivity->kinds = kinds;
        runTask(manager->processQueue());
        EXPECT_TRUE(offered.isEmpty());
        ASSERT_EQ(manager->items().size(), 1u);
        EXPECT_EQ(manager->items()[0].retryCount, 0);
    }
    connectivity->change({ConnectionKind::none});
    EXPECT_EQ(timers.pending(), 0) << "no retry without a connection";
}

TEST_F(OfflineQueueTest, TwoChangesWithinThirtySecondsGiveOnePassAfterTheSecond) {
    auto manager = makeManager();
    runTask(manager->queueEvent(eventNamed("e")));
    delivering = true;
    connectivity->change({ConnectionKind::local});
    timers.advance(20s);
    connectivity->change({ConnectionKind::online});
    timers.advance(29s);
    EXPECT_TRUE(offered.isEmpty());
    timers.advance(1s);
    processEventsUntil([&] { return manager->items().empty() && !manager->isProcessing(); });
    EXPECT_EQ(offered.size(), 1);
    EXPECT_TRUE(manager->items().empty());
    connectivity->change({ConnectionKind::online});
    EXPECT_EQ(timers.pending(), 0) << "an empty queue schedules nothing";
}

class TambQueueStartTest : public ::testing::Test {
protected:
    void init(const QString& machine) {
        TambEnvironment environment;
        environment.preferences = prefs.store.get();
        environment.binding = fixedBinding(machine);
        environment.connectivity = std::make_shared<ScriptedConnectivity>();
        environment.timers = timers.starter();
        runTask(TambStatus::init(tambConfigFor(service.server.baseUrl()), environment));
    }
    void storeQueue(const Json& items) {
        runTask(prefs.store->setString(kQueueKey, QString::fromStdString(items.dump())));
    }

    ScriptedClock clock;
    ScriptedTimers timers{clock};
    TambPreferences prefs;
    FakeTambService service;
    // Last, so the client goes before what it runs on.
    ScopedInstance<TambStatusSlot> emptySlot_{TambStatusSlot{}};
};

TEST_F(TambQueueStartTest, StartReplaysStoredItemsAsQueuedAndDropsAHeartbeatUnsent) {
    const Json event = EventRequest{kTambAppKey, "old-device", "old-session", "opened", "app",
                                    Json{{"n", 1}}, 42}
                           .toJson();
    storeQueue(Json::array({{{"id", "hb_1"}, {"type", "heartbeat"}, {"data", Json::object()},
                             {"timestamp", 1}},
                            {{"id", "opened_2"}, {"type", "event"}, {"data", event},
                             {"timestamp", 42}}}));
    init(QStringLiteral("machine-a"));
    OfflineStorageManager& queue = TambStatus::instance().offlineStorage();
    processEventsUntil([&] { return queue.items().empty() && !queue.isProcessing(); });
    EXPECT_EQ(service.to("/api/v1/heartbeat").size(), 1u) << "only the session's own first beat";
    const auto replayed = service.to("/api/v1/track");
    ASSERT_EQ(replayed.size(), 1u);
    EXPECT_EQ(replayed[0].body, event.dump()) << "the stored identity is sent as it was queued";
}

TEST_F(TambQueueStartTest, ADeviceIdResetRemovesTheQueueBeforeItLoads) {
    runTask(prefs.store->setString(DeviceIdStore::kDeviceIdKey,
                                   QStringLiteral("11111111-2222-4333-8444-555555555555")));
    runTask(prefs.store->setString(DeviceIdStore::kBindingKey, bindingDigest("machine-b")));
    const Json event = EventRequest{kTambAppKey, "old", std::nullopt, "e", {}, {}, 1}.toJson();
    storeQueue(Json::array({{{"id", "e_1"}, {"type", "event"}, {"data", event}, {"timestamp", 1}}}));
    init(QStringLiteral("machine-a"));
    EXPECT_TRUE(TambStatus::instance().offlineStorage().items().empty());
    EXPECT_FALSE(prefs.store->containsKey(kQueueKey));
    EXPECT_NE(runTask(TambStatus::instance().getDeviceId()),
              QStringLiteral("11111111-2222-4333-8444-555555555555"));
    EXPECT_TRUE(service.to("/api/v1/track").empty());
}

} // namespace
} // namespace kestro::test

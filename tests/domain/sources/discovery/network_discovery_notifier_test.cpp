/*
 * Drives the notifier over the scripted prober and checks the states it publishes during a scan,
 * after a stop and after dispose, then checks the state copy and the server record on their own.
 * The fixture records a state for each changed signal. Starting a scan returns while the scan is
 * still running, so the tests pump the event loop until the state or a probe counter shows the
 * point they need. Holding one host freezes a scan in a known batch.
 */
#include <gtest/gtest.h>

#include "domain/sources/discovery/network_discovery_notifier.h"
#include "domain/sources/discovery/network_discovery_service.h"
#include "fake_discovery_parts.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace kestro {
namespace {

using test::CountingParts;
using test::ScriptedHost;

class DiscoveryNotifierTest : public ::testing::Test {
protected:
    // Cleared before any service is built, so a value set in the shell that runs the tests cannot
    // affect them.
    DiscoveryNotifierTest() { env.unset("KESTRO_LAN_DISCOVERY"); }

    // Set fakes.interfaces before calling this, since parts() copies the list. The initial state
    // is not recorded, only those announced by the signal.
    NetworkDiscoveryNotifier& makeNotifier() {
        notifier = std::make_unique<NetworkDiscoveryNotifier>(
            std::make_shared<NetworkDiscoveryService>(fakes.parts()));
        QObject::connect(notifier.get(), &NotifierBase::changed,
                         [this] { states.push_back(notifier->state()); });
        return *notifier;
    }

    test::EnvGuard env;
    CountingParts fakes;
    std::unique_ptr<NetworkDiscoveryNotifier> notifier;
    std::vector<NetworkDiscoveryState> states;
};

TEST_F(DiscoveryNotifierTest, AScanOfFourNetworksRoundsProgressPerBatchAndEndsAt100) {
    fakes.interfaces = {{"eth0", {"192.168.1.2", "192.168.2.2", "10.0.0.2", "10.0.1.2"}}};
    // Host 77 of the fourth network is number 3 * 254 + 77 = 839 of the scan, so finding it shows
    // that the scan goes past the first network.
    fakes.prober->hosts["10.0.1.77"] = ScriptedHost{.openPorts = {445}};
    auto& scan = makeNotifier();
    test::runTask(scan.startScan());
    EXPECT_TRUE(scan.state().isScanning);
    ASSERT_TRUE(test::processEventsUntil([&] { return !scan.state().isScanning; },
                                         std::chrono::seconds(20)));

    std::vector<int> progress;
    // Repeated values are folded into one, because a state can change without its progress moving.
    for (const auto& state : states) {
        if (progress.empty() || progress.back() != state.progress)
            progress.push_back(state.progress);
    }
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress[0], 0);
    EXPECT_EQ(progress[1], 5);       // 50 of 1,016 hosts is 4.92 %
    // Batches run across network borders: 1,016 hosts in fifties make 20 full batches and one of
    // 16. Batching each network by itself would give 6 * 4 = 24.
    EXPECT_EQ(progress.size(), 22u); // 0 and one value per batch of the 21
    EXPECT_EQ(scan.state().progress, 100);
    EXPECT_EQ(scan.state().networkPrefixes,
              (QStringList{"192.168.1", "192.168.2", "10.0.0", "10.0.1"}));
    ASSERT_EQ(scan.state().servers.size(), 1u);
    EXPECT_EQ(scan.state().servers[0].host, QStringLiteral("10.0.1.77"));
    EXPECT_EQ(scan.state().error, std::nullopt);
}

TEST_F(DiscoveryNotifierTest, StartingWhileScanningIsIgnoredAndStoppingKeepsWhatWasFound) {
    fakes.interfaces = {{"eth0", {"192.168.9.2"}}};
    fakes.prober->hosts["192.168.9.3"] = ScriptedHost{.openPorts = {445}};
    // The second batch hangs on one host until released.
    fakes.prober->heldHost = QStringLiteral("192.168.9.60");
    auto& scan = makeNotifier();
    test::runTask(scan.startScan());
    ASSERT_TRUE(test::processEventsUntil([&] { return !scan.state().servers.empty(); }));
    // Two batches of 50 hosts with two port probes each make 200. Host 60 is in the second batch,
    // so the scan cannot move on while it is held.
    ASSERT_TRUE(test::processEventsUntil([&] { return fakes.prober->portProbes == 200; }));

    test::runTask(scan.startScan());
    EXPECT_EQ(scan.state().servers.size(), 1u) << "a second start must not reset the scan";

    // Only the first batch has finished: 50 of 254 hosts, which rounds to 20.
    const int progressAtStop = scan.state().progress;
    scan.stopScan();
    EXPECT_TRUE(scan.state().isScanning) << "the scan is marked stopped from the event loop";
    ASSERT_TRUE(test::processEventsUntil([&] { return !scan.state().isScanning; }));
    // Extra time for a late update to arrive before the values are compared.
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(scan.state().servers.size(), 1u);
    EXPECT_EQ(scan.state().progress, progressAtStop);
    EXPECT_LT(scan.state().progress, 100);
    EXPECT_EQ(scan.state().networkPrefixes, QStringList{"192.168.9"});
    fakes.prober->release();
    // The stopped scan's batch finishes in the background and reports nothing.
    ASSERT_TRUE(test::processEventsUntil([&] { return fakes.prober->inFlight == 0; }));
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(scan.state().progress, progressAtStop);
    // Still 200, so no third batch was started once the held one finished.
    EXPECT_EQ(fakes.prober->portProbes, 200);

    // A new scan starts afresh.
    test::runTask(scan.startScan());
    EXPECT_TRUE(scan.state().servers.empty());
    EXPECT_TRUE(scan.state().isScanning);
    // heldHost is still set, but its gate has already been released, so this scan gets past host
    // 60 and finds host 3 again.
    ASSERT_TRUE(test::processEventsUntil([&] { return !scan.state().isScanning; }));
    EXPECT_EQ(scan.state().servers.size(), 1u);
}

TEST_F(DiscoveryNotifierTest, DisposeStopsTheScanAndClosesTheService) {
    fakes.interfaces = {{"eth0", {"192.168.9.2"}}};
    fakes.prober->heldHost = QStringLiteral("192.168.9.60");
    auto& scan = makeNotifier();
    test::runTask(scan.startScan());
    ASSERT_TRUE(test::processEventsUntil([&] { return scan.state().progress > 0; }));
    scan.dispose();
    fakes.prober->release();
    const std::size_t published = states.size();
    test::processEventsFor(std::chrono::milliseconds(100));
    // Nothing more may be published after dispose, even though the held probes have been let go
    // and the loop has run.
    EXPECT_EQ(states.size(), published);
    // The service closes its own wrapper, which passes the call on to the shared fake read here.
    EXPECT_TRUE(fakes.prober->closed);
}

TEST(NetworkDiscoveryStateCopy, KeepsUnsetFieldsButClearsTheError) {
    NetworkDiscoveryState state;
    state.progress = 40;
    state.error = QStringLiteral("boom");
    state.networkPrefixes = {"10.0.0"};
    const auto copy = state.copyWith({.isScanning = true});
    EXPECT_TRUE(copy.isScanning);
    EXPECT_EQ(copy.progress, 40);
    EXPECT_EQ(copy.networkPrefixes, QStringList{"10.0.0"});
    // Unlike the other fields, error is not carried over: a copy that does not name it drops
    // "boom".
    EXPECT_EQ(copy.error, std::nullopt);
    EXPECT_EQ(state.copyWith({.error = QStringLiteral("x")}).error, QStringLiteral("x"));
}

TEST(DiscoveredServerRecord, JsonRoundTripAndTextForm) {
    // The time has digits down to the microsecond, so a form that kept only milliseconds would
    // lose the final 456.
    const DiscoveredServer server{
        QStringLiteral("192.168.1.10"),    8096,
        DiscoveredServerType::jellyfin,    QStringLiteral("Den"),
        QStringLiteral("Jellyfin Server"), Timestamp::fromMicros(1'700'000'000'123'456)};
    const auto json = server.toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    // Comparing vectors makes the order matter: the keys must come in this order, not sorted,
    // which would put discoveredAt first.
    EXPECT_EQ(keys, (std::vector<std::string>{"host", "port", "type", "name", "serverInfo",
                                              "discoveredAt"}));
    EXPECT_EQ(json["type"], "jellyfin");
    EXPECT_EQ(DiscoveredServer::fromJson(json), server);

    DiscoveredServer smb = server;
    smb.type = DiscoveredServerType::smb;
    smb.port = 445;
    smb.serverInfo.reset();
    EXPECT_TRUE(smb.toJson()["serverInfo"].is_null());
    EXPECT_EQ(DiscoveredServer::fromJson(smb.toJson()), smb);
    // Only the start is compared, so the text form of the time is left open.
    EXPECT_TRUE(smb.toString().startsWith(
        "DiscoveredServer(host: 192.168.1.10, port: 445, type: DiscoveredServerType.smb, name: "
        "Den, serverInfo: null, discoveredAt: "));

    // A copy of the valid record with one field changed, so the type alone can cause the throw.
    auto bad = json;
    bad["type"] = "ftp";
    EXPECT_THROW(DiscoveredServer::fromJson(bad), KestroError);
}

} // namespace
} // namespace kestro

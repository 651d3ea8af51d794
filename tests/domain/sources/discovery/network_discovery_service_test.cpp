/*
 * Runs the LAN discovery service over scripted network parts and checks what it reports, in what
 * order and after how many probes. A test fills the fake interfaces and hosts first, builds the
 * service from them, then starts a scan or a single hostname lookup. Scan callbacks append to one
 * shared record, so the order across different callbacks can be compared as a list of event
 * strings. The scan is asynchronous, so the tests pump the event loop until the record shows an
 * end. The last group sets the environment switch to off and checks that neither a lister nor a
 * prober is created.
 */
#include <gtest/gtest.h>

#include "domain/sources/discovery/netbios.h"
#include "domain/sources/discovery/network_discovery_service.h"
#include "fake_discovery_parts.h"
#include "support/console_capture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace kestro {
namespace {

using test::ConsoleCapture;
using test::CountingParts;
using test::ScriptedHost;

// Everything one scan reported, in order.
struct ScanRecord {
    // Stays empty until the prefixes callback fires, so a scan that reported an empty list differs
    // from one that reported nothing. Tests comparing with QStringList{} rely on that.
    std::optional<QStringList> prefixes;
    // Pairs of hosts scanned so far and hosts in total, such as 50 and 254.
    std::vector<std::pair<int, int>> progress;
    std::vector<DiscoveredServer> servers;
    QStringList events; // "prefixes", "server <host> <type>", "progress <n>", "done"
    bool done = false;
    // Kept apart from events: a failed scan leaves no entry in the event list, so a wait has to
    // look at this field as well as done.
    std::optional<QString> error;
};

// The callbacks hold a reference to the record, so it has to outlive the subscription that uses
// them. Each callback stores its values and appends an event string, except the error callback,
// which stores only text.
DiscoveryListener recordInto(ScanRecord& record) {
    DiscoveryListener listener;
    listener.onPrefixes = [&record](const QStringList& prefixes) {
        record.prefixes = prefixes;
        record.events.append(QStringLiteral("prefixes"));
    };
    listener.onProgress = [&record](int scanned, int total) {
        record.progress.emplace_back(scanned, total);
        record.events.append(QStringLiteral("progress %1").arg(scanned));
    };
    listener.onServer = [&record](const DiscoveredServer& server) {
        record.servers.push_back(server);
        record.events.append(QStringLiteral("server %1 %2").arg(server.host, toWire(server.type)));
    };
    listener.onDone = [&record] {
        record.done = true;
        record.events.append(QStringLiteral("done"));
    };
    listener.onError = [&record](std::exception_ptr error) {
        record.error = describeException(error);
    };
    return listener;
}

// Builds a one-name answer of 81 bytes: 56 zero bytes, a name count of 1, the name, a suffix byte
// and 8 zero bytes. The name therefore starts at offset 57, where the parser has to find it.
QByteArray netbiosAnswerNaming(const QByteArray& name) {
    QByteArray answer(56, '\0');
    answer.append('\x01');
    // Names occupy exactly 15 bytes, padded with spaces; the last argument cuts a longer name, so
    // the fields behind it keep their offsets.
    answer.append(name.leftJustified(15, ' ', true));
    answer.append('\x20');
    answer.append(QByteArray(2, '\0'));
    answer.append(QByteArray(6, '\0'));
    return answer;
}

// The status defaults to 200 so that a case names one only when the status itself is under test.
HttpProbeAnswer systemInfo(const char* json, int status = 200) {
    return {status, QByteArray(json)};
}

// Scans run with discovery switched on, over scripted parts only.
class DiscoveryServiceTest : public ::testing::Test {
protected:
    // Runs before each test body. Discovery counts as enabled when the variable is absent, so
    // removing it is enough to let these tests scan.
    DiscoveryServiceTest() { env.unset("KESTRO_LAN_DISCOVERY"); }

    // Starts a scan and pumps the event loop until it ends by completion or error, for at most 20
    // seconds. The subscription stays alive during the wait because ending it silences the
    // callbacks. A timeout is recorded as a failure but the partial record is still returned,
    // since the ASSERT macros cannot be used in a function that returns a value.
    ScanRecord scan(NetworkDiscoveryService& service) {
        ScanRecord record;
        auto subscription = service.discoverServers(recordInto(record));
        EXPECT_TRUE(test::processEventsUntil([&] { return record.done || record.error; },
                                             std::chrono::seconds(20)));
        return record;
    }

    test::EnvGuard env;
    // Each test gets its own fixture object, so probe counts and scripted hosts start afresh.
    CountingParts fakes;
};

// Host 5 lies in the first batch of 50 and host 200 in the fourth (151 to 200), so their server
// events must come before "progress 50" and "progress 200". The sixth batch holds only hosts 251
// to 254, which is why the last step goes from 250 to 254.
TEST_F(DiscoveryServiceTest, ScansEveryHostInBatchesAndReportsSmbBeforeTheMediaServer) {
    fakes.interfaces = {{"eth0", {"192.168.7.20"}}};
    fakes.prober->hosts["192.168.7.5"] =
        ScriptedHost{.openPorts = {445, 8096},
                     .http = systemInfo(R"({"ServerName":"Den","ProductName":"Jellyfin Server"})"),
                     .netbios = netbiosAnswerNaming("DENBOX")};
    // Only the SMB port is open and no names are scripted, so this host exercises the fallback to
    // the address.
    fakes.prober->hosts["192.168.7.200"] = ScriptedHost{.openPorts = {445}};
    NetworkDiscoveryService service(fakes.parts());

    ConsoleCapture console;
    const ScanRecord record = scan(service);

    EXPECT_EQ(record.prefixes, QStringList{"192.168.7"});
    EXPECT_EQ(
        record.events.join(" | ").toStdString(),
        (QStringList{"prefixes", "server 192.168.7.5 smb", "server 192.168.7.5 jellyfin",
                     "progress 50", "progress 100", "progress 150", "server 192.168.7.200 smb",
                     "progress 200", "progress 250", "progress 254", "done"}
             .join(" | ")
             .toStdString()));
    EXPECT_EQ(record.progress.back(), std::make_pair(254, 254));
    // Two ports per host; the 50 hosts of a batch are probed together.
    EXPECT_EQ(fakes.prober->portProbes, 2 * 254);
    // A full batch is 50 hosts with 2 ports each, so 100 probes overlap. A higher peak would mean
    // that batches overlap; a lower one that hosts or ports are probed one after another.
    EXPECT_EQ(fakes.prober->mostInFlight, 100);

    // The entries are indexed below, so a wrong size has to stop the test here.
    ASSERT_EQ(record.servers.size(), 3u);
    // The two entries for host 5 take their names from different places: the SMB entry from
    // NetBIOS, the media server entry from the ServerName field of its JSON.
    EXPECT_EQ(record.servers[0].port, 445);
    EXPECT_EQ(record.servers[0].name, QStringLiteral("DENBOX"));
    EXPECT_EQ(record.servers[0].serverInfo, std::nullopt);
    EXPECT_EQ(record.servers[1].port, 8096);
    EXPECT_EQ(record.servers[1].name, QStringLiteral("Den"));
    EXPECT_EQ(record.servers[1].serverInfo, QStringLiteral("Jellyfin Server"));
    // Without a NetBIOS answer nor a reverse-DNS name the address names the host.
    EXPECT_EQ(record.servers[2].name, QStringLiteral("192.168.7.200"));
    EXPECT_TRUE(console.lines.contains("[NetworkDiscoveryService] Scanning networks: 192.168.7.x"));
}

TEST_F(DiscoveryServiceTest, MediaServerAnswersDecideKindAndName) {
    struct Case {
        const char* what;
        std::optional<HttpProbeAnswer> http;
        // Empty when the answer must not produce a server at all, even though the port is open.
        std::optional<DiscoveredServerType> type;
        QString name;
        std::optional<QString> serverInfo;
    };
    const std::vector<Case> cases = {
        {"jellyfin in any letter case",
         systemInfo(R"({"ServerName":"A","ProductName":"JELLYFIN"})"),
         DiscoveredServerType::jellyfin, "A", "JELLYFIN"},
        {"another product is emby", systemInfo(R"({"ServerName":"B","ProductName":"Emby Server"})"),
         DiscoveredServerType::emby, "B", "Emby Server"},
        {"no product is emby, no name is the address", systemInfo(R"({})"),
         DiscoveredServerType::emby, "10.4.4.9", std::nullopt},
        {"null fields count as missing", systemInfo(R"({"ServerName":null,"ProductName":null})"),
         DiscoveredServerType::emby, "10.4.4.9", std::nullopt},
        {"a name of another type", systemInfo(R"({"ServerName":7})"), std::nullopt, "", {}},
        {"a product of another type",
         systemInfo(R"({"ProductName":["jellyfin"]})"),
         std::nullopt,
         "",
         {}},
        {"not a JSON object", systemInfo(R"(["ServerName"])"), std::nullopt, "", {}},
        {"not JSON", systemInfo("<html>router</html>"), std::nullopt, "", {}},
        {"a status other than 200", systemInfo(R"({"ServerName":"C"})", 401), std::nullopt, "", {}},
        {"a failed exchange", std::nullopt, std::nullopt, "", {}},
    };
    // Each case gets new parts, so a host scripted for one case cannot show up in the next.
    for (const Case& c : cases) {
        CountingParts parts;
        parts.interfaces = {{"eth0", {"10.4.4.1"}}};
        // Port 445 stays closed, so an SMB entry cannot appear and the media server is the only
        // possible result.
        parts.prober->hosts["10.4.4.9"] = ScriptedHost{.openPorts = {8096}, .http = c.http};
        NetworkDiscoveryService service(parts.parts());
        const ScanRecord record = scan(service);
        // A rejected or failed answer must not end the scan with an error: it still has to reach
        // done, with the host left out.
        ASSERT_TRUE(record.done) << c.what;
        if (!c.type) {
            EXPECT_TRUE(record.servers.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(record.servers.size(), 1u) << c.what;
        EXPECT_EQ(record.servers[0].type, *c.type) << c.what;
        EXPECT_EQ(record.servers[0].name, c.name) << c.what;
        EXPECT_EQ(record.servers[0].serverInfo, c.serverInfo) << c.what;
    }
}

// Checks the name and also the exact list of queries. With "SHELF" from NetBIOS, reverse DNS must
// not be asked although "x.lan" is scripted. A reverse name is cut at its first dot, so
// "nas.home.arpa" gives "nas", but a reverse name equal to the address must stay whole and not
// become "192".
TEST_F(DiscoveryServiceTest, HostNamesComeFromNetbiosThenReverseDnsThenTheAddress) {
    struct Case {
        const char* what;
        ScriptedHost host;
        QString name;
        // The expected lookups in order, so an extra or a missing query fails the case even when
        // the name is right.
        QStringList queries;
    };
    const QString ip = QStringLiteral("192.168.3.4");
    const std::vector<Case> cases = {
        {"a NetBIOS name",
         {.netbios = netbiosAnswerNaming("SHELF"), .reverseName = "x.lan"},
         "SHELF",
         {"netbios " + ip}},
        {"a 58-byte NetBIOS answer has no name; reverse DNS is asked next",
         {.netbios = QByteArray(58, '\0'), .reverseName = "nas.home.arpa"},
         "nas",
         {"netbios " + ip, "rdns " + ip}},
        {"a failed NetBIOS query",
         {.netbiosFails = true, .reverseName = "tower"},
         "tower",
         {"netbios " + ip, "rdns " + ip}},
        {"a reverse name equal to the address",
         {.reverseName = ip},
         ip,
         {"netbios " + ip, "rdns " + ip}},
        {"no answer at all", {}, ip, {"netbios " + ip, "rdns " + ip}},
    };
    for (const Case& c : cases) {
        CountingParts parts;
        parts.prober->hosts[ip] = c.host;
        NetworkDiscoveryService service(parts.parts());
        EXPECT_EQ(test::runTask(service.resolveHostname(ip)), c.name) << c.what;
        EXPECT_EQ(parts.prober->nameQueries, c.queries) << c.what;
    }
}

// The lookup goes on after a failed query, so the console line is the only trace of the failure.
// It carries the address and the text of the exception.
TEST_F(DiscoveryServiceTest, AFailedNetbiosQueryIsReported) {
    fakes.prober->hosts["10.0.0.8"] = ScriptedHost{.netbiosFails = true};
    NetworkDiscoveryService service(fakes.parts());
    ConsoleCapture console;
    test::runTask(service.resolveHostname(QStringLiteral("10.0.0.8")));
    EXPECT_TRUE(console.lines.contains(
        "[NetworkDiscoveryService] NetBIOS query error for 10.0.0.8: socket closed"));
}

// Input that is not an address comes back unchanged. Only a reverse query is ruled out here; the
// test makes no statement about a NetBIOS query.
TEST_F(DiscoveryServiceTest, ANameIsNeverLookedUpForward) {
    NetworkDiscoveryService service(fakes.parts());
    EXPECT_EQ(test::runTask(service.resolveHostname(QStringLiteral("nas.example"))),
              QStringLiteral("nas.example"));
    EXPECT_FALSE(fakes.prober->nameQueries.contains("rdns nas.example"));
}

TEST_F(DiscoveryServiceTest, NoPrivateNetworkEndsTheScanAtOnce) {
    fakes.interfaces = {{"docker0", {"172.17.0.1"}}, {"eth0", {"203.0.113.5"}}};
    NetworkDiscoveryService service(fakes.parts());
    ConsoleCapture console;
    const ScanRecord record = scan(service);
    // The prefixes callback still fires, with an empty list, and done follows without a progress
    // event.
    EXPECT_EQ(record.events, (QStringList{"prefixes", "done"}));
    EXPECT_EQ(record.prefixes, QStringList{});
    EXPECT_EQ(fakes.prober->portProbes, 0);
    EXPECT_TRUE(console.lines.contains(
        "[NetworkDiscoveryService] Could not determine any local network prefix"));
}

// Cancels from inside the first progress callback. The scan must still report done, but with one
// progress step and the 100 probes of a single batch (50 hosts with 2 ports).
TEST_F(DiscoveryServiceTest, CancellingStopsBeforeTheNextBatch) {
    fakes.interfaces = {{"eth0", {"10.9.9.1"}}};
    NetworkDiscoveryService service(fakes.parts());
    ScanRecord record;
    DiscoveryListener listener = recordInto(record);
    // Copied before the callback is replaced, so that the wrapper calls the recording version and
    // not itself.
    auto recordProgress = listener.onProgress;
    listener.onProgress = [&](int scanned, int total) {
        recordProgress(scanned, total);
        service.cancelScan();
    };
    auto subscription = service.discoverServers(std::move(listener));
    ASSERT_TRUE(test::processEventsUntil([&] { return record.done; }));
    EXPECT_EQ(record.progress, (std::vector<std::pair<int, int>>{{50, 254}}));
    EXPECT_EQ(fakes.prober->portProbes, 100);
}

// Host 3 sits in the first batch with an open SMB port, so a callback that still got through would
// leave a server event. The record must hold only the prefixes, without progress or done.
TEST_F(DiscoveryServiceTest, AnEndedSubscriptionHearsNothingMore) {
    fakes.interfaces = {{"eth0", {"10.9.9.1"}}};
    fakes.prober->hosts["10.9.9.3"] = ScriptedHost{.openPorts = {445}};
    NetworkDiscoveryService service(fakes.parts());
    ScanRecord record;
    std::unique_ptr<Subscription> subscription;
    // The listener leaves while the first batch is in flight.
    fakes.prober->onPortProbe = [&] { subscription.reset(); };
    subscription = service.discoverServers(recordInto(record));
    ASSERT_TRUE(test::processEventsUntil([&] { return fakes.prober->portProbes > 0; }));
    // The batch in flight finishes in the background; the scan then stops.
    ASSERT_TRUE(test::processEventsUntil([&] { return fakes.prober->inFlight == 0; }));
    // Leaves time for a second batch to start by mistake; without this wait the count of 100 below
    // could be read too early to notice it.
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(record.events, QStringList{"prefixes"});
    EXPECT_EQ(fakes.prober->portProbes, 100);
}

TEST_F(DiscoveryServiceTest, DisposeClosesTheProberItMade) {
    NetworkDiscoveryService service(fakes.parts());
    service.dispose(); // nothing made yet: nothing to close
    EXPECT_EQ(*fakes.probersMade, 0);
    // The first lookup is what creates the prober, so the second dispose has something to close.
    test::runTask(service.resolveHostname(QStringLiteral("10.0.0.2")));
    service.dispose();
    EXPECT_TRUE(fakes.prober->closed);
}

// With KESTRO_LAN_DISCOVERY=off (as every test runs) nothing that could send a packet exists.
TEST(DiscoverySwitchedOff, NoPartIsMadeNoPrefixIsScannedAndNamesAreTheAddress) {
    test::EnvGuard env;
    env.set("KESTRO_LAN_DISCOVERY", QByteArray("off"));
    CountingParts fakes;
    // A private address on a physical interface would normally yield the prefix 192.168.1, so the
    // empty result below comes from the switch and not from the interface data.
    fakes.interfaces = {{"eth0", {"192.168.1.2"}}};
    NetworkDiscoveryService service(fakes.parts());

    ScanRecord record;
    auto subscription = service.discoverServers(recordInto(record));
    ASSERT_TRUE(test::processEventsUntil([&] { return record.done; }));
    EXPECT_EQ(record.events, (QStringList{"prefixes", "done"}));
    EXPECT_EQ(record.prefixes, QStringList{});
    EXPECT_EQ(test::runTask(service.resolveHostname(QStringLiteral("192.168.1.9"))),
              QStringLiteral("192.168.1.9"));
    service.dispose();

    EXPECT_EQ(*fakes.listersMade, 0);
    EXPECT_EQ(*fakes.probersMade, 0);
    EXPECT_TRUE(fakes.prober->nameQueries.isEmpty());
}

TEST(DiscoverySwitchedOff, TheSystemPartsAnswerTheSameWithoutTouchingTheNetwork) {
    test::EnvGuard env;
    env.set("KESTRO_LAN_DISCOVERY", QByteArray("off"));
    NetworkDiscoveryService service; // the system lister and socket prober, never made
    ScanRecord record;
    auto subscription = service.discoverServers(recordInto(record));
    ASSERT_TRUE(test::processEventsUntil([&] { return record.done; }));
    // The machine running the test may well have a private network, so an empty list shows that
    // the switch is honoured before the system is asked.
    EXPECT_EQ(record.prefixes, QStringList{});
    EXPECT_TRUE(record.servers.empty());
    EXPECT_EQ(test::runTask(service.resolveHostname(QStringLiteral("10.1.2.3"))),
              QStringLiteral("10.1.2.3"));
}

// Letter case and surrounding spaces are ignored when the value is compared with "off". The other
// values tried, and an absent variable, leave discovery on.
TEST(DiscoverySwitchedOff, OnlyTheWordOffSwitchesItOff) {
    test::EnvGuard env;
    for (const char* value : {"off", "OFF", " off "}) {
        env.set("KESTRO_LAN_DISCOVERY", QByteArray(value));
        EXPECT_FALSE(lanDiscoveryEnabled()) << value;
    }
    for (const char* value : {"on", ""}) {
        env.set("KESTRO_LAN_DISCOVERY", QByteArray(value));
        EXPECT_TRUE(lanDiscoveryEnabled()) << value;
    }
    env.unset("KESTRO_LAN_DISCOVERY");
    EXPECT_TRUE(lanDiscoveryEnabled());
}

} // namespace
} // namespace kestro

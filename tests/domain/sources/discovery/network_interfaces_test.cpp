/*
 * Checks how interface addresses become the list of network prefixes to scan. Each test hands a
 * made-up interface list to localNetworkPrefixes through a lister and compares the returned
 * prefixes, the console lines or both. Virtual interfaces are dropped by name, non-private
 * addresses by value, and the rest is ranked, stripped of duplicates and cut to four.
 */
#include <gtest/gtest.h>

#include "domain/sources/discovery/network_interfaces.h"
#include "fake_discovery_parts.h"
#include "support/console_capture.h"
#include "toolkit/kestro_error.h"

namespace kestro {
namespace {

using test::ConsoleCapture;
using test::ListedInterfaces;

// Throws instead of listing, to drive the path where the system refuses to name its interfaces.
class FailingInterfaces final : public NetworkInterfaceLister {
public:
    std::vector<NetworkInterfaceAddresses> list() override {
        throw KestroError(QStringLiteral("netlink refused"));
    }
};

// Wraps the list in a lister that lives only for this call, which is enough because the prefixes
// are returned by value.
QStringList prefixesOf(std::vector<NetworkInterfaceAddresses> interfaces) {
    ListedInterfaces lister(std::move(interfaces));
    return localNetworkPrefixes(lister);
}

// Ranking puts 192.168 first, then 10, then 172.16 to 172.31, and keeps listing order within a
// rank. With six networks the cut comes after ranking, so both 172 networks drop out although one
// was listed first. Duplicates are compared as text, so "192.168.1" and "192.168.01" both stay.
TEST(LocalPrefixes, PrivateNetworksOfPhysicalInterfacesRankedAndDeduplicated) {
    struct Case {
        const char* what;
        std::vector<NetworkInterfaceAddresses> interfaces;
        QStringList prefixes;
    };
    const std::vector<Case> cases = {
        {"192.168 before 10, the tunnel skipped",
         {{"en0", {"10.0.0.5"}}, {"en1", {"192.168.1.20"}}, {"utun3", {"172.20.3.4"}}},
         {"192.168.1", "10.0.0"}},
        {"the edges of 172.16/12 and near misses",
         {{"eth0",
           {"172.15.0.1", "192.169.0.1", "172.16.0.1", "172.31.255.1", "172.32.0.1", "11.0.0.1"}}},
         {"172.16.0", "172.31.255"}},
        {"six networks: the first four after ranking",
         {{"eth0",
           {"172.16.1.1", "10.1.1.1", "172.17.1.1", "192.168.5.1", "10.2.2.2", "192.168.6.1"}}},
         {"192.168.5", "192.168.6", "10.1.1", "10.2.2"}},
        {"one prefix per network, the third part as written",
         {{"eth0", {"192.168.1.2", "192.168.1.3"}}, {"wlan0", {"192.168.01.4"}}},
         {"192.168.1", "192.168.01"}},
        {"IPv6, loopback and malformed addresses are not networks",
         {{"eth0", {"fe80::1", "::ffff:10.0.0.1", "127.0.0.1", "10.0.0", "a.b.c.d"}},
          {"lo", {"127.0.0.1", "::1"}}},
         {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prefixesOf(c.interfaces), c.prefixes) << c.what;
}

TEST(LocalPrefixes, VirtualInterfacesOfEveryPlatformAreSkipped) {
    // "Docker0" and "WG1" check that letter case does not matter.
    const QStringList virtualNames = {
        // Desktop and mobile systems.
        "utun0", "tun0", "tap1", "ppp0", "ipsec0", "bridge100", "vmnet8", "vboxnet0", "feth0",
        "awdl0", "llw0", "ap1", "p2p-wlan0-0", "gif0", "stf0", "anpi0", "xhc0", "pdp_ip0", "rmnet0",
        "ccmni0",
        // Linux containers, bridges and VPNs.
        "docker0", "br-4f2a91c0d3e1", "veth1a2b3c", "virbr0", "lxcbr0", "cni0", "podman1", "wg0",
        "tailscale0", "zt7nnig26", "Docker0", "WG1"};
    for (const QString& name : virtualNames) {
        // A new capture per name, so the comparison below sees exactly one line.
        ConsoleCapture console;
        // The address is private, so only the interface name can be the reason for the empty
        // result.
        EXPECT_TRUE(prefixesOf({{name, {"192.168.50.2"}}}).isEmpty()) << name.toStdString();
        EXPECT_EQ(console.lines,
                  QStringList{"[NetworkDiscoveryService] Skipping virtual interface " + name});
    }
    // "br0" has to pass while "br-4f2a91c0d3e1" and "bridge100" are skipped, so matching on a bare
    // "br" would be too broad.
    for (const QString name : {"eth0", "enp3s0", "wlan0", "wlp2s0", "br0", "en0", "bond0"})
        EXPECT_EQ(prefixesOf({{name, {"192.168.50.2"}}}), QStringList{"192.168.50"})
            << name.toStdString();
}

TEST(LocalPrefixes, NonPrivateAddressesAreReported) {
    ConsoleCapture console;
    // The interface is physical, so the public address alone causes the skip.
    EXPECT_TRUE(prefixesOf({{"eth0", {"8.8.4.4"}}}).isEmpty());
    EXPECT_EQ(
        console.lines,
        QStringList{"[NetworkDiscoveryService] Skipping non-private address 8.8.4.4 on eth0"});
}

TEST(LocalPrefixes, AListingFailureGivesNoPrefixesAndIsReported) {
    ConsoleCapture console;
    FailingInterfaces lister;
    // The exception must not leave the function: the caller gets an empty list, and the reason
    // appears only on the console.
    EXPECT_TRUE(localNetworkPrefixes(lister).isEmpty());
    EXPECT_EQ(console.lines, QStringList{"[NetworkDiscoveryService] Error getting network "
                                         "interfaces: netlink refused"});
}

} // namespace
} // namespace kestro

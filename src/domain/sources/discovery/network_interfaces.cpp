/*
 * Works out which private IPv4 networks the device sits on, as a short ranked list of three-part
 * prefixes. A lister supplies interface names and address texts; virtual links are dropped by
 * name, then anything that is not a private IPv4 address. What remains is cut to its first three
 * parts, deduplicated, ranked and capped. A failure on the way is only traced, so callers get the
 * prefixes found so far, perhaps none.
 */
#include "domain/sources/discovery/network_interfaces.h"

#include <QNetworkInterface>
#include <algorithm>
#include <array>

#include "core/logging/debug_console.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

constexpr qsizetype kMaximumPrefixes = 4;

void traceInterfaces(const QString& line) {
    debugConsole(QStringLiteral("[NetworkDiscoveryService] ") + line);
}

// Lower ranks come first. Rank 2 stands for the 172.16-31 range only because isPrivate has already
// turned away every other address.
int prefixRank(const QString& prefix) {
    if (prefix.startsWith(QLatin1String("192.168.")))
        return 0;
    if (prefix.startsWith(QLatin1String("10.")))
        return 1;
    return 2;
}

// Takes the first two parts of an address: 172.20 passes, 172.32 does not.
bool isPrivate(int a, int b) {
    return a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}

} // namespace

std::vector<NetworkInterfaceAddresses> SystemNetworkInterfaceLister::list() {
    std::vector<NetworkInterfaceAddresses> interfaces;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : all) {
        NetworkInterfaceAddresses entry{iface.name(), {}};
        for (const QNetworkAddressEntry& address : iface.addressEntries())
            entry.addresses.append(address.ip().toString());
        interfaces.push_back(std::move(entry));
    }
    return interfaces;
}

bool isVirtualInterfaceName(const QString& name) {
    // The first group is what desktop and mobile systems name their virtual links; the second
    // is Linux's container, bridge and VPN links.
    static const std::array<QLatin1String, 30> prefixes{
        QLatin1String("utun"),   QLatin1String("tun"),       QLatin1String("tap"),
        QLatin1String("ppp"),    QLatin1String("ipsec"),     QLatin1String("bridge"),
        QLatin1String("vmnet"),  QLatin1String("vboxnet"),   QLatin1String("virbr"),
        QLatin1String("docker"), QLatin1String("veth"),      QLatin1String("feth"),
        QLatin1String("awdl"),   QLatin1String("llw"),       QLatin1String("ap"),
        QLatin1String("p2p-"),   QLatin1String("gif"),       QLatin1String("stf"),
        QLatin1String("anpi"),   QLatin1String("xhc"),       QLatin1String("pdp_ip"),
        QLatin1String("rmnet"),  QLatin1String("ccmni"),     QLatin1String("br-"),
        QLatin1String("lxcbr"),  QLatin1String("cni"),       QLatin1String("podman"),
        QLatin1String("wg"),     QLatin1String("tailscale"), QLatin1String("zt"),
    };
    // The table is in lower case, so the name has to be too. Only the beginning counts: "veth12"
    // matches "veth", while "eth0" matches nothing.
    const QString lower = name.toLower();
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](QLatin1String prefix) { return lower.startsWith(prefix); });
}

QStringList localNetworkPrefixes(NetworkInterfaceLister& lister) {
    QStringList prefixes;
    try {
        const auto interfaces = lister.list();
        for (const auto& iface : interfaces) {
            if (isVirtualInterfaceName(iface.name)) {
                traceInterfaces(QStringLiteral("Skipping virtual interface ") + iface.name);
                continue;
            }
            for (const QString& address : iface.addresses) {
                const QStringList parts = address.split(QLatin1Char('.'));
                if (parts.size() != 4)
                    continue;
                bool aOk = false;
                bool bOk = false;
                const int a = parts[0].toInt(&aOk);
                const int b = parts[1].toInt(&bOk);
                if (!aOk || !bOk)
                    continue;
                if (!isPrivate(a, b)) {
                    traceInterfaces(QStringLiteral("Skipping non-private address %1 on %2")
                                        .arg(address, iface.name));
                    continue;
                }
                const QString prefix = QStringLiteral("%1.%2.%3").arg(a).arg(b).arg(parts[2]);
                if (!prefixes.contains(prefix))
                    prefixes.append(prefix);
            }
        }
    } catch (...) {
        traceInterfaces(QStringLiteral("Error getting network interfaces: ") +
                        describeException(std::current_exception()));
    }
    // The stable sort keeps interfaces of equal rank in the order the lister gave them. It must
    // run before the cut, so that the cap drops the lowest ranked prefixes: 10.0.0, 172.16.0,
    // 192.168.1 becomes 192.168.1, 10.0.0, 172.16.0.
    std::stable_sort(prefixes.begin(), prefixes.end(), [](const QString& x, const QString& y) {
        return prefixRank(x) < prefixRank(y);
    });
    if (prefixes.size() > kMaximumPrefixes)
        prefixes.resize(kMaximumPrefixes);
    return prefixes;
}

} // namespace kestro

/*
 * Scans the local /24 networks in batches and works out a display name for each machine found.
 * discoverServers queues runScan on the event loop; runScan expands the prefixes into addresses,
 * probes each for SMB and for a media server, and reports to the listener batch by batch. Two
 * flags end a scan: Core's cancelled stops further batches, while Scan's active also silences the
 * reports. The coroutines take shared pointers by value, so Core and the prober outlive a service
 * destroyed in the middle of a scan.
 */
#include "domain/sources/discovery/network_discovery_service.h"

#include <QHostAddress>
#include <QTimer>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/logging/debug_console.h"
#include "domain/sources/discovery/discovery_prober.h"
#include "domain/sources/discovery/netbios.h"
#include "domain/sources/discovery/network_interfaces.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

using namespace std::chrono_literals;

constexpr quint16 kSmbPort = 445;
constexpr quint16 kMediaServerPort = 8096;
constexpr int kHostsPerPrefix = 254;
// Each host gets two probes, so up to 100 run at once.
constexpr qsizetype kBatchSize = 50;
constexpr std::chrono::milliseconds kPortTimeout = 500ms;
constexpr std::chrono::milliseconds kNameQueryTimeout = 1s;

void trace(const QString& line) {
    debugConsole(QStringLiteral("[NetworkDiscoveryService] ") + line);
}

// Owned jointly by the running scan and by its subscription, whose end clears the flag.
struct Scan {
    DiscoveryListener listener;
    // Cleared when the subscription ends; nothing is reported afterwards.
    bool active = true;
};

using ServerProbe = QCoro::Task<std::optional<DiscoveredServer>>;

} // namespace

// The variable is read on each call, ignoring case and surrounding spaces. Any value but "off", or
// none, leaves discovery on.
bool lanDiscoveryEnabled() {
    return qgetenv("KESTRO_LAN_DISCOVERY").trimmed().toLower() != "off";
}

// State shared by the service and its running coroutines. The network parts are made on first use,
// so a service that never scans or looks up a name creates neither.
struct NetworkDiscoveryService::Core {
    Parts parts;
    std::unique_ptr<NetworkInterfaceLister> lister;
    std::shared_ptr<DiscoveryProber> prober;
    bool cancelled = false;

    NetworkInterfaceLister& interfaces() {
        if (!lister)
            lister = parts.makeLister();
        return *lister;
    }
    // Shared rather than lent, because probes in flight keep their own reference.
    std::shared_ptr<DiscoveryProber> network() {
        if (!prober)
            prober = parts.makeProber();
        return prober;
    }
};

namespace {

using Core = NetworkDiscoveryService::Core;

// Any failure counts as a closed port, so one bad host cannot end the whole scan.
QCoro::Task<bool> scanPort(std::shared_ptr<DiscoveryProber> prober, QString host, quint16 port) {
    try {
        auto probe = prober->isPortOpen(host, port, kPortTimeout);
        co_return co_await std::move(probe);
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<std::optional<QString>> netbiosName(std::shared_ptr<DiscoveryProber> prober,
                                                QString ip) {
    try {
        const QByteArray query = netbiosNodeStatusQuery();
        auto exchange = prober->netbiosExchange(ip, query, kNameQueryTimeout);
        const std::optional<QByteArray> answer = co_await std::move(exchange);
        if (!answer)
            co_return std::nullopt;
        // May itself be empty, when the reply is too short or carries no usable name.
        co_return parseNetbiosResponse(*answer);
    } catch (...) {
        trace(QStringLiteral("NetBIOS query error for %1: %2")
                  .arg(ip, describeException(std::current_exception())));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> reverseDnsName(std::shared_ptr<DiscoveryProber> prober,
                                                   QString ip) {
    // Only an address is looked up: a name here would become a forward query.
    if (QHostAddress address; !address.setAddress(ip))
        co_return std::nullopt;
    try {
        auto lookup = prober->reverseLookup(ip, kNameQueryTimeout);
        const std::optional<QString> name = co_await std::move(lookup);
        // A resolver that echoes the address has found no name.
        if (!name || name->isEmpty() || *name == ip)
            co_return std::nullopt;
        // Keeps the first label only: "nas.home.lan" becomes "nas".
        co_return name->section(QLatin1Char('.'), 0, 0);
    } catch (...) {
        co_return std::nullopt;
    }
}

// Tries the sources one after the other, so a host that answers neither query costs about two
// seconds, one per timeout, before its address is returned.
QCoro::Task<QString> hostDisplayName(std::shared_ptr<Core> core, QString ip) {
    if (!lanDiscoveryEnabled())
        co_return ip;
    const std::shared_ptr<DiscoveryProber> prober = core->network();
    auto netbios = netbiosName(prober, ip);
    const std::optional<QString> netbiosResult = co_await std::move(netbios);
    if (netbiosResult && !netbiosResult->isEmpty())
        co_return *netbiosResult;
    auto reverse = reverseDnsName(prober, ip);
    const std::optional<QString> reverseResult = co_await std::move(reverse);
    if (reverseResult && !reverseResult->isEmpty())
        co_return *reverseResult;
    co_return ip;
}

ServerProbe scanSmbServer(std::shared_ptr<Core> core, std::shared_ptr<DiscoveryProber> prober,
                          QString host) {
    auto probe = scanPort(prober, host, kSmbPort);
    // Names are looked up only for hosts with the port open, which spares the rest of the network
    // the name queries.
    if (!co_await std::move(probe))
        co_return std::nullopt;
    auto naming = hostDisplayName(core, host);
    const QString name = co_await std::move(naming);
    co_return DiscoveredServer{host, kSmbPort,     DiscoveredServerType::smb,
                               name, std::nullopt, Clock::instance().now()};
}

// An optional text member: absent and null give nothing; any other type is not an answer.
bool readOptionalText(const nlohmann::json& object, const char* key, std::optional<QString>& out) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return true;
    if (!found->is_string())
        return false;
    out = QString::fromStdString(found->get<std::string>());
    return true;
}

// Any 200 answer holding a JSON object is accepted, even when both members are absent: the name
// then falls back to the address and the type to Emby. A member of the wrong type, such as a
// number for ServerName, rejects the host.
QCoro::Task<std::optional<DiscoveredServer>>
checkEmbyServer(std::shared_ptr<DiscoveryProber> prober, QString host) {
    HttpProbeAnswer answer;
    try {
        auto request =
            prober->httpGet(host, kMediaServerPort, QStringLiteral("/System/Info/Public"));
        answer = co_await std::move(request);
    } catch (...) {
        co_return std::nullopt;
    }
    if (answer.status != 200)
        co_return std::nullopt;
    // With exceptions off, malformed JSON yields a discarded value, which the object check below
    // turns away.
    const auto body = nlohmann::json::parse(answer.body.constBegin(), answer.body.constEnd(),
                                            nullptr, /*allow_exceptions=*/false);
    if (!body.is_object())
        co_return std::nullopt;
    std::optional<QString> serverName;
    std::optional<QString> productName;
    if (!readOptionalText(body, "ServerName", serverName) ||
        !readOptionalText(body, "ProductName", productName))
        co_return std::nullopt;
    // The product name alone tells the two apart: "Jellyfin Server" gives jellyfin, anything else
    // emby.
    const bool jellyfin = productName && productName->toLower().contains(QLatin1String("jellyfin"));
    co_return DiscoveredServer{host,
                               kMediaServerPort,
                               jellyfin ? DiscoveredServerType::jellyfin
                                        : DiscoveredServerType::emby,
                               serverName.value_or(host),
                               productName,
                               Clock::instance().now()};
}

// The short port check comes first, so hosts without the port open never reach the slower HTTP
// request.
ServerProbe scanEmbyServer(std::shared_ptr<DiscoveryProber> prober, QString host) {
    auto probe = scanPort(prober, host, kMediaServerPort);
    if (!co_await std::move(probe))
        co_return std::nullopt;
    auto check = checkEmbyServer(prober, host);
    co_return co_await std::move(check);
}

QCoro::Task<> runScan(std::shared_ptr<Core> core, std::shared_ptr<Scan> scan) {
    // The subscription may have been dropped between queuing the scan and this first turn.
    if (!scan->active)
        co_return;
    try {
        QStringList prefixes;
        if (lanDiscoveryEnabled())
            prefixes = localNetworkPrefixes(core->interfaces());
        else
            trace(QStringLiteral("LAN discovery is switched off (KESTRO_LAN_DISCOVERY=off)"));
        if (prefixes.isEmpty()) {
            trace(QStringLiteral("Could not determine any local network prefix"));
            scan->listener.onPrefixes({});
            // Checked again because the listener may drop its subscription from inside onPrefixes.
            if (scan->active)
                scan->listener.onDone();
            co_return;
        }
        trace(QStringLiteral("Scanning networks: ") + prefixes.join(QStringLiteral(", ")) +
              QStringLiteral(".x"));
        scan->listener.onPrefixes(prefixes);

        QStringList hosts;
        for (const QString& prefix : prefixes) {
            // Runs from .1 to .254, leaving out the network address .0 and the broadcast address
            // .255.
            for (int n = 1; n <= kHostsPerPrefix; ++n)
                hosts.append(prefix + QLatin1Char('.') + QString::number(n));
        }
        const int total = static_cast<int>(hosts.size());
        const std::shared_ptr<DiscoveryProber> prober = core->network();
        int scanned = 0;
        // Both flags are read between batches, so a batch already started runs to its end. A
        // cancelled scan whose subscription is still held reports that batch and then onDone.
        for (qsizetype start = 0; start < hosts.size() && !core->cancelled && scan->active;
             start += kBatchSize) {
            const QStringList batch = hosts.mid(start, kBatchSize);
            // Every probe of the batch starts here; awaiting them in order keeps per host the
            // SMB find before the media-server find.
            std::vector<ServerProbe> probes;
            probes.reserve(batch.size() * 2);
            for (const QString& host : batch) {
                probes.push_back(scanSmbServer(core, prober, host));
                probes.push_back(scanEmbyServer(prober, host));
            }
            // Finds are collected until the slowest probe has finished, so a batch's servers are
            // reported together.
            std::vector<DiscoveredServer> found;
            for (ServerProbe& probe : probes) {
                std::optional<DiscoveredServer> server = co_await std::move(probe);
                if (server)
                    found.push_back(std::move(*server));
            }
            for (const DiscoveredServer& server : found) {
                // Each report can lead the listener to drop its subscription, so the flag is read
                // before every call.
                if (!scan->active)
                    co_return;
                scan->listener.onServer(server);
            }
            if (!scan->active)
                co_return;
            // One prefix makes six batches, with progress at 50, 100, 150, 200, 250 and 254 of
            // 254; the last batch holds only four hosts.
            scanned += static_cast<int>(batch.size());
            scan->listener.onProgress(scanned, total);
        }
        if (scan->active)
            scan->listener.onDone();
    } catch (...) {
        // Also catches what the listener's own callbacks throw, as they run inside this block.
        if (scan->active)
            scan->listener.onError(std::current_exception());
    }
}

} // namespace

NetworkDiscoveryService::Parts NetworkDiscoveryService::Parts::system() {
    return Parts{
        [] { return std::make_unique<SystemNetworkInterfaceLister>(); },
        [] { return std::make_unique<SocketDiscoveryProber>(); },
    };
}

NetworkDiscoveryService::NetworkDiscoveryService(Parts parts)
    : core_(std::make_shared<Core>(Core{std::move(parts), nullptr, nullptr, false})) {}

NetworkDiscoveryService::~NetworkDiscoveryService() = default;

std::unique_ptr<Subscription> NetworkDiscoveryService::discoverServers(DiscoveryListener listener) {
    // The flag belongs to the service, not to one scan: left set by an earlier cancelScan, it
    // would end the new scan before its first batch.
    core_->cancelled = false;
    auto scan = std::make_shared<Scan>(Scan{std::move(listener), true});
    // The scan starts from the event loop, so no report arrives before the caller holds the
    // subscription.
    QTimer::singleShot(0, [core = core_, scan] {
        // The timer's lambda holds Core and the scan, so both exist on that later turn even if the
        // service is gone.
        spawn(runScan(core, scan), QStringLiteral("NetworkDiscoveryService"));
    });
    // Ending the subscription only clears the flag; probes already in flight finish and their
    // results are dropped.
    return std::make_unique<Subscription>([scan] { scan->active = false; });
}

void NetworkDiscoveryService::cancelScan() {
    // Leaves the subscription active, so finds from the current batch are still reported.
    core_->cancelled = true;
}

QCoro::Task<QString> NetworkDiscoveryService::resolveHostname(QString ip) {
    // Core is handed over by value, so a lookup in progress does not depend on the service staying
    // alive.
    auto naming = hostDisplayName(core_, ip);
    co_return co_await std::move(naming);
}

void NetworkDiscoveryService::dispose() {
    // Closes the prober only if one was made, so disposing an unused service creates no sockets.
    if (core_->prober)
        core_->prober->close();
}

} // namespace kestro

#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

#include "domain/sources/discovery/discovered_server.h"
#include "toolkit/subscription.h"

namespace kestro {

class DiscoveryProber;
class NetworkInterfaceLister;

// False when KESTRO_LAN_DISCOVERY is "off": nothing is scanned and no name query is sent.
bool lanDiscoveryEnabled();

// What a scan reports, in this order: the prefixes once, then servers as they are found with
// progress after each batch, then its end (or an error).
struct DiscoveryListener {
    std::function<void(const QStringList& prefixes)> onPrefixes;
    std::function<void(int scanned, int total)> onProgress;
    std::function<void(const DiscoveredServer& server)> onServer;
    std::function<void()> onDone;
    std::function<void(std::exception_ptr error)> onError;
};

// Finds SMB shares and Emby or Jellyfin servers on the device's private /24 networks.
class NetworkDiscoveryService {
public:
    // Makers of the network parts, called at the first use that needs them and never while
    // discovery is switched off.
    struct Parts {
        std::function<std::unique_ptr<NetworkInterfaceLister>()> makeLister;
        std::function<std::unique_ptr<DiscoveryProber>()> makeProber;
        // The device's interfaces and real sockets.
        static Parts system();
    };

    explicit NetworkDiscoveryService(Parts parts = Parts::system());
    ~NetworkDiscoveryService();
    NetworkDiscoveryService(const NetworkDiscoveryService&) = delete;
    NetworkDiscoveryService& operator=(const NetworkDiscoveryService&) = delete;

    // Starts a scan of up to four local prefixes, 50 hosts at a time. Destroying the
    // subscription ends the reports; the scan then stops at the next batch.
    [[nodiscard]] std::unique_ptr<Subscription> discoverServers(DiscoveryListener listener);
    // Stops the running scan before its next batch.
    void cancelScan();
    // The host's NetBIOS name, else its reverse-DNS name, else the address itself.
    QCoro::Task<QString> resolveHostname(QString ip);
    void dispose();

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

} // namespace kestro

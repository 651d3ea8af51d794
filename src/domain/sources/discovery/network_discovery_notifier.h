#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/sources/discovery/discovered_server.h"
#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"
#include "toolkit/subscription.h"

namespace kestro {

class NetworkDiscoveryService;

struct NetworkDiscoveryStateChanges;

// What the add-source page shows of a LAN scan.
struct NetworkDiscoveryState {
    // In the order found.
    std::vector<DiscoveredServer> servers;
    bool isScanning = false;
    // 0 to 100.
    int progress = 0;
    std::optional<QString> error;
    // The three-part prefixes being scanned, such as "192.168.1".
    QStringList networkPrefixes;

    // Unset fields keep their value, except the error, which is cleared unless given.
    NetworkDiscoveryState copyWith(const NetworkDiscoveryStateChanges& changes) const;
    bool operator==(const NetworkDiscoveryState&) const = default;
};

struct NetworkDiscoveryStateChanges {
    std::optional<std::vector<DiscoveredServer>> servers;
    std::optional<bool> isScanning;
    std::optional<int> progress;
    std::optional<QString> error;
    std::optional<QStringList> networkPrefixes;
};

// Turns the service's scan into states: one server per host and kind, progress per batch.
class NetworkDiscoveryNotifier : public Notifier<NetworkDiscoveryState> {
public:
    explicit NetworkDiscoveryNotifier(std::shared_ptr<NetworkDiscoveryService> service);
    ~NetworkDiscoveryNotifier() override;

    // Completes once the scan is started; ignored while one runs.
    QCoro::Task<> startScan();
    // Keeps the servers, progress and prefixes found so far.
    void stopScan();
    void dispose();

private:
    void update(const NetworkDiscoveryStateChanges& changes);

    std::shared_ptr<NetworkDiscoveryService> service_;
    std::unique_ptr<Subscription> subscription_;
    bool disposed_ = false;
};

// The add-source page's scan state, with the one service it drives.
extern const Provider<NetworkDiscoveryNotifier> networkDiscoveryProvider;

// A machine's network name for an address, the address itself when it has none; the SMB form
// names a source with it. By default a service's NetBIOS and reverse-DNS lookup.
struct HostNameLookup {
    std::function<QCoro::Task<QString>(QString address)> resolve;
};
extern const Provider<HostNameLookup> hostNameLookupProvider;

} // namespace kestro

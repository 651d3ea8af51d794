/*
 * Drives one discovery service and folds its reports into published states. startScan resets the
 * state and hands the service a listener whose handlers all go through update, which copies the
 * current state with the changes applied. Holding the subscription keeps the reports coming;
 * stopScan and dispose drop it. After dispose nothing more is published.
 */
#include "domain/sources/discovery/network_discovery_notifier.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

#include "domain/sources/discovery/network_discovery_service.h"
#include "toolkit/kestro_error.h"

namespace kestro {

NetworkDiscoveryState
NetworkDiscoveryState::copyWith(const NetworkDiscoveryStateChanges& changes) const {
    NetworkDiscoveryState next;
    next.servers = changes.servers.value_or(servers);
    next.isScanning = changes.isScanning.value_or(isScanning);
    next.progress = changes.progress.value_or(progress);
    // Taken as given, without falling back to the old value, so even a progress update wipes an
    // earlier error.
    next.error = changes.error;
    next.networkPrefixes = changes.networkPrefixes.value_or(networkPrefixes);
    return next;
}

NetworkDiscoveryNotifier::NetworkDiscoveryNotifier(std::shared_ptr<NetworkDiscoveryService> service)
    : service_(std::move(service)) {}

NetworkDiscoveryNotifier::~NetworkDiscoveryNotifier() {
    dispose();
}

void NetworkDiscoveryNotifier::update(const NetworkDiscoveryStateChanges& changes) {
    if (!disposed_)
        publish(state().copyWith(changes));
}

QCoro::Task<> NetworkDiscoveryNotifier::startScan() {
    if (disposed_ || state().isScanning)
        co_return;
    // Published before the service is called, so a second startScan returns early at the check
    // above.
    update({.servers = std::vector<DiscoveredServer>{},
            .isScanning = true,
            .progress = 0,
            .error = std::nullopt,
            .networkPrefixes = QStringList{}});
    try {
        // The handlers capture a bare this. That holds because dispose, which the destructor also
        // runs, drops the subscription and so ends the reports.
        DiscoveryListener listener;
        listener.onPrefixes = [this](const QStringList& prefixes) {
            update({.networkPrefixes = prefixes});
        };
        listener.onProgress = [this](int scanned, int total) {
            // 50 of 254 hosts is 19.7 percent and shows as 20; a total of 0 counts as complete.
            const double percent = total > 0 ? double(scanned) / total * 100.0 : 100.0;
            update({.progress = static_cast<int>(std::lround(percent))});
        };
        listener.onServer = [this](const DiscoveredServer& server) {
            const auto& known = state().servers;
            const bool seen = std::any_of(known.begin(), known.end(), [&](const auto& s) {
                // The key is host plus type, so a machine offering both SMB and Emby is listed
                // twice.
                return s.host == server.host && s.type == server.type;
            });
            if (seen)
                return;
            std::vector<DiscoveredServer> servers = known;
            servers.push_back(server);
            update({.servers = std::move(servers)});
        };
        listener.onDone = [this] { update({.isScanning = false, .progress = 100}); };
        listener.onError = [this](std::exception_ptr error) {
            update({.isScanning = false, .error = describeException(error)});
        };
        // Replacing an older subscription destroys it, which also silences the scan it belonged
        // to.
        subscription_ = service_->discoverServers(std::move(listener));
    } catch (...) {
        update({.isScanning = false, .error = describeException(std::current_exception())});
    }
}

void NetworkDiscoveryNotifier::stopScan() {
    if (disposed_)
        return;
    service_->cancelScan();
    subscription_.reset();
    // Published on a later turn of the event loop; until then isScanning stays true. With this as
    // context, the call is dropped if the notifier is destroyed first.
    QTimer::singleShot(0, this, [this] { update({.isScanning = false}); });
}

void NetworkDiscoveryNotifier::dispose() {
    if (disposed_)
        return;
    // Reports are cut off before the service is closed, so exchanges that fail because of the
    // closing do not show up as results.
    service_->cancelScan();
    subscription_.reset();
    service_->dispose();
    disposed_ = true;
}

const Provider<NetworkDiscoveryNotifier> networkDiscoveryProvider{
    "networkDiscoveryProvider", [](ProviderContainer&) {
        return std::make_shared<NetworkDiscoveryNotifier>(
            std::make_shared<NetworkDiscoveryService>());
    }};

const Provider<HostNameLookup> hostNameLookupProvider{
    "hostNameLookupProvider", [](ProviderContainer&) {
        // The lookup has a service of its own, kept alive by the lambda, so disposing the scan's
        // notifier does not close the prober used here.
        auto service = std::make_shared<NetworkDiscoveryService>();
        return std::make_shared<HostNameLookup>(HostNameLookup{
            [service](QString address) { return service->resolveHostname(std::move(address)); }});
    }};

} // namespace kestro

#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace kestro {

// One network interface of the device with the text forms of its addresses.
struct NetworkInterfaceAddresses {
    QString name;
    QStringList addresses;
    bool operator==(const NetworkInterfaceAddresses&) const = default;
};

// Lists the device's network interfaces; may throw.
class NetworkInterfaceLister {
public:
    virtual ~NetworkInterfaceLister() = default;
    virtual std::vector<NetworkInterfaceAddresses> list() = 0;
};

// The device's own interfaces, as the operating system reports them.
class SystemNetworkInterfaceLister final : public NetworkInterfaceLister {
public:
    std::vector<NetworkInterfaceAddresses> list() override;
};

// Whether the interface is a tunnel, bridge, container or other virtual link, which discovery
// does not scan.
bool isVirtualInterfaceName(const QString& name);

// The three-part prefixes (such as "192.168.1") of the private IPv4 networks of the listed
// interfaces: 192.168.x first, then 10.x, then 172.16-31.x, at most four.
QStringList localNetworkPrefixes(NetworkInterfaceLister& lister);

} // namespace kestro

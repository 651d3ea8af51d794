#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "toolkit/timestamp.h"

namespace kestro {

enum class DiscoveredServerType { smb, emby, jellyfin };

QString toWire(DiscoveredServerType type); // "smb", "emby", "jellyfin"
std::optional<DiscoveredServerType> discoveredServerTypeFromWire(const QString& wire);

// A server found on the local network.
struct DiscoveredServer {
    // The IPv4 address probed.
    QString host;
    // 445 for SMB, 8096 for Emby and Jellyfin.
    int port = 0;
    DiscoveredServerType type = DiscoveredServerType::smb;
    // The server's own name, a host name, or the address.
    QString name;
    // The product name (Emby and Jellyfin only).
    std::optional<QString> serverInfo;
    Timestamp discoveredAt;

    // Keys host, port, type, name, serverInfo, discoveredAt (ISO-8601).
    nlohmann::ordered_json toJson() const;
    // Throws KestroError for a missing or mistyped field.
    static DiscoveredServer fromJson(const nlohmann::ordered_json& json);
    QString toString() const;
    bool operator==(const DiscoveredServer&) const = default;
};

} // namespace kestro

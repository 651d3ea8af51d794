#pragma once

#include <QString>
#include <map>

namespace kestro {

// What the build gives a built-in comment server: its base URL and its access token. Empty
// texts when this build has none; a built-in without a base URL is not configured.
struct DanmakuBuiltinServer {
    QString baseUrl;
    QString token;
    bool operator==(const DanmakuBuiltinServer&) const = default;
};

// The build settings of the built-in servers by server id ("dandanplay", "danmu_api"). Only
// the server repository reads them; tests point them at a loopback server.
struct DanmakuBuiltinServers {
    std::map<QString, DanmakuBuiltinServer> servers;

    // This build's settings.
    static DanmakuBuiltinServers fromBuild();
    static DanmakuBuiltinServers& instance();

    // The settings of a built-in id; empty for an id without any.
    DanmakuBuiltinServer of(const QString& id) const;
};

} // namespace kestro

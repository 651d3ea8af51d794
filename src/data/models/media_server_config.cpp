#include "data/models/media_server_config.h"

#include "data/models/config_json.h"

namespace kestro {

using namespace config_json;

void MediaServerConfig::readShared(const nlohmann::ordered_json& map, const char* record) {
    requireObject(map, record);
    serverUrl = requiredText(map, record, "serverUrl");
    accessToken = optionalText(map, record, "accessToken");
    userId = optionalText(map, record, "userId");
    username = optionalText(map, record, "username");
    deviceId = requiredText(map, record, "deviceId");
    deviceName = textOr(map, record, "deviceName", deviceName);
    clientName = textOr(map, record, "clientName", clientName);
    clientVersion = textOr(map, record, "clientVersion", clientVersion);
}

void MediaServerConfig::writeShared(nlohmann::ordered_json& j) const {
    j["serverUrl"] = text(serverUrl);
    j["accessToken"] = text(accessToken);
    j["userId"] = text(userId);
    j["username"] = text(username);
    j["deviceId"] = text(deviceId);
    j["deviceName"] = text(deviceName);
    j["clientName"] = text(clientName);
    j["clientVersion"] = text(clientVersion);
}

QString MediaServerConfig::sharedText() const {
    return QStringLiteral("serverUrl: %1, accessToken: %2, userId: %3, username: %4, "
                          "deviceId: %5, deviceName: %6, clientName: %7, clientVersion: %8")
        .arg(serverUrl, hidden(accessToken), shown(userId), shown(username), deviceId, deviceName,
             clientName, clientVersion);
}

size_t MediaServerConfig::sharedHash(size_t seed) const {
    return qHashMulti(seed, serverUrl, hashOptional(accessToken), hashOptional(userId),
                      hashOptional(username), deviceId, deviceName, clientName, clientVersion);
}

} // namespace kestro

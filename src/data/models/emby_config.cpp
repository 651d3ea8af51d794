#include "data/models/emby_config.h"

#include "data/models/config_json.h"

namespace kestro {

using namespace config_json;

namespace {
constexpr const char* kRecord = "EmbyConfig";
} // namespace

EmbyConfig EmbyConfig::fromJson(const nlohmann::ordered_json& map) {
    requireObject(map, kRecord);
    EmbyConfig c;
    c.serverUrl = requiredText(map, kRecord, "serverUrl");
    c.accessToken = optionalText(map, kRecord, "accessToken");
    c.userId = optionalText(map, kRecord, "userId");
    c.username = optionalText(map, kRecord, "username");
    c.deviceId = requiredText(map, kRecord, "deviceId");
    c.deviceName = textOr(map, kRecord, "deviceName", c.deviceName);
    c.clientName = textOr(map, kRecord, "clientName", c.clientName);
    c.clientVersion = textOr(map, kRecord, "clientVersion", c.clientVersion);
    return c;
}

nlohmann::ordered_json EmbyConfig::toJson() const {
    Json j = Json::object();
    j["serverUrl"] = text(serverUrl);
    j["accessToken"] = text(accessToken);
    j["userId"] = text(userId);
    j["username"] = text(username);
    j["deviceId"] = text(deviceId);
    j["deviceName"] = text(deviceName);
    j["clientName"] = text(clientName);
    j["clientVersion"] = text(clientVersion);
    return j;
}

QString EmbyConfig::toString() const {
    return QStringLiteral("EmbyConfig(serverUrl: %1, accessToken: %2, userId: %3, username: %4, "
                          "deviceId: %5, deviceName: %6, clientName: %7, clientVersion: %8)")
        .arg(serverUrl, hidden(accessToken), shown(userId), shown(username), deviceId, deviceName,
             clientName, clientVersion);
}

size_t qHash(const EmbyConfig& c, size_t seed) {
    return qHashMulti(seed, c.serverUrl, hashOptional(c.accessToken), hashOptional(c.userId),
                      hashOptional(c.username), c.deviceId, c.deviceName, c.clientName,
                      c.clientVersion);
}

const SecretFieldMap& EmbyConfigCodec::secretFields() const {
    static const SecretFieldMap fields{{QStringLiteral("accessToken"), SecretClass::device}};
    return fields;
}

} // namespace kestro

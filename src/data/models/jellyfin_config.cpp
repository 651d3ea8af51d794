#include "data/models/jellyfin_config.h"

#include "data/models/config_json.h"

namespace kestro {

using namespace config_json;

namespace {
constexpr const char* kRecord = "JellyfinConfig";
QString flag(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

JellyfinConfig JellyfinConfig::fromJson(const nlohmann::ordered_json& map) {
    requireObject(map, kRecord);
    JellyfinConfig c;
    c.serverUrl = requiredText(map, kRecord, "serverUrl");
    c.accessToken = optionalText(map, kRecord, "accessToken");
    c.userId = optionalText(map, kRecord, "userId");
    c.username = optionalText(map, kRecord, "username");
    c.deviceId = requiredText(map, kRecord, "deviceId");
    c.deviceName = textOr(map, kRecord, "deviceName", c.deviceName);
    c.clientName = textOr(map, kRecord, "clientName", c.clientName);
    c.clientVersion = textOr(map, kRecord, "clientVersion", c.clientVersion);
    c.legacyAuthHeader = boolOr(map, kRecord, "legacyAuthHeader", c.legacyAuthHeader);
    c.useApiKeyQueryParam = boolOr(map, kRecord, "useApiKeyQueryParam", c.useApiKeyQueryParam);
    return c;
}

nlohmann::ordered_json JellyfinConfig::toJson() const {
    Json j = Json::object();
    j["serverUrl"] = text(serverUrl);
    j["accessToken"] = text(accessToken);
    j["userId"] = text(userId);
    j["username"] = text(username);
    j["deviceId"] = text(deviceId);
    j["deviceName"] = text(deviceName);
    j["clientName"] = text(clientName);
    j["clientVersion"] = text(clientVersion);
    j["legacyAuthHeader"] = legacyAuthHeader;
    j["useApiKeyQueryParam"] = useApiKeyQueryParam;
    return j;
}

QString JellyfinConfig::toString() const {
    return QStringLiteral("JellyfinConfig(serverUrl: %1, accessToken: %2, userId: %3, "
                          "username: %4, deviceId: %5, deviceName: %6, clientName: %7, "
                          "clientVersion: %8, legacyAuthHeader: %9, useApiKeyQueryParam: %10)")
        .arg(serverUrl, hidden(accessToken), shown(userId), shown(username), deviceId, deviceName,
             clientName, clientVersion, flag(legacyAuthHeader), flag(useApiKeyQueryParam));
}

size_t qHash(const JellyfinConfig& c, size_t seed) {
    return qHashMulti(seed, c.serverUrl, hashOptional(c.accessToken), hashOptional(c.userId),
                      hashOptional(c.username), c.deviceId, c.deviceName, c.clientName,
                      c.clientVersion, c.legacyAuthHeader, c.useApiKeyQueryParam);
}

const SecretFieldMap& JellyfinConfigCodec::secretFields() const {
    static const SecretFieldMap fields{{QStringLiteral("accessToken"), SecretClass::device}};
    return fields;
}

} // namespace kestro

#include "data/models/jellyfin_config.h"

#include "data/models/config_json.h"

namespace kestro {

using namespace config_json;

namespace {
constexpr const char* kJellyfinRecord = "JellyfinConfig";
QString flag(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

JellyfinConfig JellyfinConfig::fromJson(const nlohmann::ordered_json& map) {
    JellyfinConfig c;
    c.readShared(map, kJellyfinRecord);
    c.legacyAuthHeader = boolOr(map, kJellyfinRecord, "legacyAuthHeader", c.legacyAuthHeader);
    c.useApiKeyQueryParam =
        boolOr(map, kJellyfinRecord, "useApiKeyQueryParam", c.useApiKeyQueryParam);
    return c;
}

nlohmann::ordered_json JellyfinConfig::toJson() const {
    Json j = Json::object();
    writeShared(j);
    j["legacyAuthHeader"] = legacyAuthHeader;
    j["useApiKeyQueryParam"] = useApiKeyQueryParam;
    return j;
}

QString JellyfinConfig::toString() const {
    return QStringLiteral("JellyfinConfig(") + sharedText() +
           QStringLiteral(", legacyAuthHeader: ") + flag(legacyAuthHeader) +
           QStringLiteral(", useApiKeyQueryParam: ") + flag(useApiKeyQueryParam) + QLatin1Char(')');
}

} // namespace kestro

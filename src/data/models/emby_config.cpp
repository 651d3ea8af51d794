#include "data/models/emby_config.h"

namespace kestro {

EmbyConfig EmbyConfig::fromJson(const nlohmann::ordered_json& map) {
    EmbyConfig c;
    c.readShared(map, "EmbyConfig");
    return c;
}

nlohmann::ordered_json EmbyConfig::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    writeShared(j);
    return j;
}

QString EmbyConfig::toString() const {
    return QStringLiteral("EmbyConfig(") + sharedText() + QLatin1Char(')');
}

} // namespace kestro

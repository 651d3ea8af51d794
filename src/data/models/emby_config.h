#pragma once

#include <nlohmann/json.hpp>

#include "data/models/media_server_config.h"

namespace kestro {

// The configuration of an Emby media server: the shared media-server keys alone.
struct EmbyConfig : MediaServerConfig {
    // Throws ConfigTypeError on a missing serverUrl or deviceId or a mistyped field.
    static EmbyConfig fromJson(const nlohmann::ordered_json& map);
    nlohmann::ordered_json toJson() const;
    // The access token is never shown.
    QString toString() const;
    bool operator==(const EmbyConfig&) const = default;
};
size_t qHash(const EmbyConfig& config, size_t seed = 0);

using EmbyConfigCodec = MediaServerConfigCodec<EmbyConfig>;

} // namespace kestro

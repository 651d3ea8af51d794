#pragma once

#include <nlohmann/json.hpp>

#include "data/models/media_server_config.h"

namespace kestro {

// The configuration of a Jellyfin media server: the shared media-server keys, then two flags.
struct JellyfinConfig : MediaServerConfig {
    // Also send the authorization value as "X-Emby-Authorization".
    bool legacyAuthHeader = false;
    bool useApiKeyQueryParam = true;

    static JellyfinConfig fromJson(const nlohmann::ordered_json& map);
    nlohmann::ordered_json toJson() const;
    // The access token is never shown.
    QString toString() const;
    bool operator==(const JellyfinConfig&) const = default;
};
size_t qHash(const JellyfinConfig& config, size_t seed = 0);

using JellyfinConfigCodec = MediaServerConfigCodec<JellyfinConfig>;

} // namespace kestro

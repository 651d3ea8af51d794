#pragma once

#include "data/database/record_fields.h"
#include "data/models/media_server_config.h"

namespace kestro {

// The keys that Emby and Jellyfin share, in the order both write them; each kind's list goes
// on from this one.
inline constexpr auto kMediaServerFields = valueFields<MediaServerConfig>(
    "MediaServerConfig", requiredField("serverUrl", &MediaServerConfig::serverUrl),
    secretField("accessToken", &MediaServerConfig::accessToken, SecretClass::device),
    valueField("userId", &MediaServerConfig::userId),
    valueField("username", &MediaServerConfig::username),
    requiredField("deviceId", &MediaServerConfig::deviceId),
    valueField("deviceName", &MediaServerConfig::deviceName),
    valueField("clientName", &MediaServerConfig::clientName),
    valueField("clientVersion", &MediaServerConfig::clientVersion));
static_assert(fieldCount(kMediaServerFields) == memberCount<MediaServerConfig>());

} // namespace kestro

#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/models/source_config_codec.h"

namespace kestro {

// The configuration fields that Emby and Jellyfin servers share, in the order both write them.
// Each kind adds its own keys on top (Jellyfin: two flags).
struct MediaServerConfig {
    QString serverUrl;
    std::optional<QString> accessToken;
    std::optional<QString> userId;
    std::optional<QString> username;
    QString deviceId;
    QString deviceName = QStringLiteral("Kestro");
    QString clientName = QStringLiteral("Kestro");
    QString clientVersion = QStringLiteral("1.0.0");

    bool operator==(const MediaServerConfig&) const = default;
};

// The sealed fields both kinds share: the access token, with a device key.
const SecretFieldMap& mediaServerSecretFields();

// The codec of a media-server kind.
template <typename C> class MediaServerConfigCodec : public SourceConfigCodec<C> {
public:
    C fromJson(const nlohmann::ordered_json& map) const final { return C::fromJson(map); }
    const SecretFieldMap& secretFields() const final { return mediaServerSecretFields(); }
};

} // namespace kestro

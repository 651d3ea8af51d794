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
    std::optional<QString> accessToken; // secret, class device
    std::optional<QString> userId;
    std::optional<QString> username;
    QString deviceId;
    QString deviceName = QStringLiteral("Kestro");
    QString clientName = QStringLiteral("Kestro");
    QString clientVersion = QStringLiteral("1.0.0");

    bool operator==(const MediaServerConfig&) const = default;

protected:
    // Reads the shared keys of `map` for the record named `record`; throws ConfigTypeError on a
    // missing serverUrl or deviceId or a mistyped field.
    void readShared(const nlohmann::ordered_json& map, const char* record);
    void writeShared(nlohmann::ordered_json& j) const;
    // "serverUrl: …, accessToken: <set>, …, clientVersion: …": the token is never shown.
    QString sharedText() const;
    size_t sharedHash(size_t seed) const;
};

// The codec of a media-server kind: both seal the access token with a device key.
template <typename C> class MediaServerConfigCodec : public SourceConfigCodec<C> {
public:
    C fromJson(const nlohmann::ordered_json& map) const final { return C::fromJson(map); }
    const SecretFieldMap& secretFields() const final {
        static const SecretFieldMap fields{{QStringLiteral("accessToken"), SecretClass::device}};
        return fields;
    }
};

} // namespace kestro

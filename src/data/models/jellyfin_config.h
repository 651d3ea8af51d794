#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/models/source_config_codec.h"

namespace kestro {

// The configuration of a Jellyfin media server: Emby's fields, then two flags.
struct JellyfinConfig {
    QString serverUrl;
    std::optional<QString> accessToken; // secret, class device
    std::optional<QString> userId;
    std::optional<QString> username;
    QString deviceId;
    QString deviceName = QStringLiteral("Kestro");
    QString clientName = QStringLiteral("Kestro");
    QString clientVersion = QStringLiteral("1.0.0");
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

class JellyfinConfigCodec final : public SourceConfigCodec<JellyfinConfig> {
public:
    JellyfinConfig fromJson(const nlohmann::ordered_json& map) const override {
        return JellyfinConfig::fromJson(map);
    }
    const SecretFieldMap& secretFields() const override;
};

} // namespace kestro

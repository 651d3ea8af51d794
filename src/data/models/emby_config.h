#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/models/source_config_codec.h"

namespace kestro {

// The configuration of an Emby media server.
struct EmbyConfig {
    QString serverUrl;
    std::optional<QString> accessToken; // secret, class device
    std::optional<QString> userId;
    std::optional<QString> username;
    QString deviceId;
    QString deviceName = QStringLiteral("Kestro");
    QString clientName = QStringLiteral("Kestro");
    QString clientVersion = QStringLiteral("1.0.0");

    // Throws ConfigTypeError on a missing serverUrl or deviceId or a mistyped field.
    static EmbyConfig fromJson(const nlohmann::ordered_json& map);
    nlohmann::ordered_json toJson() const;
    // The access token is never shown.
    QString toString() const;
    bool operator==(const EmbyConfig&) const = default;
};
size_t qHash(const EmbyConfig& config, size_t seed = 0);

class EmbyConfigCodec final : public SourceConfigCodec<EmbyConfig> {
public:
    EmbyConfig fromJson(const nlohmann::ordered_json& map) const override {
        return EmbyConfig::fromJson(map);
    }
    const SecretFieldMap& secretFields() const override;
};

} // namespace kestro

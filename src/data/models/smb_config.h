#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/models/source_config_codec.h"

namespace kestro {

// The configuration of an SMB share.
struct SmbConfig {
    // The sealed password's key.
    static constexpr const char* kPasswordKey = "password";

    QString host;
    std::optional<QString> share;
    std::optional<QString> startPath;
    std::optional<QString> username;
    std::optional<QString> password;
    qint64 port = 445;
    std::optional<QString> domain;

    static SmbConfig fromJson(const nlohmann::ordered_json& map);
    nlohmann::ordered_json toJson() const;
    // The password is never shown.
    QString toString() const;
    bool operator==(const SmbConfig&) const = default;
};
size_t qHash(const SmbConfig& config, size_t seed = 0);

class SmbConfigCodec final : public SourceConfigCodec<SmbConfig> {
public:
    SmbConfig fromJson(const nlohmann::ordered_json& map) const override {
        return SmbConfig::fromJson(map);
    }
    const SecretFieldMap& secretFields() const override;
    // The password is in use when a user name is given. The stored form never holds the
    // password itself, so its presence cannot be the test when a source is read back.
    QSet<QString> applicableSecrets(const SmbConfig& config) const override;
};

} // namespace kestro

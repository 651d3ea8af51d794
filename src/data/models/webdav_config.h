#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/models/source_config_codec.h"
#include "toolkit/text_map.h"

namespace kestro {

// How WebDAV requests are authenticated.
enum class WebDavAuthType { none, basic, digest, bearer };

QString toWire(WebDavAuthType type); // "none", "basic", "digest", "bearer"
std::optional<WebDavAuthType> webDavAuthTypeFromWire(const QString& name);
QString toString(WebDavAuthType type); // "WebDavAuthType.bearer"

// The configuration of a WebDAV server.
struct WebdavConfig {
    // The sealed fields' keys, which the source store and the codec also name.
    static constexpr const char* kPasswordKey = "password";
    static constexpr const char* kBearerTokenKey = "bearerToken";
    static constexpr const char* kCustomHeadersKey = "customHeaders";

    QString serverUrl;
    QString basePath = QStringLiteral("/");
    std::optional<QString> username;
    std::optional<QString> password;
    WebDavAuthType authType = WebDavAuthType::basic;
    std::optional<QString> bearerToken;
    // false accepts any server certificate
    bool verifyCert = true;
    TextMap customHeaders;

    // Throws ConfigTypeError, or ConfigArgumentError for an authType that names no value.
    static WebdavConfig fromJson(const nlohmann::ordered_json& map);
    nlohmann::ordered_json toJson() const;
    // Secrets are never shown; of the custom headers only the names.
    QString toString() const;
    bool operator==(const WebdavConfig&) const = default;
};
size_t qHash(const WebdavConfig& config, size_t seed = 0);

class WebdavConfigCodec final : public SourceConfigCodec<WebdavConfig> {
public:
    WebdavConfig fromJson(const nlohmann::ordered_json& map) const override {
        return WebdavConfig::fromJson(map);
    }
    const SecretFieldMap& secretFields() const override;
    // The password for basic and digest, the bearer token for bearer; custom headers always.
    QSet<QString> applicableSecrets(const WebdavConfig& config) const override;
};

} // namespace kestro

/*
 * Reads, writes, prints and hashes a WebDAV configuration from one field table, which also yields
 * the codec's map of secret fields. Only authType needs a reader of its own, because its text must
 * become an enumerator. Which secrets matter for a given configuration is decided separately, from
 * its authType.
 */
#include "data/models/webdav_config.h"

#include <QStringList>

#include "data/models/config_fields.h"
#include "data/models/source_config_error.h"

namespace kestro {

using namespace config_json;

namespace {
// Serves both the lookup by name and the list in the error message; a type left out here is
// refused when read, although toWire can write it.
constexpr WebDavAuthType kAuthTypes[] = {WebDavAuthType::none, WebDavAuthType::basic,
                                         WebDavAuthType::digest, WebDavAuthType::bearer};

constexpr auto kWebdavConfigFields = valueFields<WebdavConfig>(
    "WebdavConfig", requiredField("serverUrl", &WebdavConfig::serverUrl),
    valueField("basePath", &WebdavConfig::basePath),
    valueField("username", &WebdavConfig::username),
    secretField(WebdavConfig::kPasswordKey, &WebdavConfig::password, SecretClass::portable),
    valueField("authType", &WebdavConfig::authType),
    secretField(WebdavConfig::kBearerTokenKey, &WebdavConfig::bearerToken, SecretClass::portable),
    valueField("verifyCert", &WebdavConfig::verifyCert),
    secretField(WebdavConfig::kCustomHeadersKey, &WebdavConfig::customHeaders,
                SecretClass::portable));
// Stops the build when a member is added to the struct without a table entry; such a member would
// otherwise be missing from the JSON, the text and the hash.
static_assert(fieldCount(kWebdavConfigFields) == memberCount<WebdavConfig>());

// An absent authType is basic; a name that is none of the four is refused with the list.
WebDavAuthType readAuthType(const Json& map, const char* record, const char* key,
                            WebDavAuthType current) {
    const std::optional<QString> name = optionalText(map, record, key);
    if (!name)
        return current;
    if (auto type = webDavAuthTypeFromWire(*name))
        return *type;
    QStringList names;
    for (WebDavAuthType t : kAuthTypes)
        names << toWire(t);
    // For "oauth" the message ends in "none, basic, digest, bearer", in the order of kAuthTypes.
    throw ConfigArgumentError(QLatin1Char('`') + *name + QLatin1Char('`') +
                              QStringLiteral(" is not one of the supported values: ") +
                              names.join(QStringLiteral(", ")));
}
} // namespace

QString toWire(WebDavAuthType type) {
    switch (type) {
    case WebDavAuthType::none:
        return QStringLiteral("none");
    case WebDavAuthType::basic:
        return QStringLiteral("basic");
    case WebDavAuthType::digest:
        return QStringLiteral("digest");
    case WebDavAuthType::bearer:
        return QStringLiteral("bearer");
    }
    return {};
}

std::optional<WebDavAuthType> webDavAuthTypeFromWire(const QString& name) {
    for (WebDavAuthType t : kAuthTypes) {
        // The comparison is exact, so "Basic" finds nothing and readAuthType throws for it.
        if (toWire(t) == name)
            return t;
    }
    return std::nullopt;
}

QString toString(WebDavAuthType type) {
    return QStringLiteral("WebDavAuthType.") + toWire(type);
}

WebdavConfig WebdavConfig::fromJson(const nlohmann::ordered_json& map) {
    return readConfig(kWebdavConfigFields, map, readAuthType);
}

nlohmann::ordered_json WebdavConfig::toJson() const {
    return configJson(kWebdavConfigFields, *this);
}

QString WebdavConfig::toString() const {
    return configText(kWebdavConfigFields, *this);
}

size_t qHash(const WebdavConfig& c, size_t seed) {
    return configHash(kWebdavConfigFields, c, seed);
}

const SecretFieldMap& WebdavConfigCodec::secretFields() const {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid after the codec is gone.
    static const SecretFieldMap fields = secretFieldMap(kWebdavConfigFields);
    return fields;
}

// Goes by authType alone, not by which secrets are filled in: a password held by a bearer
// configuration is left out, and a missing bearer token is still named.
QSet<QString> WebdavConfigCodec::applicableSecrets(const WebdavConfig& config) const {
    QSet<QString> fields{QLatin1String(WebdavConfig::kCustomHeadersKey)};
    switch (config.authType) {
    case WebDavAuthType::basic:
    case WebDavAuthType::digest:
        fields.insert(QLatin1String(WebdavConfig::kPasswordKey));
        break;
    case WebDavAuthType::bearer:
        fields.insert(QLatin1String(WebdavConfig::kBearerTokenKey));
        break;
    case WebDavAuthType::none:
        break;
    }
    return fields;
}

} // namespace kestro

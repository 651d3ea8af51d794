#include "data/models/webdav_config.h"

#include <QStringList>

#include "data/models/config_json.h"
#include "data/models/source_config_error.h"

namespace kestro {

using namespace config_json;

namespace {
constexpr const char* kWebdavRecord = "WebdavConfig";
constexpr WebDavAuthType kAuthTypes[] = {WebDavAuthType::none, WebDavAuthType::basic,
                                         WebDavAuthType::digest, WebDavAuthType::bearer};

WebDavAuthType readAuthType(const Json& map) {
    const std::optional<QString> name = optionalText(map, kWebdavRecord, "authType");
    if (!name)
        return WebDavAuthType::basic;
    if (auto type = webDavAuthTypeFromWire(*name))
        return *type;
    QStringList names;
    for (WebDavAuthType t : kAuthTypes)
        names << toWire(t);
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
        if (toWire(t) == name)
            return t;
    }
    return std::nullopt;
}

QString toString(WebDavAuthType type) {
    return QStringLiteral("WebDavAuthType.") + toWire(type);
}

WebdavConfig WebdavConfig::fromJson(const nlohmann::ordered_json& map) {
    requireObject(map, kWebdavRecord);
    WebdavConfig c;
    c.serverUrl = requiredText(map, kWebdavRecord, "serverUrl");
    c.basePath = textOr(map, kWebdavRecord, "basePath", c.basePath);
    c.username = optionalText(map, kWebdavRecord, "username");
    c.password = optionalText(map, kWebdavRecord, "password");
    c.authType = readAuthType(map);
    c.bearerToken = optionalText(map, kWebdavRecord, "bearerToken");
    c.verifyCert = boolOr(map, kWebdavRecord, "verifyCert", c.verifyCert);
    c.customHeaders = optionalTextMap(map, kWebdavRecord, "customHeaders").value_or(TextMap());
    return c;
}

nlohmann::ordered_json WebdavConfig::toJson() const {
    Json j = Json::object();
    j["serverUrl"] = text(serverUrl);
    j["basePath"] = text(basePath);
    j["username"] = text(username);
    j["password"] = text(password);
    j["authType"] = text(toWire(authType));
    j["bearerToken"] = text(bearerToken);
    j["verifyCert"] = verifyCert;
    j["customHeaders"] = textMap(customHeaders);
    return j;
}

QString WebdavConfig::toString() const {
    QStringList headerNames;
    for (const auto& entry : customHeaders.entries())
        headerNames << entry.first;
    return QStringLiteral("WebdavConfig(serverUrl: %1, basePath: %2, username: %3, password: %4, "
                          "authType: %5, bearerToken: %6, verifyCert: %7, customHeaders: [%8])")
        .arg(serverUrl, basePath, shown(username), hidden(password), toWire(authType),
             hidden(bearerToken), verifyCert ? QStringLiteral("true") : QStringLiteral("false"),
             headerNames.join(QStringLiteral(", ")));
}

size_t qHash(const WebdavConfig& c, size_t seed) {
    return qHashMulti(seed, c.serverUrl, c.basePath, hashOptional(c.username),
                      hashOptional(c.password), int(c.authType), hashOptional(c.bearerToken),
                      c.verifyCert, qHash(c.customHeaders));
}

const SecretFieldMap& WebdavConfigCodec::secretFields() const {
    static const SecretFieldMap fields{{QStringLiteral("password"), SecretClass::portable},
                                       {QStringLiteral("bearerToken"), SecretClass::portable},
                                       {QStringLiteral("customHeaders"), SecretClass::portable}};
    return fields;
}

QSet<QString> WebdavConfigCodec::applicableSecrets(const WebdavConfig& config) const {
    QSet<QString> fields{QStringLiteral("customHeaders")};
    switch (config.authType) {
    case WebDavAuthType::basic:
    case WebDavAuthType::digest:
        fields.insert(QStringLiteral("password"));
        break;
    case WebDavAuthType::bearer:
        fields.insert(QStringLiteral("bearerToken"));
        break;
    case WebDavAuthType::none:
        break;
    }
    return fields;
}

} // namespace kestro

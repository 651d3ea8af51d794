#include "data/models/smb_config.h"

#include "data/models/config_json.h"

namespace kestro {

using namespace config_json;

namespace {
constexpr const char* kSmbRecord = "SmbConfig";
} // namespace

SmbConfig SmbConfig::fromJson(const nlohmann::ordered_json& map) {
    requireObject(map, kSmbRecord);
    SmbConfig c;
    c.host = requiredText(map, kSmbRecord, "host");
    c.share = optionalText(map, kSmbRecord, "share");
    c.startPath = optionalText(map, kSmbRecord, "startPath");
    c.username = optionalText(map, kSmbRecord, "username");
    c.password = optionalText(map, kSmbRecord, "password");
    c.port = optionalInteger(map, kSmbRecord, "port").value_or(c.port);
    c.domain = optionalText(map, kSmbRecord, "domain");
    return c;
}

nlohmann::ordered_json SmbConfig::toJson() const {
    Json j = Json::object();
    j["host"] = text(host);
    j["share"] = text(share);
    j["startPath"] = text(startPath);
    j["username"] = text(username);
    j["password"] = text(password);
    j["port"] = std::int64_t(port);
    j["domain"] = text(domain);
    return j;
}

QString SmbConfig::toString() const {
    return QStringLiteral("SmbConfig(host: %1, share: %2, startPath: %3, username: %4, "
                          "password: %5, port: %6, domain: %7)")
        .arg(host, shown(share), shown(startPath), shown(username), hidden(password),
             QString::number(port), shown(domain));
}

size_t qHash(const SmbConfig& c, size_t seed) {
    return qHashMulti(seed, c.host, hashOptional(c.share), hashOptional(c.startPath),
                      hashOptional(c.username), hashOptional(c.password), c.port,
                      hashOptional(c.domain));
}

const SecretFieldMap& SmbConfigCodec::secretFields() const {
    static const SecretFieldMap fields{{QStringLiteral("password"), SecretClass::portable}};
    return fields;
}

QSet<QString> SmbConfigCodec::applicableSecrets(const SmbConfig& config) const {
    if (config.username.value_or(QString()).isEmpty())
        return {};
    return {QStringLiteral("password")};
}

} // namespace kestro

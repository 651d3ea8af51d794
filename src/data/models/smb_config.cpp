/*
 * One field list drives reading, writing, printing and hashing of the SMB configuration and also
 * supplies the codec's sealed fields. The codec decides from the user name whether the password
 * counts as in use.
 */
#include "data/models/smb_config.h"

#include "data/models/config_fields.h"

namespace kestro {

using namespace config_json;

namespace {
constexpr auto kSmbConfigFields = valueFields<SmbConfig>(
    "SmbConfig", requiredField("host", &SmbConfig::host), valueField("share", &SmbConfig::share),
    valueField("startPath", &SmbConfig::startPath), valueField("username", &SmbConfig::username),
    secretField(SmbConfig::kPasswordKey, &SmbConfig::password, SecretClass::portable),
    valueField("port", &SmbConfig::port), valueField("domain", &SmbConfig::domain));
// Seven entries for seven data members; the static kPasswordKey does not count.
static_assert(fieldCount(kSmbConfigFields) == memberCount<SmbConfig>());
} // namespace

SmbConfig SmbConfig::fromJson(const nlohmann::ordered_json& map) {
    return readConfig(kSmbConfigFields, map);
}

nlohmann::ordered_json SmbConfig::toJson() const {
    return configJson(kSmbConfigFields, *this);
}

QString SmbConfig::toString() const {
    return configText(kSmbConfigFields, *this);
}

size_t qHash(const SmbConfig& c, size_t seed) {
    return configHash(kSmbConfigFields, c, seed);
}

const SecretFieldMap& SmbConfigCodec::secretFields() const {
    // Built on the first call and shared by all codec objects.
    static const SecretFieldMap fields = secretFieldMap(kSmbConfigFields);
    return fields;
}

QSet<QString> SmbConfigCodec::applicableSecrets(const SmbConfig& config) const {
    // An unset user name and an empty one are treated alike: neither uses a password, even if one
    // is present in the record.
    if (config.username.value_or(QString()).isEmpty())
        return {};
    return {QLatin1String(SmbConfig::kPasswordKey)};
}

} // namespace kestro

#include "data/models/local_config.h"

#include "data/models/config_fields.h"

namespace kestro {

using namespace config_json;

namespace {
// A bookmark is long and opaque: the string form shows only whether there is one. It is not
// sealed.
constexpr auto kLocalConfigFields =
    valueFields<LocalConfig>("LocalConfig", requiredField("rootPath", &LocalConfig::rootPath),
                             hiddenField("bookmarkData", &LocalConfig::bookmarkData));
static_assert(fieldCount(kLocalConfigFields) == memberCount<LocalConfig>());
} // namespace

LocalConfig LocalConfig::fromJson(const nlohmann::ordered_json& map) {
    return readConfig(kLocalConfigFields, map);
}

nlohmann::ordered_json LocalConfig::toJson() const {
    return configJson(kLocalConfigFields, *this);
}

QString LocalConfig::toString() const {
    return configText(kLocalConfigFields, *this);
}

size_t qHash(const LocalConfig& c, size_t seed) {
    return configHash(kLocalConfigFields, c, seed);
}

} // namespace kestro

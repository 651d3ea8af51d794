#include "data/models/emby_config.h"

#include "data/models/config_fields.h"
#include "data/models/media_server_fields.h"

namespace kestro {

using namespace config_json;

namespace {
constexpr auto kEmbyConfigFields = extendedFields<EmbyConfig>("EmbyConfig", kMediaServerFields);
// The shared members count as one, the base.
static_assert(fieldCount(kEmbyConfigFields) ==
              fieldCount(kMediaServerFields) + memberCount<EmbyConfig>() - 1);
} // namespace

EmbyConfig EmbyConfig::fromJson(const nlohmann::ordered_json& map) {
    return readConfig(kEmbyConfigFields, map);
}

nlohmann::ordered_json EmbyConfig::toJson() const {
    return configJson(kEmbyConfigFields, *this);
}

QString EmbyConfig::toString() const {
    return configText(kEmbyConfigFields, *this);
}

size_t qHash(const EmbyConfig& c, size_t seed) {
    return configHash(kEmbyConfigFields, c, seed);
}

} // namespace kestro

/*
 * One constexpr field list drives reading, writing, printing and hashing of the Jellyfin
 * configuration, so a key added there reaches all four operations.
 */
#include "data/models/jellyfin_config.h"

#include "data/models/config_fields.h"
#include "data/models/media_server_fields.h"

namespace kestro {

using namespace config_json;

namespace {
// The eight shared keys and two flags give 10 entries; the check below gets the same 10 from 8 + 3
// - 1, so a new flag without an entry does not compile.
constexpr auto kJellyfinConfigFields = extendedFields<JellyfinConfig>(
    "JellyfinConfig", kMediaServerFields,
    valueField("legacyAuthHeader", &JellyfinConfig::legacyAuthHeader),
    valueField("useApiKeyQueryParam", &JellyfinConfig::useApiKeyQueryParam));
// The shared members count as one, the base.
static_assert(fieldCount(kJellyfinConfigFields) ==
              fieldCount(kMediaServerFields) + memberCount<JellyfinConfig>() - 1);
} // namespace

JellyfinConfig JellyfinConfig::fromJson(const nlohmann::ordered_json& map) {
    return readConfig(kJellyfinConfigFields, map);
}

nlohmann::ordered_json JellyfinConfig::toJson() const {
    return configJson(kJellyfinConfigFields, *this);
}

QString JellyfinConfig::toString() const {
    return configText(kJellyfinConfigFields, *this);
}

size_t qHash(const JellyfinConfig& c, size_t seed) {
    return configHash(kJellyfinConfigFields, c, seed);
}

} // namespace kestro

/*
 * One field list drives reading, writing, printing and hashing of a playlist configuration.
 * Printing masks the URL of a remote playlist first, and the codec adds one sealed key that has no
 * member behind it.
 */
#include "data/models/m3u8_config.h"

#include <QStringList>

#include "core/logging/log_redaction.h"
#include "data/models/config_fields.h"

namespace kestro {

using namespace config_json;

namespace {
constexpr auto kM3u8ConfigFields = valueFields<M3u8Config>(
    "M3u8Config", requiredField("playlistUrl", &M3u8Config::playlistUrl),
    valueField("isLocal", &M3u8Config::isLocal), valueField("userAgent", &M3u8Config::userAgent),
    secretField("headers", &M3u8Config::headers, SecretClass::portable),
    valueField("isDirectStream", &M3u8Config::isDirectStream),
    valueField("streamName", &M3u8Config::streamName),
    valueField("refreshIntervalMinutes", &M3u8Config::refreshIntervalMinutes));
// Seven entries for seven members; a member added without an entry stops the build instead of
// being lost on writing.
static_assert(fieldCount(kM3u8ConfigFields) == memberCount<M3u8Config>());
} // namespace

M3u8Config M3u8Config::fromJson(const nlohmann::ordered_json& map) {
    return readConfig(kM3u8ConfigFields, map);
}

nlohmann::ordered_json M3u8Config::toJson() const {
    return configJson(kM3u8ConfigFields, *this);
}

M3u8Config M3u8Config::copyWith(const M3u8ConfigChanges& changes) const {
    M3u8Config c = *this;
    if (changes.playlistUrl)
        c.playlistUrl = *changes.playlistUrl;
    // The test is whether a value was given, not what it is: a given `false` is still applied.
    if (changes.isLocal)
        c.isLocal = *changes.isLocal;
    if (changes.userAgent)
        c.userAgent = *changes.userAgent;
    // Only the outer optional is tested; an empty inner one is assigned as it is and clears the
    // headers.
    if (changes.headers)
        c.headers = *changes.headers;
    if (changes.isDirectStream)
        c.isDirectStream = *changes.isDirectStream;
    if (changes.streamName)
        c.streamName = *changes.streamName;
    if (changes.refreshIntervalMinutes)
        c.refreshIntervalMinutes = *changes.refreshIntervalMinutes;
    return c;
}

QString M3u8Config::toString() const {
    // Panel playlist URLs carry the user name and password in their path.
    if (isLocal)
        return configText(kM3u8ConfigFields, *this);
    // The masking works on a copy, so this record keeps the URL that playback needs.
    M3u8Config shown = *this;
    shown.playlistUrl = redactUrlForDiagnostics(playlistUrl);
    return configText(kM3u8ConfigFields, shown);
}

size_t qHash(const M3u8Config& c, size_t seed) {
    return configHash(kM3u8ConfigFields, c, seed);
}

// The playlist password is no member: the source store takes it out of the URL to seal it.
const SecretFieldMap& M3u8ConfigCodec::secretFields() const {
    // Built once, on the first call. The reference stays valid after the codec is gone, which
    // callers using a temporary codec depend on.
    static const SecretFieldMap fields = [] {
        SecretFieldMap listed = secretFieldMap(kM3u8ConfigFields);
        listed.emplace_back(QLatin1String(kPlaylistPasswordKey), SecretClass::portable);
        return listed;
    }();
    return fields;
}

} // namespace kestro

// Feeds arbitrary JSON to the six source configuration codecs: a map either decodes or fails with
// the readers' own errors, what decodes survives a write and a read unchanged, and no secret
// value ever shows in the text form.

#include <QRegularExpression>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "data/models/emby_config.h"
#include "data/models/jellyfin_config.h"
#include "data/models/local_config.h"
#include "data/models/m3u8_config.h"
#include "data/models/smb_config.h"
#include "data/models/source_config_error.h"
#include "data/models/webdav_config.h"
#include "fuzz_input.h"

using namespace kestro;
using fuzz::require;
using Json = nlohmann::ordered_json;

namespace {

TextMap withValues(const TextMap& map, const QString& value) {
    TextMap hidden;
    for (const auto& entry : map.entries())
        hidden.insert(entry.first, value);
    hidden.insert(QStringLiteral("X-Fuzz-Secret"), value);
    return hidden;
}

// The config with every value its text form must hide set to `marker`.
void hideSecrets(WebdavConfig& c, const QString& marker) {
    c.password = marker;
    c.bearerToken = marker;
    c.customHeaders = withValues(c.customHeaders, marker);
}
void hideSecrets(SmbConfig& c, const QString& marker) {
    c.password = marker;
}
void hideSecrets(MediaServerConfig& c, const QString& marker) {
    c.accessToken = marker;
}
void hideSecrets(LocalConfig& c, const QString& marker) {
    c.bookmarkData = marker;
}
// Header values, and a password in the user info of a playlist address.
void hideSecrets(M3u8Config& c, const QString& marker) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    c.headers = withValues(c.headers.value_or(TextMap()), marker);
    const QRegularExpressionMatch match = scheme.match(c.playlistUrl);
    if (!c.isLocal && match.hasMatch())
        c.playlistUrl.insert(match.capturedEnd(),
                             QStringLiteral("fuzz:") + marker + QLatin1Char('@'));
}

template <typename Config, typename Codec> void check(const Json& map, const QString& marker) {
    const Codec codec;
    // A map that does not decode still answers, with every secret field.
    const QSet<QString> applicable = codec.applicableSecretsOf(map);
    require(codec.allSecretFields().contains(applicable));

    Config config;
    try {
        config = Config::fromJson(map);
    } catch (const ConfigTypeError&) {
        require(applicable == codec.allSecretFields());
        return;
    } catch (const ConfigArgumentError&) {
        require(applicable == codec.allSecretFields());
        return;
    }
    require(std::any_cast<Config>(codec.decode(map)) == config);

    const Json written = config.toJson();
    const Config back = Config::fromJson(written);
    require(back == config && qHash(back) == qHash(config));
    require(back.toJson() == written);

    hideSecrets(config, marker);
    require(!config.toString().contains(marker));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const std::size_t kind = input.choice(6);
    const QByteArray text = input.rest();
    const Json map = Json::parse(text.cbegin(), text.cend(), nullptr, /*allow_exceptions=*/false);
    if (map.is_discarded())
        return 0;
    const QString marker = fuzz::markerLongerThan(size);
    switch (kind) {
    case 0:
        check<WebdavConfig, WebdavConfigCodec>(map, marker);
        break;
    case 1:
        check<SmbConfig, SmbConfigCodec>(map, marker);
        break;
    case 2:
        check<EmbyConfig, EmbyConfigCodec>(map, marker);
        break;
    case 3:
        check<JellyfinConfig, JellyfinConfigCodec>(map, marker);
        break;
    case 4:
        check<LocalConfig, LocalConfigCodec>(map, marker);
        break;
    default:
        check<M3u8Config, M3u8ConfigCodec>(map, marker);
        break;
    }
    return 0;
}

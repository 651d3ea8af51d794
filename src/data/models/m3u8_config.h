#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/models/source_config_codec.h"
#include "toolkit/text_map.h"

namespace kestro {

struct M3u8ConfigChanges;

// The configuration of an IPTV playlist or of a single live stream.
struct M3u8Config {
    // URL of the playlist or stream, or a file path when isLocal.
    QString playlistUrl;
    bool isLocal = false;
    std::optional<QString> userAgent;
    std::optional<TextMap> headers;
    // The URL is one stream, not a playlist.
    bool isDirectStream = false;
    std::optional<QString> streamName;
    std::optional<qint64> refreshIntervalMinutes;

    static M3u8Config fromJson(const nlohmann::ordered_json& map);
    nlohmann::ordered_json toJson() const;
    M3u8Config copyWith(const M3u8ConfigChanges& changes) const;
    // The URL is redacted and of the headers only the names are shown.
    QString toString() const;
    bool operator==(const M3u8Config&) const = default;
};
size_t qHash(const M3u8Config& config, size_t seed = 0);

// The fields a copy replaces; unset members keep the original's value, and a nullable field
// set to std::nullopt inside is cleared.
struct M3u8ConfigChanges {
    std::optional<QString> playlistUrl;
    std::optional<bool> isLocal;
    std::optional<std::optional<QString>> userAgent;
    std::optional<std::optional<TextMap>> headers;
    std::optional<bool> isDirectStream;
    std::optional<std::optional<QString>> streamName;
    std::optional<std::optional<qint64>> refreshIntervalMinutes;
};

class M3u8ConfigCodec final : public SourceConfigCodec<M3u8Config> {
public:
    M3u8Config fromJson(const nlohmann::ordered_json& map) const override {
        return M3u8Config::fromJson(map);
    }
    // Provider headers carry tokens, so they are sealed like WebDAV's custom headers. A
    // password in the playlist URL is sealed as "playlistPassword": the source store moves it
    // there from the URL and puts it back on reading, so the stored URL stays readable.
    const SecretFieldMap& secretFields() const override;

    static constexpr const char* kPlaylistPasswordKey = "playlistPassword";
};

} // namespace kestro

#include "domain/sources/media_server/media_server_login.h"

#include "data/models/emby_config.h"
#include "data/models/jellyfin_config.h"
#include "domain/sources/registry/typed_config.h"

namespace kestro {

namespace {

template <typename Config> std::optional<MediaServerLogin> loginFrom(const MediaSource& source) {
    try {
        const auto config = typedConfigOf<Config>(source);
        if (!config.accessToken || config.accessToken->isEmpty())
            return std::nullopt;
        return MediaServerLogin{source, config.serverUrl, *config.accessToken};
    } catch (...) {
        // An unreadable configuration holds no login that could be ended.
        return std::nullopt;
    }
}

} // namespace

std::optional<MediaServerLogin> MediaServerLogin::of(const MediaSource& source) {
    switch (source.type) {
    case SourceType::emby:
        return loginFrom<EmbyConfig>(source);
    case SourceType::jellyfin:
        return loginFrom<JellyfinConfig>(source);
    default:
        return std::nullopt;
    }
}

} // namespace kestro

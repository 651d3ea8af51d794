/*
 * Adapts the Emby client to Jellyfin by overriding the points where the two servers differ. The
 * base works on an EmbyConfig cut down to the shared fields, while the full config stays in
 * jellyfinConfig_ for the headers.
 */
#include "domain/sources/jellyfin/jellyfin_api_client.h"

#include "domain/sources/media_server/auth_header_builder.h"

namespace kestro {

// The base is initialised first, so toEmbyConfig reads config before it is moved into the member.
JellyfinApiClient::JellyfinApiClient(JellyfinConfig config,
                                     std::optional<SavedLoginObserver> loginObserver,
                                     MediaServerClientOptions options)
    : EmbyApiClient(toEmbyConfig(config), std::move(loginObserver), std::move(options)),
      jellyfinConfig_(std::move(config)) {}

EmbyConfig JellyfinApiClient::toEmbyConfig(const JellyfinConfig& config) {
    EmbyConfig emby;
    static_cast<MediaServerConfig&>(emby) = config; // the shared fields, nothing else
    return emby;
}

HttpHeaders JellyfinApiClient::buildAuthHeaders() const {
    const JellyfinAuthHeaderBuilder builder{jellyfinConfig_.legacyAuthHeader};
    return builder.build(jellyfinConfig_.accessToken, jellyfinConfig_.clientName,
                         jellyfinConfig_.clientVersion, jellyfinConfig_.deviceId,
                         jellyfinConfig_.deviceName);
}

QString JellyfinApiClient::subtitleFormatSegment(const std::optional<QString>& codec) const {
    // Compares in lower case, so PGSSUB matches too. A missing codec becomes empty, matches
    // neither name and goes on to the Emby rule unchanged.
    const QString lower = codec.value_or(QString()).toLower();
    if (lower == u"pgssub" || lower == u"hdmv_pgs_subtitle")
        return QStringLiteral("pgssub");
    return EmbyApiClient::subtitleFormatSegment(codec);
}

QCoro::Task<std::optional<nlohmann::ordered_json>>
JellyfinApiClient::stoppedFieldsKeepingResume(QString) {
    co_return nlohmann::ordered_json{{"Failed", true}};
}

} // namespace kestro

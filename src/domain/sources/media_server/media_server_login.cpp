/*
 * Turns an Emby or Jellyfin source into a login that can be ended on its server, and builds the
 * API client for doing so. The configuration is decoded twice: first to find the token, where a
 * failure means there is no login, and again when a client is made, where a failure reaches the
 * caller. A separate path cuts the server address down to what a log line may show.
 */
#include "domain/sources/media_server/media_server_login.h"

#include <QUrl>

#include "data/models/emby_config.h"
#include "data/models/jellyfin_config.h"
#include "domain/sources/emby/emby_api_client.h"
#include "domain/sources/jellyfin/jellyfin_api_client.h"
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

std::unique_ptr<EmbyApiClient> MediaServerLogin::client(MediaServerClientOptions options) const {
    if (source.type == SourceType::jellyfin)
        return std::make_unique<JellyfinApiClient>(typedConfigOf<JellyfinConfig>(source),
                                                   std::nullopt, std::move(options));
    return std::make_unique<EmbyApiClient>(typedConfigOf<EmbyConfig>(source), std::nullopt,
                                           std::move(options));
}

QString MediaServerLogin::serverForLog() const {
    return serverForLog(serverUrl);
}

QString MediaServerLogin::serverForLog(const QString& serverUrl) {
    // Strict mode makes QUrl reject malformed text instead of repairing it, so such text is
    // replaced whole by the placeholder.
    const QUrl url(serverUrl.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("<unparseable server URL>");
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1;
    // Built up from scheme, host and port, so user info, path and query never reach the text.
    // QUrl::host() drops the brackets of an IPv6 literal; without them the port's colon would
    // blend into the address.
    QString text = scheme + QStringLiteral("://") +
                   (url.host().contains(u':') ? QLatin1Char('[') + url.host() + QLatin1Char(']')
                                              : url.host());
    if (url.port() != -1 && url.port() != defaultPort)
        text += QLatin1Char(':') + QString::number(url.port());
    return text;
}

} // namespace kestro

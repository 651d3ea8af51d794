#pragma once

#include <QString>
#include <optional>

#include "core/network/http_client.h"

namespace kestro {

// The MediaBrowser authorization value: `MediaBrowser Client="…", Device="…", DeviceId="…",
// Version="…"` and, when a token is given, `, Token="…"`. Each value is percent-encoded as UTF-8,
// RFC 3986's unreserved characters kept, which the servers decode.
QString mediaBrowserAuthValue(const QString& clientName, const QString& deviceName,
                              const QString& deviceId, const QString& clientVersion,
                              const std::optional<QString>& token);

// Jellyfin's headers: "Authorization", with "X-Emby-Authorization" the same value when the
// legacy flag is on, then "Content-Type". The token field only for a non-empty token.
struct JellyfinAuthHeaderBuilder {
    bool legacy = false;

    HttpHeaders build(const std::optional<QString>& accessToken, const QString& clientName,
                      const QString& clientVersion, const QString& deviceId,
                      const QString& deviceName) const;
};

} // namespace kestro

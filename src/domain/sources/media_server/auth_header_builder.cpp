#include "domain/sources/media_server/auth_header_builder.h"

#include <QStringList>

#include "toolkit/kestro_error.h"

namespace kestro {

QString mediaBrowserAuthValue(const QString& clientName, const QString& deviceName,
                              const QString& deviceId, const QString& clientVersion,
                              const std::optional<QString>& token) {
    QStringList parts;
    const auto add = [&parts](const char* key, const QString& value) {
        if (value.contains(u'"')) {
            throw KestroError(QStringLiteral("The authorization part ") + QLatin1String(key) +
                              QStringLiteral(" holds a double quote"));
        }
        parts.append(QLatin1String(key) + QStringLiteral("=\"") + value + QLatin1Char('"'));
    };
    add("Client", clientName);
    add("Device", deviceName);
    add("DeviceId", deviceId);
    add("Version", clientVersion);
    if (token)
        add("Token", *token);
    return QStringLiteral("MediaBrowser ") + parts.join(QStringLiteral(", "));
}

HttpHeaders JellyfinAuthHeaderBuilder::build(const std::optional<QString>& accessToken,
                                             const QString& clientName,
                                             const QString& clientVersion,
                                             const QString& deviceId,
                                             const QString& deviceName) const {
    std::optional<QString> token;
    if (accessToken && !accessToken->isEmpty())
        token = accessToken;
    const QString value =
        mediaBrowserAuthValue(clientName, deviceName, deviceId, clientVersion, token);
    HttpHeaders headers;
    headers.set(QStringLiteral("Authorization"), value);
    if (legacy)
        headers.set(QStringLiteral("X-Emby-Authorization"), value);
    headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    return headers;
}

} // namespace kestro

#include "domain/sources/media_server/auth_header_builder.h"

#include "toolkit/kestro_error.h"

namespace kestro {

QString mediaBrowserAuthValue(const QString& clientName, const QString& deviceName,
                              const QString& deviceId, const QString& clientVersion,
                              const std::optional<QString>& token) {
    QString value;
    value.reserve(96 + clientName.size() + deviceName.size() + deviceId.size() +
                  clientVersion.size() + (token ? token->size() : 0));
    value += QLatin1String("MediaBrowser ");
    const auto add = [&value](QLatin1String key, const QString& field, bool first) {
        if (field.contains(u'"')) {
            throw KestroError(QStringLiteral("The authorization field ") + key +
                              QStringLiteral(" holds a double quote"));
        }
        if (!first)
            value += QLatin1String(", ");
        value += key;
        value += QLatin1String("=\"");
        value += field;
        value += QLatin1Char('"');
    };
    add(QLatin1String("Client"), clientName, true);
    add(QLatin1String("Device"), deviceName, false);
    add(QLatin1String("DeviceId"), deviceId, false);
    add(QLatin1String("Version"), clientVersion, false);
    if (token)
        add(QLatin1String("Token"), *token, false);
    return value;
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

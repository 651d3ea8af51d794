/*
 * Builds the authorization value that MediaBrowser-style servers read and the header set that
 * carries it. The builder first drops an empty token, then lets the free function write the quoted
 * fields in a fixed order, and puts that one string under one or two header names. Nothing is kept
 * between calls.
 */
#include "domain/sources/media_server/auth_header_builder.h"

#include <QUrl>

namespace kestro {

QString mediaBrowserAuthValue(const QString& clientName, const QString& deviceName,
                              const QString& deviceId, const QString& clientVersion,
                              const std::optional<QString>& token) {
    QString value;
    // The fixed names, quotes and separators come to 68 characters, so 96 covers them; an ASCII
    // character grows to three at most, as a space does to %20. Text that grows further only costs
    // a reallocation.
    value.reserve(96 + 3 * (clientName.size() + deviceName.size() + deviceId.size() +
                            clientVersion.size() + (token ? token->size() : 0)));
    value += QLatin1String("MediaBrowser ");
    const auto add = [&value](QLatin1String key, const QString& field, bool first) {
        if (!first)
            value += QLatin1String(", ");
        value += key;
        value += QLatin1String("=\"");
        // As the servers' own clients send it: the server decodes each value, so a quote, a
        // comma, a '+' or a '%' stays itself.
        value += QString::fromLatin1(QUrl::toPercentEncoding(field));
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
                                             const QString& clientVersion, const QString& deviceId,
                                             const QString& deviceName) const {
    std::optional<QString> token;
    // An empty token counts as none here, since the function above would write an empty Token
    // field for it.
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

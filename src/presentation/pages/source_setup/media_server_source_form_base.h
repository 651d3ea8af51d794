#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "domain/sources/media_server/media_server_address.h"

class QQuickItem;

namespace kestro {

// The rules the Emby and Jellyfin forms share: three controls (host, HTTP/HTTPS, port) become
// one server address, and the texts that judge and explain them.

inline constexpr int kMediaServerHttpPort = 8096;
inline constexpr int kMediaServerHttpsPort = 8920;

inline int mediaServerDefaultPort(bool isHttps) {
    return isHttps ? kMediaServerHttpsPort : kMediaServerHttpPort;
}

// The port text read leniently (white space, a sign, "0x"); none when it is no integer.
std::optional<qint64> mediaServerPortNumber(const QString& portText);

// The host text with the port field and the protocol's default scheme; a scheme or a port
// typed into the host text wins. Throws MediaServerUrlException.
MediaServerAddress mediaServerAddressFromForm(const QString& hostText, bool isHttps,
                                              const QString& portText);

// The stored text when it names the same address, so an untouched edit keeps it byte for
// byte; else the canonical URL.
QString mediaServerUrlToStore(const MediaServerAddress& address,
                              const std::optional<QString>& storedUrl);

// "Set by the address above" when the host text decides the port, else "Default: 8096/8920".
QString mediaServerPortHelper(const QString& hostText, bool isHttps);

// None when acceptable; a port the host text overrides is never checked.
std::optional<QString> validateMediaServerPortField(const std::optional<QString>& portText,
                                                    const QString& hostText);
std::optional<QString> validateMediaServerHostField(const std::optional<QString>& hostText,
                                                    bool isHttps);

QString mediaServerUrlIssueText(MediaServerUrlIssue issue);

// After the next frame is drawn, and only while `stillCurrent` answers true, gives the Save
// button the focus. Under a covering route (the active focus outside Save's window or focus
// scope chain) Save only becomes its scope's focus item, so it gets the focus back when the
// cover goes, and the active focus stays where it is.
void focusSaveAfterSignIn(QQuickItem* save, std::function<bool()> stillCurrent);

} // namespace kestro

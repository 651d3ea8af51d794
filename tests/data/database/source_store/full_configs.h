#pragma once

#include <QString>

#include "data/models/emby_config.h"
#include "data/models/jellyfin_config.h"
#include "data/models/local_config.h"
#include "data/models/m3u8_config.h"
#include "data/models/smb_config.h"
#include "data/models/webdav_config.h"

// One configuration of each kind with every field set away from its default and every secret
// filled, so a form that drops or misplaces a field shows.
namespace kestro::test {

inline WebdavConfig fullWebdav() {
    WebdavConfig c;
    c.serverUrl = QStringLiteral("https://dav.example/remote.php");
    c.basePath = QStringLiteral("/films");
    c.username = QStringLiteral("me");
    c.password = QStringLiteral("hunter2");
    c.authType = WebDavAuthType::bearer;
    c.bearerToken = QStringLiteral("tok-secret");
    c.verifyCert = false;
    c.customHeaders = TextMap{{"X-Z", "1"}, {"Authorization", "Basic c2VjcmV0"}};
    return c;
}

inline SmbConfig fullSmb() {
    return SmbConfig{QStringLiteral("nas"),      QStringLiteral("media"),   QStringLiteral("/tv"),
                     QStringLiteral("me"),       QStringLiteral("hunter2"), 139,
                     QStringLiteral("WORKGROUP")};
}

template <typename C> C fullMediaServer() {
    C c;
    c.serverUrl = QStringLiteral("http://server:8096");
    c.accessToken = QStringLiteral("tok-secret");
    c.userId = QStringLiteral("u-1");
    c.username = QStringLiteral("me");
    c.deviceId = QStringLiteral("d-1");
    c.deviceName = QStringLiteral("Desk");
    c.clientName = QStringLiteral("Client");
    c.clientVersion = QStringLiteral("2.0.0");
    return c;
}

inline JellyfinConfig fullJellyfin() {
    JellyfinConfig c = fullMediaServer<JellyfinConfig>();
    c.legacyAuthHeader = true;
    c.useApiKeyQueryParam = false;
    return c;
}

inline M3u8Config fullM3u8() {
    return M3u8Config{QStringLiteral("http://panel.example/get.php?username=me&password=hunter2"),
                      false,
                      QStringLiteral("UA/1"),
                      TextMap{{"Referer", "http://r"}, {"Authorization", "Bearer tok-secret"}},
                      true,
                      QStringLiteral("News"),
                      qint64(30)};
}

inline LocalConfig fullLocal() {
    return LocalConfig{QStringLiteral("/srv/media"), QStringLiteral("bookmark-bytes")};
}

} // namespace kestro::test

#pragma once

#include <QString>

#include "data/models/media_source.h"
#include "data/models/webdav_config.h"
#include "support/rclone_webdav.h"

namespace kestro::test {

// A WebDAV source over a running `rclone serve webdav`, signing in with its Basic login.
inline MediaSource rcloneWebDavSource(const RcloneWebDav& dav,
                                      const QString& id = QStringLiteral("dav-1"),
                                      const QString& name = QStringLiteral("NAS")) {
    WebdavConfig config;
    config.serverUrl = dav.serverUrl();
    config.basePath = dav.options().basePath;
    config.username = dav.options().user;
    config.password = dav.options().password;
    config.authType = WebDavAuthType::basic;
    MediaSource source = MediaSource::webdav(config, name);
    source.id = id;
    return source;
}

} // namespace kestro::test

#include "data/models/add_source_type.h"

namespace kestro {

QString toString(AddSourceType type) {
    switch (type) {
    case AddSourceType::smb:
        return QStringLiteral("AddSourceType.smb");
    case AddSourceType::emby:
        return QStringLiteral("AddSourceType.emby");
    case AddSourceType::jellyfin:
        return QStringLiteral("AddSourceType.jellyfin");
    case AddSourceType::webdav:
        return QStringLiteral("AddSourceType.webdav");
    case AddSourceType::m3u8:
        return QStringLiteral("AddSourceType.m3u8");
    case AddSourceType::local:
        return QStringLiteral("AddSourceType.local");
    case AddSourceType::playlist:
        return QStringLiteral("AddSourceType.playlist");
    }
    return {};
}

} // namespace kestro

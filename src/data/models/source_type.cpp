/*
 * Maps a source kind to its stored name, label, category and printed text, and maps a stored name
 * back to its kind. The reverse lookup compares against toWire instead of keeping a second table,
 * so both directions use the same spelling. Nothing here holds state.
 */
#include "data/models/source_type.h"

namespace kestro {

QString toWire(SourceType type) {
    switch (type) {
    case SourceType::smb:
        return QStringLiteral("smb");
    case SourceType::emby:
        return QStringLiteral("emby");
    case SourceType::jellyfin:
        return QStringLiteral("jellyfin");
    case SourceType::webdav:
        return QStringLiteral("webdav");
    case SourceType::m3u8:
        return QStringLiteral("m3u8");
    case SourceType::local:
        return QStringLiteral("local");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return {};
}

std::optional<SourceType> sourceTypeFromName(const std::optional<QString>& name) {
    if (!name)
        return std::nullopt;
    // Written out by hand: a kind left out of this list would still get a name from toWire, but
    // that name would read back as absent.
    for (SourceType type : {SourceType::smb, SourceType::emby, SourceType::jellyfin,
                            SourceType::webdav, SourceType::m3u8, SourceType::local}) {
        if (toWire(type) == *name)
            return type;
    }
    return std::nullopt;
}

QString sourceTypeLabel(SourceType type) {
    switch (type) {
    case SourceType::smb:
        return QStringLiteral("SMB");
    case SourceType::emby:
        return QStringLiteral("Emby");
    case SourceType::jellyfin:
        return QStringLiteral("Jellyfin");
    case SourceType::webdav:
        return QStringLiteral("WebDAV");
    case SourceType::m3u8:
        // Differs from the wire name "m3u8", so a label can't be passed to sourceTypeFromName.
        return QStringLiteral("IPTV");
    case SourceType::local:
        return QStringLiteral("Local");
    }
    return {};
}

SourceCategory sourceTypeCategory(SourceType type) {
    switch (type) {
    case SourceType::emby:
    case SourceType::jellyfin:
        return SourceCategory::mediaServer;
    case SourceType::smb:
    case SourceType::webdav:
        return SourceCategory::fileShare;
    case SourceType::m3u8:
        return SourceCategory::stream;
    case SourceType::local:
        return SourceCategory::local;
    }
    return SourceCategory::local;
}

QString toString(SourceType type) {
    return QStringLiteral("SourceType.") + toWire(type);
}

// The playback events send the part after the dot, so renaming a text here also changes what they
// report.
QString toString(SourceCategory category) {
    switch (category) {
    case SourceCategory::mediaServer:
        return QStringLiteral("SourceCategory.mediaServer");
    case SourceCategory::fileShare:
        return QStringLiteral("SourceCategory.fileShare");
    case SourceCategory::stream:
        return QStringLiteral("SourceCategory.stream");
    case SourceCategory::local:
        return QStringLiteral("SourceCategory.local");
    }
    return {};
}

} // namespace kestro

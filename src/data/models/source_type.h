#pragma once

#include <QString>
#include <optional>

namespace kestro {

// Families of source kinds, for callers that treat all media servers or file shares alike.
enum class SourceCategory { mediaServer, fileShare, stream, local };

// The kinds of source. The name is what the "type" column stores.
enum class SourceType { smb, emby, jellyfin, webdav, m3u8, local };

QString toWire(SourceType type); // "smb", "emby", ...
// The kind whose name equals the text exactly (case-sensitive); absent otherwise.
std::optional<SourceType> sourceTypeFromName(const std::optional<QString>& name);
// The folder name below the download folder for downloads of a media-server kind.
QString sourceTypeLabel(SourceType type);
SourceCategory sourceTypeCategory(SourceType type);

QString toString(SourceType type);         // "SourceType.webdav"
QString toString(SourceCategory category); // "SourceCategory.mediaServer"

} // namespace kestro

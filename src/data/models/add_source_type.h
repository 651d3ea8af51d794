#pragma once

#include <QString>

namespace kestro {

// The choices of the add-source page.
enum class AddSourceType { smb, emby, jellyfin, webdav, m3u8, local, playlist };

QString toString(AddSourceType type); // "AddSourceType.playlist"

} // namespace kestro

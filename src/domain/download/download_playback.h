#pragma once

#include "data/models/download_record.h"
#include "domain/playback/player_media_item.h"

namespace kestro {

// The player's item for a finished download: its local file ("file://" and the path as it
// stands, as other file references), with the parsed facts of its title and source path and
// "isLocalFile" and "downloadId". The player finds the copy through getLocalPath first.
PlayerMediaItem playerItemForDownload(const DownloadItem& download);

} // namespace kestro

/*
 * Builds a player item from a download record, joining the facts parsed from its title and path
 * with the marks of a local copy.
 */
#include "domain/download/download_playback.h"

#include "domain/media/filename_parser.h"

namespace kestro {

PlayerMediaItem playerItemForDownload(const DownloadItem& download) {
    nlohmann::ordered_json metadata =
        FilenameParser::buildPlayerMetadata(download.title, download.sourcePath);
    // Set after parsing, so these two values replace any the parser gave under the same keys.
    metadata["isLocalFile"] = true;
    metadata["downloadId"] = download.id.toStdString();
    PlayerMediaItemExtras extras;
    extras.metadata = std::move(metadata);
    extras.origin = PlaybackOrigin::other;
    return PlayerMediaItem(QStringLiteral("file://") + download.localPath, download.title,
                           download.sourceId, download.sourcePath, std::move(extras));
}

} // namespace kestro

#pragma once

#include <QString>
#include <optional>

namespace kestro {

struct MediaSource;

// The backdrop image of a media-server item (or of its series when `seriesId` is not empty) at
// 1920 wide, without an access token; none for other kinds, an empty item id or a config that
// does not read.
std::optional<QString>
mediaServerBackdropUrl(const MediaSource& source, const QString& itemPath,
                       const std::optional<QString>& seriesId = std::nullopt);

} // namespace kestro

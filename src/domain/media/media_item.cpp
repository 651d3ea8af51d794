#include "media_item.h"

namespace kestro {

bool MediaItem::isContainer() const {
    switch (kind) {
    case MediaKind::series:
    case MediaKind::season:
    case MediaKind::folder:
    case MediaKind::collection:
    case MediaKind::musicAlbum:
    case MediaKind::musicArtist:
        return true;
    default:
        return false;
    }
}

} // namespace kestro

#pragma once

#include "domain/capabilities/favorite_markable.h"
#include "domain/sources/source_adapter.h"

namespace kestro {

// The common base of the Emby and Jellyfin adapters.
class MediaServerAdapterBase : public SourceAdapter, public FavoriteMarkable {};

} // namespace kestro

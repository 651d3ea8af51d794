#pragma once

#include "domain/sources/jellyfin/jellyfin_api_client.h"
#include "domain/sources/media_server/media_server_adapter_base.h"

namespace kestro {

// A Jellyfin source: the media-server adapter over a JellyfinApiClient.
class JellyfinAdapter : public MediaServerAdapterBase {
public:
    // Throws the configuration reader's error for a source whose config is no Jellyfin one.
    JellyfinAdapter(const MediaSource& source, std::optional<SavedLoginObserver> loginObserver,
                    MediaServerClientOptions options = {});
};

} // namespace kestro

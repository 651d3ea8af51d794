#pragma once

#include "domain/sources/emby/emby_api_client.h"
#include "domain/sources/media_server/media_server_adapter_base.h"

namespace kestro {

// An Emby source: the media-server adapter over an EmbyApiClient.
class EmbyAdapter : public MediaServerAdapterBase {
public:
    // Throws the configuration reader's error for a source whose config is no Emby one.
    EmbyAdapter(const MediaSource& source, std::optional<SavedLoginObserver> loginObserver,
                MediaServerClientOptions options = {});
};

} // namespace kestro

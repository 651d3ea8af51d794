/*
 * Builds the Jellyfin client from the source's config and hands it to the shared media-server
 * base; options is copied, not moved, because its timers are read as well.
 */
#include "domain/sources/jellyfin/jellyfin_adapter.h"

namespace kestro {

JellyfinAdapter::JellyfinAdapter(const MediaSource& source,
                                 std::optional<SavedLoginObserver> loginObserver,
                                 MediaServerClientOptions options)
    : MediaServerAdapterBase(
          source,
          std::make_shared<JellyfinApiClient>(source.configByKind<JellyfinConfig>(),
                                              std::move(loginObserver), options),
          options.timers) {}

} // namespace kestro

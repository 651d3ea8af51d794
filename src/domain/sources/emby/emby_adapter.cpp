/*
 * Builds the Emby client from the source's configuration and hands it to the shared base; options
 * is copied, not moved, because its timers are read too.
 */
#include "domain/sources/emby/emby_adapter.h"

namespace kestro {

EmbyAdapter::EmbyAdapter(const MediaSource& source, std::optional<SavedLoginObserver> loginObserver,
                         MediaServerClientOptions options)
    : MediaServerAdapterBase(source,
                             std::make_shared<EmbyApiClient>(source.configByKind<EmbyConfig>(),
                                                             std::move(loginObserver), options),
                             options.timers) {}

} // namespace kestro

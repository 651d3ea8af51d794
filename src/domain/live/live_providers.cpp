/*
 * Registers the live loader with a callback that reads the source manager from the same container
 * on demand, so the container must outlive that loader.
 */
#include "domain/live/live_providers.h"

#include "domain/epg/epg_providers.h"
#include "domain/live/live_open_loader.h"
#include "domain/sources/source_providers.h"

namespace kestro {

void provideLiveTv(ProviderContainer& container) {
    ProviderContainer* registry = &container;
    container.provide(
        liveOpenLoaderProvider,
        std::shared_ptr<LiveOpenLoader>(std::make_shared<SourceLiveOpenLoader>(
            [registry]() -> SourceManager& { return registry->read(sourceManagerProvider); })));
}

} // namespace kestro

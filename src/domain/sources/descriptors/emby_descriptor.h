#pragma once

#include <memory>

#include "data/models/emby_config.h"
#include "domain/sources/registry/source_registry.h"

namespace kestro {

// The "emby" kind as the source registry holds it.
std::shared_ptr<const SourceDescriptor<EmbyConfig>> embyDescriptor();

// Makes the adapter of an Emby source; the registry's factory and the source
// manager's own fallback both call it.
std::shared_ptr<SourceAdapter> createEmbySourceAdapter(const MediaSource& source,
                                                       const AdapterContext& context);

} // namespace kestro

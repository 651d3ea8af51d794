#pragma once

#include <memory>

#include "data/models/jellyfin_config.h"
#include "domain/sources/registry/source_registry.h"

namespace kestro {

// The "jellyfin" kind as the source registry holds it.
std::shared_ptr<const SourceDescriptor<JellyfinConfig>> jellyfinDescriptor();

// Makes the adapter of a Jellyfin source; the registry's factory and the source
// manager's own fallback both call it.
std::shared_ptr<SourceAdapter> createJellyfinSourceAdapter(const MediaSource& source,
                                                           const AdapterContext& context);

} // namespace kestro

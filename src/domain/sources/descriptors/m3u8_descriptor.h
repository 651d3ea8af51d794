#pragma once

#include <memory>

#include "data/models/m3u8_config.h"
#include "domain/sources/registry/source_registry.h"

namespace kestro {

// The "m3u8" kind as the source registry holds it.
std::shared_ptr<const SourceDescriptor<M3u8Config>> m3u8Descriptor();

// Makes the adapter of an IPTV playlist source; the registry's factory and the source
// manager's own fallback both call it.
std::shared_ptr<SourceAdapter> createM3u8SourceAdapter(const MediaSource& source,
                                                       const AdapterContext& context);

} // namespace kestro

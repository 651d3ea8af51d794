#pragma once

#include <memory>

#include "data/models/smb_config.h"
#include "domain/sources/registry/source_registry.h"

namespace kestro {

// The "smb" kind as the source registry holds it.
std::shared_ptr<const SourceDescriptor<SmbConfig>> smbDescriptor();

// Makes the adapter of an SMB source; the registry's factory and the source
// manager's own fallback both call it.
std::shared_ptr<SourceAdapter> createSmbSourceAdapter(const MediaSource& source,
                                                      const AdapterContext& context);

} // namespace kestro

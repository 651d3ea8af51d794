#pragma once

#include <memory>

#include "data/models/webdav_config.h"
#include "domain/sources/registry/source_registry.h"

namespace kestro {

// The "webdav" kind as the source registry holds it.
std::shared_ptr<const SourceDescriptor<WebdavConfig>> webdavDescriptor();

// Makes the adapter of a WebDAV source; the registry's factory and the source
// manager's own fallback both call it.
std::shared_ptr<SourceAdapter> createWebdavSourceAdapter(const MediaSource& source,
                                                         const AdapterContext& context);

} // namespace kestro

#pragma once

#include "domain/sources/source_manager.h"
#include "domain/sources/source_repository.h"
#include "presentation/providers/provider_container.h"

namespace kestro {

// The one source manager; provided by the sources subsystem at start-up.
extern const Provider<SourceManager> sourceManagerProvider;
// The source repository over the database and the vault; provided with the source manager.
extern const Provider<SourceRepository> sourceRepositoryProvider;

} // namespace kestro

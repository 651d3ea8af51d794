/*
 * Defines two providers with no factory, only a message naming the sources subsystem as the one
 * that supplies them.
 */
#include "source_providers.h"

namespace kestro {

const Provider<SourceManager> sourceManagerProvider{
    "sourceManagerProvider", "sourceManagerProvider is provided by the sources subsystem"};

const Provider<SourceRepository> sourceRepositoryProvider{
    "sourceRepositoryProvider", "sourceRepositoryProvider is provided by the sources subsystem"};

} // namespace kestro

#pragma once

#include "toolkit/state/provider_container.h"

namespace kestro {

// Fills the live TV slots of the registry: the open loader over the registry's source manager.
void provideLiveTv(ProviderContainer& container);

} // namespace kestro

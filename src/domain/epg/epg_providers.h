#pragma once

#include "domain/epg/epg_service.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// Provided by the live TV subsystem.
extern const Provider<EpgService> epgServiceProvider;

} // namespace kestro

#pragma once

#include "domain/epg/epg_service.h"
#include "domain/epg/live_open.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// Provided by the live TV subsystem.
extern const Provider<EpgService> epgServiceProvider;
// Opens IPTV sources for the live player; provided by the live TV subsystem. Until it is,
// opening an IPTV source fails to load.
extern const Provider<LiveOpenLoader> liveOpenLoaderProvider;

} // namespace kestro

/*
 * Defines two providers that carry a name and a message but no way to build a value.
 */
#include "domain/epg/epg_providers.h"

namespace kestro {

const Provider<EpgService> epgServiceProvider{
    "epgServiceProvider", "epgServiceProvider is provided by the live TV subsystem"};
const Provider<LiveOpenLoader> liveOpenLoaderProvider{
    "liveOpenLoaderProvider", "liveOpenLoaderProvider is provided by the live TV subsystem"};

} // namespace kestro

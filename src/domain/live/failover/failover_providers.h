#pragma once

#include "domain/live/failover/line_health_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// The run's one line health registry, shared by every live player page. Its clock counts from
// the moment it is created; the pages' failover controllers read the same clock.
extern const Provider<LineHealthRegistry> liveLineHealthProvider;

} // namespace kestro

/*
 * Creates the line health registry together with the clock function it reads.
 */
#include "domain/live/failover/failover_providers.h"

#include "toolkit/clock.h"

namespace kestro {

const Provider<LineHealthRegistry> liveLineHealthProvider{
    "liveLineHealthProvider", [](ProviderContainer&) {
        // Captured by value once per creation, so the registry's times start near zero.
        const LiveDuration origin = Clock::instance().monotonic();
        return std::make_shared<LineHealthRegistry>(
            [origin] { return Clock::instance().monotonic() - origin; });
    }};

} // namespace kestro

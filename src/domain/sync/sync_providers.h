#pragma once

#include "toolkit/state/provider_container.h"

namespace kestro {

class PendingReportService;

// The pending-report queue over the registry's database and source manager.
extern const Provider<PendingReportService> pendingReportServiceProvider;

} // namespace kestro

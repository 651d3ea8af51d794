#pragma once

#include <vector>

#include "domain/history/history_service.h"
#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// The local watch history over the database, the thumbnail service and the source manager.
extern const Provider<HistoryNotifier> historyProvider;
// The continue-watching groups of the current history state.
extern const Provider<ValueNotifier<std::vector<HistoryItem>>> continueWatchingProvider;

} // namespace kestro

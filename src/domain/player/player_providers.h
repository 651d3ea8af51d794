#pragma once

#include "domain/player/play_queue_manager.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// The app's one play queue.
extern const Provider<PlayQueueManager> playQueueProvider;

} // namespace kestro

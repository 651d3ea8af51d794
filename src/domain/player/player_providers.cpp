#include "domain/player/player_providers.h"

namespace kestro {

const Provider<PlayQueueManager> playQueueProvider{
    "playQueueProvider",
    [](ProviderContainer&) { return std::make_shared<PlayQueueManager>(); }};

} // namespace kestro

#pragma once

#include <QtGlobal>

#include "domain/playlist/playlist_manager.h"
#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// The playlist manager and its state, over the registry's database.
extern const Provider<PlaylistManager> playlistManagerProvider;
// The item count of the liked list in the manager's current state, 0 without one.
extern const Provider<ValueNotifier<qint64>> likedCountProvider;

} // namespace kestro

#pragma once

#include <QVariantMap>
#include <functional>
#include <optional>

#include "domain/player/play_queue_manager.h"
#include "domain/player/player_notifier.h"
#include "domain/player/video_controller_selection.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// The app's one play queue.
extern const Provider<PlayQueueManager> playQueueProvider;

// The process's one playback session, made at its first read with the audio-session controller
// and the engine-log switch as they are then, and kept for the life of the registry.
extern const Provider<PlayerNotifier> playerProvider;

// The shared player's texture video output for the views placing it: none while the native
// plane is the output.
extern const Provider<VideoControllerSelection> videoControllerProvider;

// The OSD plane's reader of the device service's state map (none when the service answered
// null); the OSD plane provides it, and the video plane's layer refresh skips it until then.
using OsdNativeStateApply = std::function<void(const std::optional<QVariantMap>& state)>;
extern const Provider<OsdNativeStateApply> osdPlaneNativeStateProvider;

// Whether playback keeps the app busy: playing, buffering or holding media. It never makes the
// session; any failure while looking counts as busy.
bool playerKeepsAppBusy(ProviderContainer& container);

} // namespace kestro

#pragma once

#include "domain/audio_session/audio_session_controller.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// The platform's audio-session controller: MPRIS on the session bus.
extern const Provider<AudioSessionController> audioSessionControllerProvider;

} // namespace kestro

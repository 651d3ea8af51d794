#pragma once

#include "domain/audio_session/audio_session_controller.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// The platform's audio-session controller; the no-op one until a desktop session replaces it.
extern const Provider<AudioSessionController> audioSessionControllerProvider;

} // namespace kestro

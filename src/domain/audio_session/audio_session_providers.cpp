/*
 * Binds the abstract controller to its MPRIS implementation, so code that asks the provider
 * depends only on the AudioSessionController interface.
 */
#include "domain/audio_session/audio_session_providers.h"

#include "domain/audio_session/mpris_audio_session_controller.h"

namespace kestro {

const Provider<AudioSessionController> audioSessionControllerProvider{
    "audioSessionControllerProvider",
    [](ProviderContainer&) -> std::shared_ptr<AudioSessionController> {
        return std::make_shared<MprisAudioSessionController>();
    }};

} // namespace kestro

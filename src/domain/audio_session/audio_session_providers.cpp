#include "domain/audio_session/audio_session_providers.h"

namespace kestro {

const Provider<AudioSessionController> audioSessionControllerProvider{
    "audioSessionControllerProvider",
    [](ProviderContainer&) -> std::shared_ptr<AudioSessionController> {
        return std::make_shared<NoopAudioSessionController>();
    }};

} // namespace kestro

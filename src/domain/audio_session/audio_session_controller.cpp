#include "domain/audio_session/audio_session_controller.h"

namespace kestro {

QCoro::Task<AudioFocusResult> NoopAudioSessionController::requestFocus() {
    co_return AudioFocusResult::granted;
}

void NoopAudioSessionController::updateTransport(const AudioSessionTransport& /*transport*/) {}

} // namespace kestro

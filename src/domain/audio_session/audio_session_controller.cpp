/*
 * Stands in for a platform session by granting focus at once and accepting each call without
 * effect.
 */
#include "domain/audio_session/audio_session_controller.h"

namespace kestro {

void NoopAudioSessionLease::update(const std::optional<AudioSessionMetadata>& /*metadata*/,
                                   const std::optional<AudioSessionActions>& /*actions*/) {}

void NoopAudioSessionLease::release() {}

QCoro::Task<AudioFocusResult> NoopAudioSessionController::requestFocus() {
    co_return AudioFocusResult::granted;
}

std::shared_ptr<AudioSessionLease>
NoopAudioSessionController::openSession(const AudioSessionMetadata& /*metadata*/,
                                        const AudioSessionActions& /*actions*/) {
    // Every session gets its own real command stream, so a caller can connect to it as usual and
    // simply never hears anything.
    return std::make_shared<NoopAudioSessionLease>();
}

void NoopAudioSessionController::updateTransport(const AudioSessionTransport& /*transport*/) {}

} // namespace kestro

/*
 * Wires the play queue, the playback session and its video output into the provider registry, and
 * answers whether playback is busy. The video output's builder reads the session, so reading it
 * first creates the session too.
 */
#include "domain/player/player_providers.h"

#include "domain/audio_session/audio_session_providers.h"
#include "domain/diagnostics/engine_log_settings.h"

namespace kestro {

const Provider<PlayQueueManager> playQueueProvider{
    "playQueueProvider", [](ProviderContainer&) { return std::make_shared<PlayQueueManager>(); }};

const Provider<PlayerNotifier> playerProvider{
    "playerProvider", [](ProviderContainer& container) {
        // The shared_ptr below has an empty deleter, so dropping its last copy leaves the
        // controller alone.
        PlayerSessionSetup setup;
        // The registry keeps the controller, made before the session and disposed after it.
        setup.audioSession = std::shared_ptr<AudioSessionController>(
            &container.read(audioSessionControllerProvider), [](AudioSessionController*) {});
        setup.engineLogCapture = EngineLogSettings::instance().enabled;
        return std::make_shared<PlayerNotifier>(std::move(setup));
    }};

const Provider<VideoControllerSelection> videoControllerProvider{
    "videoControllerProvider", [](ProviderContainer& container) {
        return std::make_shared<VideoControllerSelection>(container.read(playerProvider));
    }};

const Provider<OsdNativeStateApply> osdPlaneNativeStateProvider{
    "osdPlaneNativeStateProvider", "osdPlaneNativeStateProvider is provided by the OSD plane"};

bool playerKeepsAppBusy(ProviderContainer& container) {
    try {
        // Asked before the read, which would otherwise create a session.
        if (!container.exists(playerProvider))
            return false;
        const PlayerState& state = container.read(playerProvider).state();
        // A paused player that still has a media URL counts as busy.
        return state.isPlaying || state.isBuffering || state.currentMediaUrl.has_value();
    } catch (...) {
        return true;
    }
}

} // namespace kestro

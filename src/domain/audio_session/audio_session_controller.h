#pragma once

#include <QCoroTask>

#include "domain/audio_session/audio_session_types.h"

namespace kestro {

// Whether the platform lets the app play sound: granted, or a refusal.
enum class AudioFocusResult { granted, refused };

// The platform's audio session, as the player session uses it: audio focus and the transport
// snapshots it publishes.
class AudioSessionController {
public:
    virtual ~AudioSessionController() = default;
    virtual QCoro::Task<AudioFocusResult> requestFocus() = 0;
    virtual void updateTransport(const AudioSessionTransport& transport) = 0;
};

// The controller while the desktop has no session of ours: focus is granted at once and the
// transport goes nowhere.
class NoopAudioSessionController final : public AudioSessionController {
public:
    QCoro::Task<AudioFocusResult> requestFocus() override;
    void updateTransport(const AudioSessionTransport& transport) override;
};

} // namespace kestro

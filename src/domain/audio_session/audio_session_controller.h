#pragma once

#include <QCoroTask>
#include <memory>
#include <optional>

#include "domain/audio_session/audio_session_event.h"
#include "domain/audio_session/audio_session_types.h"

namespace kestro {

// Whether the platform lets the app play sound: granted, or a refusal.
enum class AudioFocusResult { granted, refused };

// An open platform session. The platform shows its metadata, offers its actions and delivers
// its commands until it is released.
class AudioSessionLease {
public:
    virtual ~AudioSessionLease() = default;
    // Either part may be absent: it then stays as it was.
    virtual void update(const std::optional<AudioSessionMetadata>& metadata,
                        const std::optional<AudioSessionActions>& actions) = 0;
    virtual void release() = 0;
    virtual MediaCommandStream& commands() = 0;
};

// The platform's audio session, as the player session and the player pages use it: audio
// focus, sessions, and the transport snapshots the player session publishes.
class AudioSessionController {
public:
    virtual ~AudioSessionController() = default;
    virtual QCoro::Task<AudioFocusResult> requestFocus() = 0;
    virtual std::shared_ptr<AudioSessionLease> openSession(const AudioSessionMetadata& metadata,
                                                           const AudioSessionActions& actions) = 0;
    virtual void updateTransport(const AudioSessionTransport& transport) = 0;
};

// A session that shows nothing and delivers no commands.
class NoopAudioSessionLease final : public AudioSessionLease {
public:
    void update(const std::optional<AudioSessionMetadata>& metadata,
                const std::optional<AudioSessionActions>& actions) override;
    void release() override;
    MediaCommandStream& commands() override { return commands_; }

private:
    MediaCommandStream commands_;
};

// The controller while the desktop has no session of ours: focus is granted at once, sessions
// do nothing and the transport goes nowhere.
class NoopAudioSessionController final : public AudioSessionController {
public:
    QCoro::Task<AudioFocusResult> requestFocus() override;
    std::shared_ptr<AudioSessionLease> openSession(const AudioSessionMetadata& metadata,
                                                   const AudioSessionActions& actions) override;
    void updateTransport(const AudioSessionTransport& transport) override;
};

} // namespace kestro

#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <functional>
#include <memory>
#include <optional>

#include "domain/audio_session/audio_session_controller.h"
#include "domain/audio_session/media_command.h"

namespace kestro {

// A player page's hold on the platform session: created when the page starts and activated at
// once, updated as the item, the queue position or seekability change, detached when the page
// stops listening to the player, and released when the page goes.
class AudioSessionBinding {
public:
    using CommandHandler = std::function<void(const MediaCommand&)>;

    explicit AudioSessionBinding(AudioSessionController& controller);
    ~AudioSessionBinding();
    AudioSessionBinding(const AudioSessionBinding&) = delete;
    AudioSessionBinding& operator=(const AudioSessionBinding&) = delete;

    // Opens the session and hands its commands to onCommand; only the first call while not
    // detached does anything.
    void activate(const AudioSessionActions& actions, const AudioSessionMetadata& metadata,
                  CommandHandler onCommand);
    // Passes on what changed; absent actions stay as they were. Nothing once detached.
    void update(const AudioSessionMetadata& metadata,
                const std::optional<AudioSessionActions>& actions = std::nullopt);
    // No command reaches the page from now on.
    void detach();
    // Detaches, then ends the session once the player's own release (when given) is over, so
    // the desktop keeps its controls until the player has stopped. Only the first call does it.
    // The page need not wait for it: nothing of the binding is touched after the wait.
    QCoro::Task<> release(std::optional<QCoro::Task<>> afterPlayerRelease = std::nullopt);

    bool isActive() const { return lease_ != nullptr && !detached_; }
    bool isDetached() const { return detached_; }
    bool isReleased() const { return released_; }

private:
    AudioSessionController& controller_;
    std::shared_ptr<AudioSessionLease> lease_;
    QMetaObject::Connection commandSubscription_;
    AudioSessionMetadata metadata_;
    AudioSessionActions actions_;
    bool detached_ = false;
    bool released_ = false;
};

} // namespace kestro

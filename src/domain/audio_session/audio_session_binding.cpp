/*
 * Ties one page to one platform session through a lease: activate opens it, update sends
 * differences, and release ends it after cutting the commands. The detached flag is never cleared,
 * so a detached binding cannot be activated again.
 */
#include "domain/audio_session/audio_session_binding.h"
#include "toolkit/async/failure_report.h"

namespace kestro {

AudioSessionBinding::AudioSessionBinding(AudioSessionController& controller)
    : controller_(controller) {}

AudioSessionBinding::~AudioSessionBinding() {
    QObject::disconnect(commandSubscription_);
}

void AudioSessionBinding::activate(const AudioSessionActions& actions,
                                   const AudioSessionMetadata& metadata, CommandHandler onCommand) {
    if (lease_ || detached_)
        return;
    metadata_ = metadata;
    actions_ = actions;
    lease_ = controller_.openSession(metadata, actions);
    // The stream is also the context object, so the connection goes away with the stream even if
    // nobody disconnects it.
    commandSubscription_ = QObject::connect(&lease_->commands(), &MediaCommandStream::commandIssued,
                                            &lease_->commands(), std::move(onCommand));
}

void AudioSessionBinding::update(const AudioSessionMetadata& metadata,
                                 const std::optional<AudioSessionActions>& actions) {
    if (!lease_ || detached_)
        return;
    const bool metadataChanged = metadata != metadata_;
    const bool actionsChanged = actions && *actions != actions_;
    if (!metadataChanged && !actionsChanged)
        return;
    if (metadataChanged)
        metadata_ = metadata;
    if (actionsChanged)
        actions_ = *actions;
    // An unchanged part goes out as nullopt, which the lease reads as "keep": a new title with the
    // same actions sends metadata alone.
    lease_->update(metadataChanged ? std::optional(metadata) : std::nullopt,
                   actionsChanged ? actions : std::nullopt);
}

void AudioSessionBinding::detach() {
    detached_ = true;
    QObject::disconnect(commandSubscription_);
}

QCoro::Task<> AudioSessionBinding::release(std::optional<QCoro::Task<>> afterPlayerRelease) {
    detach();
    if (released_)
        co_return;
    released_ = true;
    // The coroutine keeps its own reference to the lease, because the binding may be destroyed
    // during the wait below.
    std::shared_ptr<AudioSessionLease> lease = lease_;
    if (!lease)
        co_return;
    if (afterPlayerRelease) {
        try {
            co_await std::move(*afterPlayerRelease);
        } catch (...) {
            // The player's release failing still ends the session.
            bestEffort(FailureLevel::debug, QStringLiteral("AudioSessionBinding"),
                       QStringLiteral("Releasing the player"));
        }
    }
    lease->release();
}

} // namespace kestro

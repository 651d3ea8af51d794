/*
 * Queues one decision per opened file as a coroutine and runs these one after another under the
 * mutex in the shared state. A step holds that state by shared pointer, so it can finish after its
 * owner is gone; the disposed flag and the decision generation tell it, once it resumes, whether
 * it may still act.
 */
#include "domain/subtitle/texture_osd.h"

#include <exception>

#include "core/logging/file_log_service.h"
#include "domain/subtitle/subtitle_providers.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"

namespace kestro {

TextureOsd::TextureOsd(Wanted wanted) : state_(std::make_shared<State>()) {
    state_->wanted = std::move(wanted);
}

void TextureOsd::beforeOpen(bool isLive) {
    state_->live = isLive;
    ++state_->queued;
    spawn(decide(state_), QStringLiteral("TextureOsd.decide"));
}

QCoro::Task<> TextureOsd::decide(std::shared_ptr<State> state) {
    QCoro::Task<AsyncMutex::Lease> locking = state->steps.lock();
    const AsyncMutex::Lease lease = co_await std::move(locking);
    if (state->disposed)
        co_return;
    const int generation = ++state->decisionGeneration;
    // Read only under the lock: a step that had to wait sees the value of the latest open, not the
    // one it was queued with.
    const bool live = state->live;
    if (!live && state->wanted) {
        QString failure;
        try {
            QCoro::Task<bool> asking = state->wanted();
            co_await std::move(asking);
        } catch (...) {
            failure = describeException(std::current_exception());
        }
        if (!failure.isEmpty())
            fileLog().warning(QString::fromLatin1(kLogTag),
                              QStringLiteral("wanted() failed: ") + failure);
    }
    if (generation == state->decisionGeneration && !state->disposed &&
        state->state != TextureOsdState::off) {
        leave(*state, live ? QStringLiteral("a live file shows no subtitles")
                           : QStringLiteral("not wanted any more"));
    }
}

void TextureOsd::leave(State& state, const QString& reason) {
    state.leaveReason = reason;
    state.state = TextureOsdState::off;
    ++state.leaveGeneration;
}

void TextureOsd::dispose() {
    if (state_->disposed)
        return;
    // Together with the raised decision generation this stops a step suspended in wanted() from
    // acting when it resumes. A second dispose leaves the generations alone.
    state_->disposed = true;
    ++state_->decisionGeneration;
    ++state_->leaveGeneration;
    state_->state = TextureOsdState::off;
}

const Provider<TextureOsdProvider> textureOsdProvider{
    "textureOsdProvider", [](ProviderContainer&) { return std::make_shared<TextureOsdProvider>(); }};

} // namespace kestro

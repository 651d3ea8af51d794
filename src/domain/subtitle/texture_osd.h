#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

#include "toolkit/async/async_mutex.h"
#include "toolkit/state/notifier.h"

namespace kestro {

// The state of the engine's OSD on a texture above the video plane; off is its rest.
enum class TextureOsdState { off };

// The controller of the engine's OSD on a texture. Only a route this platform never grants
// needs it, so the session never makes one: what stands here is its decision step and its
// leaving and disposing, run one after another.
class TextureOsd {
public:
    static constexpr const char* kLogTag = "TextureOsd";
    // Whether a file that is not live wants the texture OSD.
    using Wanted = std::function<QCoro::Task<bool>()>;

    explicit TextureOsd(Wanted wanted);

    // Queues a decision for the file about to open.
    void beforeOpen(bool isLive);
    void dispose();

    TextureOsdState state() const { return state_->state; }
    int decisionGeneration() const { return state_->decisionGeneration; }
    int leaveGeneration() const { return state_->leaveGeneration; }
    // Decision steps queued so far.
    int queuedSteps() const { return state_->queued; }

    struct State {
        Wanted wanted;
        bool live = false;
        bool disposed = false;
        TextureOsdState state = TextureOsdState::off;
        int decisionGeneration = 0;
        int leaveGeneration = 0;
        int queued = 0;
        // Why it last left the texture.
        QString leaveReason;
        AsyncMutex steps;
    };

private:
    static QCoro::Task<> decide(std::shared_ptr<State> state);
    static void leave(State& state, const QString& reason);

    std::shared_ptr<State> state_;
};

// What the player screen's texture OSD layer listens to: the mounted layer's state (nothing
// sets it here) and the developer tools' import-every-frame switch.
struct TextureOsdProvider {
    ValueNotifier<std::optional<TextureOsdState>> layer{std::nullopt};
    ValueNotifier<bool> devImportEveryFrame{false};
};

// This build always renders the texture at full performance; the engine start-up logs it.
constexpr bool textureHighPerfModeHere() {
    return true;
}

} // namespace kestro

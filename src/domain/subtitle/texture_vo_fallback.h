#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "domain/remote_flags/flag_catalogue.h"
#include "toolkit/async/async_mutex.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

class PreferencesStore;

// Whether a vo=gpu attempt of this build began and never finished: the breadcrumb
// "texture_vo_gpu_try" holds its build. A breadcrumb of another build is removed at load.
class TextureVoAttemptLog {
public:
    inline static const QString kKey = QStringLiteral("texture_vo_gpu_try");

    // None is the shared store; an empty build is the app's build number. A store that cannot
    // be read logs "switch breadcrumb unavailable: …" and records nothing.
    static QCoro::Task<TextureVoAttemptLog> load(
        std::optional<SharedFuture<PreferencesStore*>> store = std::nullopt,
        std::optional<int> build = std::nullopt);

    bool unfinishedAttemptRecorded() const { return recorded_; }

private:
    bool recorded_ = false;
};

// The vo=gpu fall-back's gate: on by default, off after an unfinished attempt of this build
// (self-heal) or by a remote block of "texture_vo_gpu".
FlagDecision decideTextureVoGpu(bool unfinishedAttempt, const RemoteVerdict& verdict);

// How one vo=gpu switch attempt ended.
enum class TextureVoSwitch {
    notAttempted,
    abandoned,
    confirmed,
    skippedUndecodable,
    stoppedUndecodable,
    unanswered,
    failedRecoverable
};

// On the texture-embed output, switches the engine's video output to "gpu" for a file that
// shows no picture, and applies it again when that file is re-opened. This build never builds
// one (its output is textureDefault), and the switch attempt and the picture watch are steps
// it is given; without them nothing is attempted. UI thread only.
class TextureVoFallback {
public:
    static constexpr const char* kLogTag = "TextureVo";
    static constexpr std::chrono::milliseconds kCheckDelay{1000};

    struct Steps {
        // Re-checks the undecodable-video gate at every open, file and dispose.
        std::function<void()> recheckGate;
        std::function<void(bool active)> recoveryChanged;
        std::function<void()> noPicture;
        // One switch attempt for `file` (empty: notAttempted); its failure text is the last error.
        std::function<QCoro::Task<TextureVoSwitch>(QString file, bool force, QString* lastError)>
            switchAttempt;
        // Watches `file` for a picture after the check delay; true when no picture came and a
        // switch should be tried (empty: never).
        std::function<QCoro::Task<bool>(QString file)> watchPicture;
    };

    explicit TextureVoFallback(Steps steps, CancellableTimerStarter timers = {});
    ~TextureVoFallback();
    TextureVoFallback(const TextureVoFallback&) = delete;
    TextureVoFallback& operator=(const TextureVoFallback&) = delete;

    void beforeOpen();
    // `file` opened: checked for a picture, or switched again when it is the applied one.
    void fileOpened(const QString& file);
    void dispose();

    std::optional<QString> appliedFor() const { return state_->applied; }
    bool recoveryActive() const { return state_->recoveryActive; }
    bool busy() const { return state_->busy > 0; }

private:
    struct State {
        Steps steps;
        CancellableTimerStarter timers;
        bool disposed = false;
        qint64 generation = 0;
        int busy = 0;
        std::optional<QString> applied;
        bool recoveryActive = false;
        QString lastError;
        // One switch at a time.
        AsyncMutex switchLock;
    };
    static QCoro::Task<> check(std::shared_ptr<State> state, QString file, qint64 generation);
    static QCoro::Task<> reapply(std::shared_ptr<State> state, QString file);
    static QCoro::Task<TextureVoSwitch> switchToGpu(std::shared_ptr<State> state, QString file,
                                                    bool force);
    static void conclude(const std::shared_ptr<State>& state, const QString& file,
                         TextureVoSwitch outcome);
    static bool release(const std::shared_ptr<State>& state, const QString& file);

    std::shared_ptr<State> state_;
};

} // namespace kestro

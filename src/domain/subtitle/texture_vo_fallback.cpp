/*
 * Checks after a file opens whether its picture needs the vo=gpu output, and runs and tracks that
 * switch. fileOpened starts either a delayed check or a re-apply; both go through switchToGpu, and
 * conclude turns the outcome into state changes and callbacks. Three shared values steer this:
 * generation makes older checks stale, applied names the file that owns the switch, and
 * recoveryActive tells whether the recovery was confirmed. beforeOpen must come ahead of each new
 * file, since it clears the last two.
 */
#include "domain/subtitle/texture_vo_fallback.h"

#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_store.h"
#include "core/startup/build_number.h"
#include "toolkit/async/delay.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kTextureVoFallbackTag = QString::fromLatin1(TextureVoFallback::kLogTag);

// Counts one running check or switch for as long as it lives.
struct Busy {
    explicit Busy(int& count) : count_(count) { ++count_; }
    ~Busy() { --count_; }
    // A copy would count down twice after counting up once.
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    // Points into State. The coroutines hold State through a by-value parameter, which outlives
    // their locals, so the counter still exists when Busy is destroyed.
    int& count_;
};

} // namespace

// Tells whether this build has a switch attempt on record. With build 42, a stored "42" sets
// recorded_, while a stored "41" is removed and counts as no record. Any failure is logged and
// also answers "not recorded".
QCoro::Task<TextureVoAttemptLog> TextureVoAttemptLog::load(
    std::optional<SharedFuture<PreferencesStore*>> store, std::optional<int> build) {
    TextureVoAttemptLog log;
    try {
        const SharedFuture<PreferencesStore*> opening = store ? *store : PreferencesStore::shared();
        PreferencesStore* opened = co_await opening;
        const QString current = QString::number(build.value_or(appBuildNumber()));
        if (!opened->containsKey(kKey))
            co_return log;
        const std::optional<QString> stored = opened->getString(kKey);
        // The key exists but does not read as a string; the throw leads to the catch below, so the
        // log stays unrecorded.
        if (!stored)
            throw KestroError(kKey + QStringLiteral(" is not a string"));
        if (*stored == current) {
            log.recorded_ = true;
            co_return log;
        }
        QCoro::Task<> removing = opened->remove(kKey);
        co_await std::move(removing);
    } catch (...) {
        fileLog().warning(kTextureVoFallbackTag, QStringLiteral("switch breadcrumb unavailable: ") +
                                                     describeException(std::current_exception()));
    }
    co_return TextureVoAttemptLog{};
}

// An unfinished attempt is passed on as a reverted self-heal. The user's choice is always unset
// here, so the verdict and that state are the inputs that vary.
FlagDecision decideTextureVoGpu(bool unfinishedAttempt, const RemoteVerdict& verdict) {
    return decideFlag(true, verdict, true,
                      FlagChoices{UserChoice::unset, unfinishedAttempt ? SelfHealState::reverted
                                                                       : SelfHealState::none});
}

TextureVoFallback::TextureVoFallback(Steps steps, CancellableTimerStarter timers)
    : state_(std::make_shared<State>()) {
    state_->steps = std::move(steps);
    state_->timers = std::move(timers);
}

// Running coroutines keep State alive past this point; disposed and the new generation tell them
// to stop.
TextureVoFallback::~TextureVoFallback() {
    dispose();
}

void TextureVoFallback::beforeOpen() {
    // Moves first, so a check for the previous file is already stale when the callbacks below run.
    ++state_->generation;
    if (state_->steps.recheckGate)
        state_->steps.recheckGate();
    // Remembered before the reset, so that recoveryChanged(false) is sent only if the recovery was
    // active, and after the flag is already cleared.
    const bool wasActive = state_->recoveryActive;
    state_->applied.reset();
    state_->recoveryActive = false;
    if (wasActive && state_->steps.recoveryChanged)
        state_->steps.recoveryChanged(false);
}

void TextureVoFallback::fileOpened(const QString& file) {
    if (state_->disposed)
        return;
    const qint64 generation = ++state_->generation;
    // Still set only if the file is opened again without a beforeOpen or release in between. The
    // switch is then repeated at once, without watching the picture first.
    if (state_->applied)
        spawn(reapply(state_, *state_->applied), QStringLiteral("texture vo re-apply"));
    else
        spawn(check(state_, file, generation), QStringLiteral("texture vo check"));
    if (state_->steps.recheckGate)
        state_->steps.recheckGate();
}

void TextureVoFallback::dispose() {
    if (state_->disposed)
        return;
    state_->disposed = true;
    ++state_->generation;
    if (state_->steps.recheckGate)
        state_->steps.recheckGate();
}

QCoro::Task<> TextureVoFallback::check(std::shared_ptr<State> state, QString file,
                                       qint64 generation) {
    const Busy busy(state->busy);
    try {
        QCoro::Task<> waiting = delay(kCheckDelay, state->timers);
        co_await std::move(waiting);
        // Asked again after each wait, because another open or a dispose can happen during any of
        // them.
        const auto current = [&] { return !state->disposed && state->generation == generation; };
        if (!current() || !state->steps.watchPicture)
            co_return;
        QCoro::Task<bool> watching = state->steps.watchPicture(file);
        const bool wanted = co_await std::move(watching);
        if (!wanted || !current())
            co_return;
        QCoro::Task<TextureVoSwitch> switching = switchToGpu(state, file, true);
        const TextureVoSwitch outcome = co_await std::move(switching);
        // A switch that was started is applied for the file until a release or the next open.
        const bool started = outcome != TextureVoSwitch::notAttempted &&
                             outcome != TextureVoSwitch::abandoned &&
                             outcome != TextureVoSwitch::skippedUndecodable;
        // If another file took over during the switch, applied stays unset, and conclude then
        // treats the outcome as no longer owned by this file.
        if (started && current())
            state->applied = file;
        conclude(state, file, outcome);
    } catch (...) {
        fileLog().warning(kTextureVoFallbackTag, QStringLiteral("check failed: ") +
                                                     describeException(std::current_exception()));
    }
}

// The file is taken by value: release resets applied, the very string it was copied from. The
// switch is forced only while the recovery is not yet confirmed.
QCoro::Task<> TextureVoFallback::reapply(std::shared_ptr<State> state, QString file) {
    const Busy busy(state->busy);
    try {
        QCoro::Task<TextureVoSwitch> switching = switchToGpu(state, file, !state->recoveryActive);
        const TextureVoSwitch outcome = co_await std::move(switching);
        conclude(state, file, outcome);
    } catch (...) {
        fileLog().warning(kTextureVoFallbackTag, QStringLiteral("re-apply failed: ") +
                                                     describeException(std::current_exception()));
    }
}

// Runs one attempt at a time; the lease lives until the coroutine ends and so covers the whole
// attempt. Waiting for the lock counts as busy too, and the caller holds its own Busy, so the
// counter reads 2 or more during a switch.
QCoro::Task<TextureVoSwitch> TextureVoFallback::switchToGpu(std::shared_ptr<State> state,
                                                            QString file, bool force) {
    const Busy busy(state->busy);
    QCoro::Task<AsyncMutex::Lease> locking = state->switchLock.lock();
    const AsyncMutex::Lease lease = co_await std::move(locking);
    if (!state->steps.switchAttempt)
        co_return TextureVoSwitch::notAttempted;
    QCoro::Task<TextureVoSwitch> attempt = state->steps.switchAttempt(file, force, &state->lastError);
    co_return co_await std::move(attempt);
}

void TextureVoFallback::conclude(const std::shared_ptr<State>& state, const QString& file,
                                 TextureVoSwitch outcome) {
    // An empty applied equals no file, so this is false after a release or beforeOpen.
    const bool appliedHere = state->applied == file;
    switch (outcome) {
    case TextureVoSwitch::notAttempted:
    case TextureVoSwitch::abandoned: return;
    case TextureVoSwitch::confirmed:
        if (state->disposed || !appliedHere)
            return;
        // A repeated confirmation is only logged; recoveryChanged(true) goes out once per
        // activation.
        if (state->recoveryActive) {
            fileLog().info(kTextureVoFallbackTag, QStringLiteral("vo=gpu recovery re-applied"));
            return;
        }
        state->recoveryActive = true;
        fileLog().info(kTextureVoFallbackTag, QStringLiteral("vo=gpu recovery active"));
        if (state->steps.recoveryChanged)
            state->steps.recoveryChanged(true);
        return;
    case TextureVoSwitch::skippedUndecodable:
        // From a first check nothing was applied, so the missing picture is reported. From a
        // re-apply the file still owns the switch, and the case falls through to release it.
        if (!appliedHere) {
            if (state->disposed)
                return;
            fileLog().info(kTextureVoFallbackTag,
                           QStringLiteral("no decoder opens the video (mpv's verdict): "
                                          "vo=gpu switch not started"));
            if (state->steps.noPicture)
                state->steps.noPicture();
            return;
        }
        [[fallthrough]];
    case TextureVoSwitch::stoppedUndecodable:
        if (!release(state, file))
            fileLog().info(kTextureVoFallbackTag,
                           QStringLiteral("vo=gpu switch stopped (no decoder opens the "
                                          "video); another file is opening, it restores"));
        return;
    case TextureVoSwitch::unanswered: {
        const bool released = release(state, file);
        fileLog().warning(kTextureVoFallbackTag,
                          QStringLiteral("mpv stopped answering during the vo=gpu switch"));
        // Reported only if this file still owned the switch, so a late outcome cannot raise it for
        // the next file.
        if (released && state->steps.noPicture)
            state->steps.noPicture();
        return;
    }
    case TextureVoSwitch::failedRecoverable:
        if (!release(state, file))
            fileLog().info(kTextureVoFallbackTag,
                           QStringLiteral("vo=gpu did not come up (%1); another file is "
                                          "opening, it restores")
                               .arg(state->lastError));
        return;
    }
}

// Gives up the switch if this file still owns it, and answers whether it did. False means
// disposed, already released or another file's turn, and then nothing changes.
bool TextureVoFallback::release(const std::shared_ptr<State>& state, const QString& file) {
    if (state->disposed || state->applied != file)
        return false;
    const bool wasActive = state->recoveryActive;
    state->applied.reset();
    state->recoveryActive = false;
    if (wasActive && state->steps.recoveryChanged)
        state->steps.recoveryChanged(false);
    return true;
}

} // namespace kestro

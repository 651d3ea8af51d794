/*
 * Settles at start-up whether this run draws through the native video plane, and keeps the outcome
 * for later callers. decide() merges the device service's map with the stored preferences into one
 * shared State, which the getters and the later calls then read. Start-up has to finish first,
 * because the enabled flag begins as false and the stage, alive and layer calls return at once
 * while it is. The coroutines work on their own shared_ptr to that State, not on the object.
 * Failures of the channel or the store end in a log entry or a reset to "off" and do not reach the
 * caller.
 */
#include "domain/player/video_plane_switch.h"

#include "core/device/device_channel.h"
#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_store.h"
#include "domain/player/player_providers.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/kestro_error.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

const QString kVideoPlaneSwitchTag = QString::fromLatin1(VideoPlaneSwitch::kLogTag);

// The quotes keep an empty value visible in the start-up log line, as revert="".
QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString orDash(const QString& text) {
    return text.isEmpty() ? QStringLiteral("—") : text;
}

} // namespace

FlagDecision decideVideoPlaneAttach(const RemoteVerdict& verdict) {
    return decideFlag(true, verdict, true);
}

// A hard block beats the user's choice. A soft block gives way only while the user has turned the
// plane on and the switch still stands on: softBlock with userTurnedOn and switchValue both true,
// and no auto-revert, shows the switch on with no note.
VideoPlaneToggleView videoPlaneToggleView(bool autoReverted, bool switchValue,
                                          RemoteVerdictKind remoteBlock, bool userTurnedOff,
                                          bool userTurnedOn) {
    const bool blocked = remoteBlock == RemoteVerdictKind::hardBlock ||
                         (remoteBlock == RemoteVerdictKind::softBlock &&
                          !(userTurnedOn && switchValue));
    // The two notes exclude each other, since one needs a block and the other needs none. The
    // remote note is also left out when the user turned the plane off, because then the block is
    // not what keeps it off.
    return {.showsOn = switchValue && !autoReverted && !blocked,
            .remoteNote = blocked && !userTurnedOff,
            .revertedNote = autoReverted && !blocked};
}

VideoPlaneSwitch::VideoPlaneSwitch(std::optional<SharedFuture<PreferencesStore*>> store,
                                   BinaryMessenger* messenger)
    : state_(std::make_shared<State>()) {
    state_->store = std::move(store);
    state_->messenger = messenger;
}

VideoPlaneSwitch& VideoPlaneSwitch::instance() {
    static VideoPlaneSwitch planeSwitch;
    return planeSwitch;
}

// Resolves the store at each use, so constructing the switch opens nothing. Taking the State by
// value keeps it alive in the coroutine frame while the store is still opening.
QCoro::Task<PreferencesStore*> VideoPlaneSwitch::openStore(std::shared_ptr<State> state) {
    const SharedFuture<PreferencesStore*> opening =
        state->store ? *state->store : PreferencesStore::shared();
    co_return co_await opening;
}

// The type held in the variant picks the setter. Opening the store is inside the try as well, so a
// caller that awaits several writes in a row goes on to the next one after a failure.
QCoro::Task<> VideoPlaneSwitch::write(std::shared_ptr<State> state, QString key,
                                      std::variant<bool, QString> value) {
    try {
        QCoro::Task<PreferencesStore*> opening = openStore(state);
        PreferencesStore* store = co_await std::move(opening);
        QCoro::Task<> writing = std::holds_alternative<bool>(value)
                                    ? store->setBool(key, std::get<bool>(value))
                                    : store->setString(key, std::get<QString>(value));
        co_await std::move(writing);
    } catch (...) {
        // The device service reads what reached the file; a lost write only weakens its guess.
        bestEffort(FailureLevel::debug, kVideoPlaneSwitchTag,
                   QStringLiteral("Saving a stage record"));
    }
}

QCoro::Task<> VideoPlaneSwitch::initialize() {
    QCoro::Task<> deciding = decide(state_);
    co_await std::move(deciding);
}

// Fills the State step by step, the device's answers first and then the preferences. An exception
// on the way jumps to the outer catch, which puts the decision back to "off"; the log line is
// written in both cases.
QCoro::Task<> VideoPlaneSwitch::decide(std::shared_ptr<State> state) {
    try {
        const DeviceChannel channel(state->messenger);
        QCoro::Task<std::optional<QVariantMap>> reading = channel.getVideoPlaneState();
        const std::optional<QVariantMap> device = co_await std::move(reading);
        const bool applied = deviceStateBool(device, QStringLiteral("applied"), false);
        // The fallback is false, so without an "applied" entry from the device the plane stays off
        // whatever the preferences say.
        state->enabled = applied;
        state->revertReason = deviceStateText(device, QStringLiteral("revert"));
        state->revertBuild = deviceStateInt(device, QStringLiteral("revertBuild"), -1);
        state->lastStage = deviceStateText(device, QStringLiteral("lastStage"));
        state->liveness = deviceStateText(device, QStringLiteral("liveness"));
        std::optional<FlagReason> reason =
            flagReasonFromWire(deviceStateText(device, QStringLiteral("reason")));
        const QString remoteRule = deviceStateText(device, QStringLiteral("remoteRule"));
        const bool prefDefault = deviceStateBool(device, QStringLiteral("prefDefault"), false);

        QCoro::Task<PreferencesStore*> opening = openStore(state);
        PreferencesStore* store = co_await std::move(opening);
        const std::optional<bool> enabledStored = store->getBool(kEnabledKey);
        // Comparing the optional with true makes a key that was never stored count as "not turned
        // off". The user-on key below is read the same way and loses to a stored user-off.
        const bool userOff = store->getBool(kUserOffKey) == true;
        state->preferenceEnabled = enabledStored.value_or(prefDefault);
        state->userTurnedOn = store->getBool(kUserOnKey) == true && !userOff;
        // Both keys are needed. revertForNextLaunch() also stores enabled=false but leaves the
        // user-off key alone, so its trace alone is not mistaken for the user's choice; a missing
        // enabled key does not compare equal to false either.
        const bool userOffTest = enabledStored == false && userOff;
        state->userTurnedOff = userOffTest;

        // Reached when the device gave no reason that could be read. The user's own off comes
        // before an automatic revert: applied=false with revert "bootstrap_failed" gives selfHeal,
        // but userOff if both off keys say so. With applied=true it is compiledDefault, even
        // beside an old revert text.
        if (!reason) {
            if (userOffTest)
                reason = FlagReason::userOff;
            else if (!applied && !state->revertReason.isEmpty())
                reason = FlagReason::selfHeal;
            else
                reason = FlagReason::compiledDefault;
        }
        state->flagDecision = {
            .on = applied,
            .reason = *reason,
            .ruleId = isRemoteReason(*reason) && !remoteRule.isEmpty()
                          ? std::optional<QString>(remoteRule)
                          : std::nullopt};
        // Counts as an automatic revert only when nothing else explains the plane being off. A
        // user's off or a remote reason takes precedence, so the settings view does not show a
        // revert note for those.
        state->autoReverted = !applied && !state->revertReason.isEmpty() && !userOffTest &&
                              !isRemoteReason(*reason);

        // The user's own "off" clears an older automatic revert.
        if (!applied && userOffTest &&
            (!store->getString(kRevertKey).value_or(QString()).isEmpty() ||
             store->containsKey(kRevertBuildKey))) {
            const QStringList stale{kRevertKey, kRevertBuildKey};
            // Each removal has its own try, so a failure on the first key neither skips the second
            // nor reaches the outer catch, which would wipe the decision already made. Only the
            // stored keys go; revertReason in the State keeps what the device reported for this
            // run.
            for (const QString& key : stale) {
                try {
                    QCoro::Task<> removing = store->remove(key);
                    co_await std::move(removing);
                } catch (...) {
                    bestEffort(FailureLevel::debug, kVideoPlaneSwitchTag,
                               QStringLiteral("Removing a stale stage record"));
                }
            }
        }
    } catch (...) {
        // The fields that could claim a running or reverted plane go back to their defaults.
        // lastStage stays as read, so gpuFallbackBlockedByCrash() can still answer when the device
        // replied and only the store failed.
        state->enabled = false;
        state->revertReason.clear();
        state->revertBuild = -1;
        state->autoReverted = false;
        state->liveness.clear();
        state->flagDecision = FlagDecision{};
    }
    QString line = QStringLiteral("startup: enabled=") +
                   (state->enabled ? QStringLiteral("true") : QStringLiteral("false")) +
                   QStringLiteral(" revert=") + quoted(state->revertReason) +
                   QStringLiteral(" lastStage=") + quoted(state->lastStage);
    if (!state->liveness.isEmpty())
        line += QStringLiteral(" liveness=") + quoted(state->liveness);
    line += QStringLiteral(" flag=") + state->flagDecision.toString();
    fileLog().info(kVideoPlaneSwitchTag, line);
}

// A stage "vo_gpu_try" is stored as "vesk:vo_gpu_try", the exact text gpuFallbackBlockedByCrash()
// compares with. Changing the prefix here means changing it there.
QCoro::Task<> VideoPlaneSwitch::markStage(QString stage) {
    std::shared_ptr<State> state = state_;
    if (!state->enabled)
        co_return;
    QCoro::Task<> writing = write(state, kStageKey, QString(QStringLiteral("vesk:") + stage));
    co_await std::move(writing);
}

QCoro::Task<> VideoPlaneSwitch::markAlive() {
    std::shared_ptr<State> state = state_;
    if (!state->enabled)
        co_return;
    QCoro::Task<> writing = write(state, kAliveKey, true);
    co_await std::move(writing);
}

QCoro::Task<> VideoPlaneSwitch::revertForNextLaunch() {
    std::shared_ptr<State> state = state_;
    // Set before the first await, so the getters report the revert at once. enabled is left alone,
    // since it describes the current run and not the next one.
    state->preferenceEnabled = false;
    state->autoReverted = true;
    bool taken = false;
    try {
        const DeviceChannel channel(state->messenger);
        QCoro::Task<bool> reverting = channel.videoPlaneAutoRevert(kBootstrapFailed);
        taken = co_await std::move(reverting);
    } catch (...) {
        bestEffort(FailureLevel::debug, kVideoPlaneSwitchTag,
                   QStringLiteral("Asking for the plane auto-revert"));
    }
    // When the device service took the revert, nothing is written from here. A refusal and an
    // exception both leave taken false and lead to the writes below.
    if (taken)
        co_return;
    // The preference goes first, so a process that ends between these writes has already asked for
    // the plane to be off. Each write swallows its own failure and the next one still runs.
    QCoro::Task<> disabling = write(state, kEnabledKey, false);
    co_await std::move(disabling);
    QCoro::Task<> aliving = write(state, kAliveKey, true);
    co_await std::move(aliving);
    QCoro::Task<> reverting = write(state, kRevertKey, QString(kBootstrapFailed));
    co_await std::move(reverting);
}

// The container is held by reference and used after an await, so it must outlive the returned
// task.
QCoro::Task<> VideoPlaneSwitch::refreshLayerState(ProviderContainer& container) {
    std::shared_ptr<State> state = state_;
    if (!state->enabled)
        co_return;
    try {
        const DeviceChannel channel(state->messenger);
        QCoro::Task<std::optional<QVariantMap>> reading = channel.getVideoPlaneState();
        const std::optional<QVariantMap> device = co_await std::move(reading);
        const QString granted = deviceStateText(device, QStringLiteral("granted"));
        const QString dst = deviceStateText(device, QStringLiteral("dst"));
        const qint64 generation = deviceStateInt(device, QStringLiteral("generation"), 0);
        // With granted "3", an empty dst and generation 2 the text is "buf 3 · dst — · gen 2". If
        // the channel call throws, the text of the previous refresh stays.
        state->layerState = QStringLiteral("buf ") + orDash(granted) + QStringLiteral(" · dst ") +
                            orDash(dst) + QStringLiteral(" · gen ") + QString::number(generation);
        if (container.exists(osdPlaneNativeStateProvider))
            container.read(osdPlaneNativeStateProvider)(device);
    } catch (...) {
        bestEffort(FailureLevel::debug, kVideoPlaneSwitchTag,
                   QStringLiteral("Reading the plane layer state"));
    }
}

// A lookup set with setRemoteVerdictFor() replaces the runtime for the verdict itself, but
// nextStartRemoteBlock() still asks the runtime whether it has settled.
RemoteVerdict VideoPlaneSwitch::remoteVerdictFor(const RemoteFlag& flag) const {
    if (state_->remoteVerdictFor)
        return state_->remoteVerdictFor(flag);
    return RemoteFlagsRuntime::instance().verdictFor(flag);
}

RemoteVerdictKind VideoPlaneSwitch::nextStartRemoteBlock() const {
    if (RemoteFlagsRuntime::instance().settled()) {
        // Once the runtime has settled, its present verdict counts. An enable verdict is turned
        // into none, because it holds nothing back.
        const RemoteVerdictKind kind = remoteVerdictFor(RemoteFlag::videoPlane).kind;
        return kind == RemoteVerdictKind::enable ? RemoteVerdictKind::none : kind;
    }
    // Before that, this run's own start is the best evidence: a plane that is on met no block, and
    // otherwise the reason recorded at start-up tells a hard block from a soft one.
    if (state_->enabled)
        return RemoteVerdictKind::none;
    switch (state_->flagDecision.reason) {
    case FlagReason::remoteHard:
        return RemoteVerdictKind::hardBlock;
    case FlagReason::remoteBlock:
        return RemoteVerdictKind::softBlock;
    default:
        return RemoteVerdictKind::none;
    }
}

FlagDecision VideoPlaneSwitch::attachOrderDecision() const {
    return decideVideoPlaneAttach(remoteVerdictFor(RemoteFlag::videoPlaneAttach));
}

bool VideoPlaneSwitch::gpuFallbackBlockedByCrash() const {
    return state_->lastStage == u"vesk:vo_gpu_try";
}

} // namespace kestro

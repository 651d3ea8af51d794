/*
 * Decides whether T1 is on and remembers across launches why it may have to stay off. load() reads
 * the user's choice, degrade level, stall streak and self-heal state from the preferences store
 * into one shared State. decide() turns that State into a flag decision, and TextureCanvasGate
 * feeds it the compiled default and the remote verdict. The note and set methods change the State
 * in memory first and save afterwards, so a decision does not wait for storage. load() has to
 * finish before them, since the build number they save with is -1 until then.
 */
#include "domain/subtitle/texture_libass.h"

#include <limits>

#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_store.h"
#include "core/startup/build_number.h"
#include "domain/diagnostics/release_analytics.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kTextureLibassTag = QString::fromLatin1(TextureLibassSwitch::kLogTag);
// The first stall only costs the current process; the second launch in a row that stalls turns
// into a stored revert.
constexpr int kStallsToRevert = 2;

// The "on" and "off" spellings are also what saveUserChoice stores and runLoad compares with, so
// changing them would lose choices already saved. "unset" is only logged, because an unset choice
// is stored as a missing key.
QString choiceName(UserChoice choice) {
    switch (choice) {
    case UserChoice::unset: return QStringLiteral("unset");
    case UserChoice::on: return QStringLiteral("on");
    case UserChoice::off: return QStringLiteral("off");
    }
    return {};
}

// Tells a missing key, which gives none, from a key whose value cannot be read as a string, which
// throws. In runLoad such a throw ends the whole load.
std::optional<QString> readString(const PreferencesStore& store, const QString& key) {
    if (!store.containsKey(key))
        return std::nullopt;
    std::optional<QString> value = store.getString(key);
    if (!value)
        throw KestroError(key + QStringLiteral(" is not a string"));
    return value;
}

// Only three reasons are recognised. Any other text, even "render_budget", which toWire can
// produce, comes back as uncleanExit.
TextureLibassRevertReason revertReasonOfStored(const QString& stored) {
    if (stored == u"native_crash")
        return TextureLibassRevertReason::nativeCrash;
    if (stored == u"anr")
        return TextureLibassRevertReason::anr;
    if (stored == u"canvas_unconfirmed")
        return TextureLibassRevertReason::canvasUnconfirmed;
    return TextureLibassRevertReason::uncleanExit;
}

// Works only inside a catch block, where std::current_exception() still holds the exception being
// handled.
QString describeCurrent() {
    return describeException(std::current_exception());
}

} // namespace

QString toWire(TextureLibassRevertReason reason) {
    switch (reason) {
    case TextureLibassRevertReason::nativeCrash: return QStringLiteral("native_crash");
    case TextureLibassRevertReason::anr: return QStringLiteral("anr");
    case TextureLibassRevertReason::uncleanExit: return QStringLiteral("unclean_exit");
    case TextureLibassRevertReason::renderBudget: return QStringLiteral("render_budget");
    case TextureLibassRevertReason::frameDrops: return QStringLiteral("frame_drops");
    case TextureLibassRevertReason::canvasUnconfirmed: return QStringLiteral("canvas_unconfirmed");
    }
    return {};
}

QString toString(TextureLibassRevertReason reason) {
    switch (reason) {
    case TextureLibassRevertReason::nativeCrash:
        return QStringLiteral("TextureLibassRevertReason.nativeCrash");
    case TextureLibassRevertReason::anr: return QStringLiteral("TextureLibassRevertReason.anr");
    case TextureLibassRevertReason::uncleanExit:
        return QStringLiteral("TextureLibassRevertReason.uncleanExit");
    case TextureLibassRevertReason::renderBudget:
        return QStringLiteral("TextureLibassRevertReason.renderBudget");
    case TextureLibassRevertReason::frameDrops:
        return QStringLiteral("TextureLibassRevertReason.frameDrops");
    case TextureLibassRevertReason::canvasUnconfirmed:
        return QStringLiteral("TextureLibassRevertReason.canvasUnconfirmed");
    }
    return {};
}

TextureSubsRevertReason toTextureSubsRevertReason(TextureLibassRevertReason reason) {
    switch (reason) {
    case TextureLibassRevertReason::nativeCrash: return TextureSubsRevertReason::nativeCrash;
    case TextureLibassRevertReason::anr: return TextureSubsRevertReason::anr;
    case TextureLibassRevertReason::uncleanExit: return TextureSubsRevertReason::uncleanExit;
    case TextureLibassRevertReason::renderBudget: return TextureSubsRevertReason::renderBudget;
    case TextureLibassRevertReason::frameDrops: return TextureSubsRevertReason::frameDrops;
    case TextureLibassRevertReason::canvasUnconfirmed:
        return TextureSubsRevertReason::canvasUnconfirmed;
    }
    // Reached only for a value outside the enumerators; it then counts as an unclean exit.
    return TextureSubsRevertReason::uncleanExit;
}

QString toString(SubtitleRendererKind kind) {
    switch (kind) {
    case SubtitleRendererKind::none: return QStringLiteral("SubtitleRendererKind.none");
    case SubtitleRendererKind::mpvOsd: return QStringLiteral("SubtitleRendererKind.mpvOsd");
    case SubtitleRendererKind::mpvOsdTexture:
        return QStringLiteral("SubtitleRendererKind.mpvOsdTexture");
    case SubtitleRendererKind::mpvCanvas: return QStringLiteral("SubtitleRendererKind.mpvCanvas");
    case SubtitleRendererKind::mpvSource: return QStringLiteral("SubtitleRendererKind.mpvSource");
    case SubtitleRendererKind::tessel: return QStringLiteral("SubtitleRendererKind.tessel");
    }
    return {};
}

std::optional<bool> parseTextureLibassDefine(const QString& setting) {
    // Case and outer spaces do not matter: " Yes " becomes "yes" and gives true, while "maybe"
    // matches neither list and leaves the choice to the caller.
    const QString text = setting.trimmed().toLower();
    if (text == u"on" || text == u"true" || text == u"yes" || text == u"1")
        return true;
    if (text == u"off" || text == u"false" || text == u"no" || text == u"0")
        return false;
    return std::nullopt;
}

// Set during static initialisation. The gate copies it into compiledDefault when its instance is
// first made, so that copy can be changed without touching this constant.
const bool kTextureLibassDefaultOn =
    parseTextureLibassDefine(QStringLiteral(KESTRO_TEXTURE_LIBASS_DEFAULT)).value_or(true);

// The cause is written for the overlay level only. For other levels it is dropped, so parsing the
// text again gives no cause.
QString formatTextureLibassDegrade(SubtitleDegradeLevel level, DegradeCause cause, int build) {
    const QString head = level == SubtitleDegradeLevel::tessel
                             ? toWire(level) + QStringLiteral(":") + toWire(cause)
                             : toWire(level);
    return head + QStringLiteral("@") + QString::number(build);
}

// For "tessel:frame_drops@41" the last '@' is at index 18: the text after it gives build 41, and
// the 18 characters before it split into the level "tessel" and the cause "frame_drops". One
// unknown piece rejects the whole text, so a half-understood memory is not applied.
std::optional<TextureLibassDegrade> parseTextureLibassDegrade(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const qsizetype at = text->lastIndexOf(u'@');
    // Covers both a text without '@' (-1) and one that starts with its only '@' (0), such as
    // "@41", which has no level.
    if (at <= 0)
        return std::nullopt;
    const std::optional<int> build = parseBuildNumber(text->mid(at + 1));
    if (!build)
        return std::nullopt;
    const QStringList parts = text->left(at).split(u':');
    if (parts.size() > 2)
        return std::nullopt;
    const std::optional<SubtitleDegradeLevel> level = subtitleDegradeLevelByWire(parts[0]);
    if (!level)
        return std::nullopt;
    TextureLibassDegrade degrade{*build, std::nullopt, *level};
    // The cause is optional for every level, so "tessel@41" is accepted without one and runLoad
    // picks the fallback. A cause that is present but unknown is still an error.
    if (parts.size() == 2) {
        degrade.cause = degradeCauseByWire(parts[1]);
        if (!degrade.cause)
            return std::nullopt;
    }
    return degrade;
}

// A stall and a revert become the same self-heal state, so the resulting decision cannot tell them
// apart; offNote looks at the State again to do that. The user's choice only selects which of the
// two reverted states is passed on.
FlagDecision decideTextureCanvas(bool capable, bool compiledDefault, const RemoteVerdict& verdict,
                                 bool stalled, UserChoice user, bool reverted) {
    SelfHealState selfHeal = SelfHealState::none;
    if (reverted || stalled)
        selfHeal = user == UserChoice::on ? SelfHealState::revertedAfterUserOn
                                          : SelfHealState::reverted;
    return decideFlag(compiledDefault, verdict, capable, FlagChoices{user, selfHeal});
}

TextureLibassSwitch::TextureLibassSwitch(std::optional<SharedFuture<PreferencesStore*>> store,
                                         std::function<int()> versionCode,
                                         std::function<qint64()> nowMs)
    : state_(std::make_shared<State>(std::move(store))) {
    state_->versionCode = std::move(versionCode);
    state_->nowMs = std::move(nowMs);
    if (!state_->versionCode)
        state_->versionCode = [] { return appBuildNumber(); };
    // The clock counts microseconds and the self-heal times are in milliseconds, hence the
    // division: 1700000 becomes 1700.
    if (!state_->nowMs)
        state_->nowMs = [] { return Clock::instance().now().microsSinceEpoch / 1000; };
    // Starts with a completed future, so that setSessionLive(false) before any write returns
    // something that can be awaited and is already done.
    SharedFuture<void>::Promise done;
    done.complete();
    state_->lastWrite = done.future();
}

TextureLibassSwitch& TextureLibassSwitch::instance() {
    static TextureLibassSwitch textureLibass;
    return textureLibass;
}

// Takes the State by plain reference, so the calling coroutines keep a shared_ptr to it in their
// own frame while they wait. An injected store takes precedence over the shared one.
QCoro::Task<PreferencesStore*> TextureLibassSwitch::openStore(const State& state) {
    const SharedFuture<PreferencesStore*> opening =
        state.store ? *state.store : PreferencesStore::shared();
    co_return co_await opening;
}

SharedFuture<void> TextureLibassSwitch::load() {
    // The future is kept from the first call on, so callers arriving during the load wait for the
    // same run instead of starting a second one.
    if (!state_->loading)
        state_->loading = SharedFuture<void>::fromTask(runLoad(state_));
    return *state_->loading;
}

// Fills the State step by step: user choice, build, stall streak, degrade memory, then the
// self-heal verdict. The build must be known before the degrade memory is compared with it and
// before the verdict is made.
QCoro::Task<> TextureLibassSwitch::runLoad(std::shared_ptr<State> state) {
    try {
        QCoro::Task<PreferencesStore*> opening = openStore(*state);
        PreferencesStore* store = co_await std::move(opening);
        const std::optional<QString> user = readString(*store, kUserKey);
        state->user = user == u"on"    ? UserChoice::on
                      : user == u"off" ? UserChoice::off
                                       : UserChoice::unset;
        state->build = state->versionCode();
        if (store->containsKey(kStallStreakKey)) {
            const std::optional<qint64> streak = store->getInt(kStallStreakKey);
            // The stored value is 64 bits wide and the streak is an int, so the range is checked
            // before narrowing. A negative or too large value throws and skips the remaining
            // steps.
            if (!streak || *streak < 0 || *streak > std::numeric_limits<int>::max())
                throw KestroError(kStallStreakKey + QStringLiteral(" is not a streak"));
            state->stallStreak = int(*streak);
        }
        const std::optional<TextureLibassDegrade> degrade =
            parseTextureLibassDegrade(readString(*store, kDegradeKey));
        // A degrade memory lasts for its own build only.
        if (degrade && degrade->build == state->build) {
            // Any level sets where the session starts, but only the overlay level also sets
            // degradeCause, which decide() counts as a revert. A memory of build 41 is ignored by
            // build 42, though its key stays in the store.
            state->startLevel = degrade->level;
            if (degrade->level == SubtitleDegradeLevel::tessel)
                state->degradeCause = degrade->cause.value_or(DegradeCause::frameDrops);
        }

        QCoro::Task<OsdSelfHealState> loadingState = state->selfHeal.load();
        const OsdSelfHealState loaded = co_await std::move(loadingState);
        const OsdStartupVerdict verdict =
            decideOsdStartup(state->build, std::nullopt, false, state->nowMs(), loaded);
        // Saves only when the verdict changed the state. The save goes through write() to keep its
        // place among the other self-heal steps, and it is awaited, so load() completes only after
        // it.
        if (verdict.state != loaded) {
            const SharedFuture<void> saving =
                write(state, [judged = verdict.state](const OsdSelfHealStore& selfHeal) {
                    return selfHeal.save(judged);
                });
            co_await saving;
        }
        if (verdict.forcedOff) {
            const TextureLibassRevertReason reason =
                revertReasonOfStored(verdict.state.revertReason);
            state->revertReason = reason;
            // With no reason stored before, this launch is the one that made the revert. A revert
            // carried over from an earlier launch sets revertReason but not freshRevert.
            if (loaded.revertReason.isEmpty())
                state->freshRevert = reason;
            fileLog().warning(kTextureLibassTag, QStringLiteral("self-heal: T1 off, %1@%2 (%3)")
                                                     .arg(toWire(reason))
                                                     .arg(verdict.state.revertBuild)
                                                     .arg(kHostNote));
        } else if (loaded.activeSinceMs > 0 && verdict.state.unconfirmedStreak > 0) {
            // The last run left its active mark behind and the verdict counts it as unconfirmed,
            // but not yet as enough to force T1 off.
            fileLog().warning(
                kTextureLibassTag,
                QStringLiteral("self-heal: last T1 session unconfirmed (%1 in a row, %2)")
                    .arg(verdict.state.unconfirmedStreak)
                    .arg(kHostNote));
        }
        fileLog().info(kTextureLibassTag,
                       QStringLiteral("user %1, start level %2, build %3")
                           .arg(choiceName(state->user), toWire(state->startLevel))
                           .arg(state->build));
    } catch (...) {
        // The exception stops here, so those awaiting load() see a normal completion. Fields set
        // before the failure keep their loaded values and the later ones stay at their defaults.
        fileLog().warning(kTextureLibassTag,
                          QStringLiteral("load failed, using defaults: ") + describeCurrent());
    }
}

FlagDecision TextureLibassSwitch::decide(bool capable, bool compiledDefault,
                                         const RemoteVerdict& verdict, bool stalled) const {
    // Three separate signs count as a revert: a self-heal reason, a committed overlay degrade, and
    // the overlay flag set from outside. Clearing only one of them does not bring T1 back.
    const bool reverted = state_->revertReason.has_value() ||
                          state_->degradeCause.has_value() || state_->degradedToOverlay;
    return decideTextureCanvas(capable, compiledDefault, verdict,
                               stalled || state_->stalledThisSession, state_->user, reverted);
}

UserChoice TextureLibassSwitch::toggleTarget(bool capable, bool compiledDefault,
                                             const RemoteVerdict& verdict) const {
    // Passing false leaves out only the caller's own stall; decide() still adds a stall noted
    // earlier in this process.
    if (decide(capable, compiledDefault, verdict, false).on)
        return UserChoice::off;
    if (state_->user != UserChoice::on)
        return UserChoice::on;
    // Turning it on again clears a revert, but not a stall of this process.
    return decideTextureCanvas(capable, compiledDefault, verdict, state_->stalledThisSession,
                               UserChoice::on)
                   .on
               ? UserChoice::on
               : UserChoice::off;
}

// The State is updated and `changed` emitted before the first wait, so listeners can ask for the
// new decision at once. The local shared_ptr keeps the State alive through the save.
QCoro::Task<> TextureLibassSwitch::setUserChoice(UserChoice choice) {
    const std::shared_ptr<State> state = state_;
    state->user = choice;
    // Only an explicit on wipes the reverts; off and unset leave them in force. stalledThisSession
    // is left alone, so a stall lasts until the process ends. The generation grows even if the
    // choice was already on, which makes a repeated on noticeable.
    if (choice == UserChoice::on) {
        state->revertReason.reset();
        state->degradeCause.reset();
        state->stallStreak = 0;
        state->startLevel = SubtitleDegradeLevel::none;
        state->degradedToOverlay = false;
        ++state->userOnGeneration;
    }
    fileLog().info(kTextureLibassTag, QStringLiteral("user: ") + choiceName(choice));
    emit state->events.changed();
    QCoro::Task<> saving = saveUserChoice(state, choice);
    co_await std::move(saving);
}

// The choice itself is saved first. Only on goes further and removes the degrade and streak keys
// and the self-heal revert, matching what setUserChoice cleared in memory; without that, the next
// load would bring the revert back. A failure on the way skips the remaining steps and is logged.
QCoro::Task<> TextureLibassSwitch::saveUserChoice(std::shared_ptr<State> state, UserChoice choice) {
    try {
        QCoro::Task<PreferencesStore*> opening = openStore(*state);
        PreferencesStore* store = co_await std::move(opening);
        if (choice == UserChoice::unset) {
            QCoro::Task<> removing = store->remove(kUserKey);
            co_await std::move(removing);
            co_return;
        }
        QCoro::Task<> storing = store->setString(kUserKey, choiceName(choice));
        co_await std::move(storing);
        if (choice == UserChoice::off)
            co_return;
        QCoro::Task<> forgetDegrade = store->remove(kDegradeKey);
        co_await std::move(forgetDegrade);
        QCoro::Task<> forgetStalls = store->remove(kStallStreakKey);
        co_await std::move(forgetStalls);
        // The self-heal keys are changed through write(), so this clearing cannot overlap a
        // session mark or a revert still being written.
        const SharedFuture<void> clearing = write(state, [](const OsdSelfHealStore& selfHeal) {
            return selfHeal.clearUserOffAndRevert();
        });
        co_await clearing;
    } catch (...) {
        fileLog().warning(kTextureLibassTag,
                          QStringLiteral("saving the user's choice failed: ") + describeCurrent());
    }
}

// Counts at most one stall per process. From a streak of 0, the first stall stores 1; if the next
// launch loads that 1 and stalls too, the streak reaches 2 and the revert is recorded.
void TextureLibassSwitch::noteStalled() {
    const std::shared_ptr<State> state = state_;
    if (state->stalledThisSession)
        return;
    state->stalledThisSession = true;
    const int streak = state->stallStreak + 1;
    if (streak < kStallsToRevert) {
        state->stallStreak = streak;
        fileLog().warning(kTextureLibassTag,
                          QStringLiteral("the texture controller hung: T1 off for this "
                                         "session (%1 in a row)")
                              .arg(streak));
        spawn(storeStallStreak(state, streak), QStringLiteral("texture libass stall"));
        return;
    }
    // The revert takes over from the streak, so counting starts again from 0 once the user turns
    // T1 on.
    state->stallStreak = 0;
    fileLog().warning(kTextureLibassTag,
                      QStringLiteral("self-heal: T1 off, canvas_unconfirmed@%1 (the texture "
                                     "controller hung, %2 launches in a row)")
                          .arg(state->build)
                          .arg(streak));
    state->revertReason = TextureLibassRevertReason::canvasUnconfirmed;
    emit state->events.reverts(TextureLibassRevertReason::canvasUnconfirmed);
    spawn(storeStallStreak(state, 0), QStringLiteral("texture libass stall"));
    // The build is captured by value because the step may run later, after earlier writes. Nobody
    // waits here, but the future stays in lastWrite.
    write(state, [build = state->build](const OsdSelfHealStore& selfHeal) {
        return selfHeal.recordRevert(build);
    });
}

// A confirmed canvas breaks the row: a stall, a confirmation and a stall in the next launch leave
// the streak at 1, not 2. The early return avoids a store write for each confirmation when there
// is nothing to reset.
void TextureLibassSwitch::noteCanvasConfirmed() {
    if (state_->stallStreak == 0)
        return;
    state_->stallStreak = 0;
    spawn(storeStallStreak(state_, 0), QStringLiteral("texture libass stall"));
}

// Zero removes the key.
QCoro::Task<> TextureLibassSwitch::storeStallStreak(std::shared_ptr<State> state, int streak) {
    try {
        QCoro::Task<PreferencesStore*> opening = openStore(*state);
        PreferencesStore* store = co_await std::move(opening);
        // Goes straight to the preferences store, not through write(), whose steps only receive
        // the self-heal store.
        QCoro::Task<> writing =
            streak == 0 ? store->remove(kStallStreakKey) : store->setInt(kStallStreakKey, streak);
        co_await std::move(writing);
    } catch (...) {
        fileLog().warning(kTextureLibassTag,
                          QStringLiteral("saving the stall streak failed: ") + describeCurrent());
    }
}

// The overlay level turns T1 off through degradeCause, while a lower level only moves startLevel
// and leaves T1 on. Memory and signals come before the save, so a failed save loses the level only
// for the next launch.
QCoro::Task<> TextureLibassSwitch::noteDegradeCommitted(SubtitleDegradeLevel level,
                                                        DegradeCause cause) {
    const std::shared_ptr<State> state = state_;
    state->startLevel = level;
    if (level == SubtitleDegradeLevel::tessel) {
        state->degradeCause = cause;
        // A revert reason already present wins over the new cause. Otherwise renderBudget keeps
        // its name and every other cause is published as frameDrops. revertReason itself is not
        // set, which is why offNote answers slow for this case.
        const TextureLibassRevertReason reason = state->revertReason.value_or(
            cause == DegradeCause::renderBudget ? TextureLibassRevertReason::renderBudget
                                                : TextureLibassRevertReason::frameDrops);
        fileLog().warning(kTextureLibassTag,
                          QStringLiteral("degrade: T1 off for this build (%1)").arg(toWire(cause)));
        emit state->events.reverts(reason);
        emit state->events.changed();
    } else {
        fileLog().info(kTextureLibassTag,
                       QStringLiteral("degrade: %1 held (%2)").arg(toWire(level), toWire(cause)));
    }
    try {
        QCoro::Task<PreferencesStore*> opening = openStore(*state);
        PreferencesStore* store = co_await std::move(opening);
        QCoro::Task<> saving =
            store->setString(kDegradeKey, formatTextureLibassDegrade(level, cause, state->build));
        co_await std::move(saving);
    } catch (...) {
        fileLog().warning(kTextureLibassTag,
                          QStringLiteral("saving the degrade level failed: ") + describeCurrent());
    }
}

SharedFuture<void> TextureLibassSwitch::setSessionLive(bool live) {
    // Repeating the current value writes nothing and answers the latest write, so the caller can
    // still wait for the mark to be stored.
    if (live == state_->sessionLive)
        return state_->lastWrite;
    state_->sessionLive = live;
    // Time and build are taken at the call, not when the step gets its turn. A session that starts
    // at 5000 ms is stored as 5000 even if earlier writes delay the step to 5200.
    const qint64 now = state_->nowMs();
    const int build = state_->build;
    return write(state_, [live, now, build](const OsdSelfHealStore& selfHeal) {
        return live ? selfHeal.markActiveSince(now, build) : selfHeal.confirmCleanExit(now);
    });
}

// Each call replaces lastWrite with its own future. As the steps take turns, the newest future
// stands for the end of the chain.
SharedFuture<void> TextureLibassSwitch::write(const std::shared_ptr<State>& state, StoreStep step) {
    state->lastWrite = SharedFuture<void>::fromTask(runWrite(state, std::move(step)));
    return state->lastWrite;
}

QCoro::Task<> TextureLibassSwitch::runWrite(std::shared_ptr<State> state, StoreStep step) {
    QCoro::Task<AsyncMutex::Lease> locking = state->writeChain.lock();
    // The lease lives until this coroutine ends, so the lock covers the whole awaited step.
    // Releasing it earlier would let two read-and-write steps on the self-heal keys mix. State and
    // step are held by value for the same span.
    const AsyncMutex::Lease lease = co_await std::move(locking);
    // The store's operations report their own failures and never break the chain.
    QCoro::Task<> running = step(state->selfHeal);
    co_await std::move(running);
}

TextureLibassOffNote TextureLibassSwitch::offNote(const FlagDecision& decision) const {
    if (decision.on)
        return TextureLibassOffNote::none;
    switch (decision.reason) {
    case FlagReason::remoteHard:
    case FlagReason::remoteBlock: return TextureLibassOffNote::remote;
    case FlagReason::selfHeal:
        // The stall is checked first because the launch that reverts after a second stall has both
        // flags set, and then the note is stalled. Without a stall, a revertReason gives reverted,
        // and what remains, such as a degradeCause alone, gives slow.
        if (state_->stalledThisSession)
            return TextureLibassOffNote::stalled;
        return state_->revertReason ? TextureLibassOffNote::reverted : TextureLibassOffNote::slow;
    default: return TextureLibassOffNote::none;
    }
}

TextureCanvasGate& TextureCanvasGate::instance() {
    static TextureCanvasGate gate;
    return gate;
}

RemoteVerdict TextureCanvasGate::remoteVerdictFor() {
    const TextureCanvasGate& gate = instance();
    // A verdict function set on the gate replaces the remote flags runtime completely; it is
    // called anew for each decision, so its answer may change between calls.
    return gate.remoteVerdict ? gate.remoteVerdict()
                              : RemoteFlagsRuntime::instance().verdictFor(RemoteFlag::textureLibass);
}

FlagDecision TextureCanvasGate::decide(bool capable, bool stalled) {
    return TextureLibassSwitch::instance().decide(capable, instance().compiledDefault,
                                                  remoteVerdictFor(), stalled);
}

// Uses the same default and verdict as decide(), so the switch is toggled against the state it
// shows, apart from a stall known only to decide()'s caller.
UserChoice TextureCanvasGate::toggleTarget(bool capable) {
    return TextureLibassSwitch::instance().toggleTarget(capable, instance().compiledDefault,
                                                        remoteVerdictFor());
}

} // namespace kestro

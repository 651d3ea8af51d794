/*
 * Decides which OSD route a host may use and keeps the facts behind that decision. Startup loads
 * the user's choice, judges how earlier sessions on both routes ended, saves the changed verdicts
 * and publishes a first plan. Later queries recompute the plan from the shared state, the remote
 * flags and the engine's support, so they follow changes in these. Coroutines and handler removers
 * hold the state by shared pointer and do not depend on the object that started them.
 */
#include "domain/subtitle/osd_plane.h"

#include <QStringList>
#include <sys/sysinfo.h>

#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_store.h"
#include "core/startup/build_number.h"
#include "domain/diagnostics/diagnostics_service.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kOsdPlaneTag = QString::fromLatin1(OsdPlane::kLogTag);
constexpr std::chrono::milliseconds kExitRecordsWait{3000};
// Exit records are readable on an unknown platform level and from level 30 on.
constexpr int kExitRecordsSdk = 30;

// Reason "crash" with build 120 gives "crash@120". An empty reason means no revert, and the build
// is then ignored.
QString verdictId(const QString& reason, int build) {
    return reason.isEmpty() ? QString() : reason + QStringLiteral("@") + QString::number(build);
}

} // namespace

OsdDeviceFacts OsdDeviceFacts::ofThisDevice() {
    OsdDeviceFacts facts;
    facts.is64Bit = sizeof(void*) == 8;
    struct sysinfo info = {};
    // The total is counted in units of mem_unit bytes, so it is widened to 64 bits before
    // multiplying: 2097152 units of 4096 bytes give 8192 MB. If the call fails, the field keeps
    // its default.
    if (::sysinfo(&info) == 0)
        facts.ramMb = int(quint64(info.totalram) * info.mem_unit / (1024 * 1024));
    return facts;
}

// Sources the caller supplied are kept and just the empty ones get the real implementation, so a
// test can replace the clock, the exit records or the remote flags one at a time.
OsdPlane::OsdPlane(Sources sources) : state_(std::make_shared<State>()) {
    Sources& s = state_->sources;
    s = std::move(sources);
    if (!s.nowMs)
        s.nowMs = [] { return Clock::instance().now().microsSinceEpoch / 1000; };
    // The closure copies store instead of referring to the state, which owns this closure.
    if (!s.loadExitRecords)
        s.loadExitRecords = [store = s.store](std::vector<qint64> starts,
                                              std::chrono::milliseconds wait) {
            return readOsdExitEvidenceFrom(
                std::move(starts), [] { return DiagnosticsService::exitCaptureDone(); }, wait, {}, store);
        };
    if (!s.deviceFacts)
        s.deviceFacts = [] { return OsdDeviceFacts::ofThisDevice(); };
    if (!s.currentVersionCode)
        s.currentVersionCode = [] { return appBuildNumber(); };
    if (!s.remoteVerdictFor)
        s.remoteVerdictFor = [](const RemoteFlag& flag) {
            return RemoteFlagsRuntime::instance().verdictFor(flag);
        };
    if (!s.compiledTextureOsdDefaultFor)
        s.compiledTextureOsdDefaultFor = [](OsdHost host) { return host == OsdHost::videoPlane; };
}

OsdPlane& OsdPlane::instance() {
    static OsdPlane plane;
    return plane;
}

// The preference is read before the startup decision because the plan made at the end of that
// decision depends on it. An unreadable preference turns the plane off but does not stop the
// judging.
QCoro::Task<> OsdPlane::initialize() {
    // This copy keeps the state alive across the waits, even if the object itself is destroyed
    // meanwhile.
    const std::shared_ptr<State> state = state_;
    try {
        const SharedFuture<PreferencesStore*> opening =
            state->sources.store ? *state->sources.store : PreferencesStore::shared();
        const PreferencesStore* store = co_await opening;
        std::optional<bool> choice;
        if (store->containsKey(kEnabledKey)) {
            choice = store->getBool(kEnabledKey);
            if (!choice)
                throw KestroError(kEnabledKey + QStringLiteral(" is not a bool"));
        }
        state->enabled = choice.value_or(false);
        // An unset choice compares unequal to false, so userOff is set just by an explicit
        // refusal.
        state->userOff = choice == false;
        state->userChoice = choice;
    } catch (...) {
        state->enabled = false;
    }
    QCoro::Task<> judging = runSelfHealStartupDecision(state);
    co_await std::move(judging);
}

// Both routes are loaded first, so a single read of the exit records serves them both. Each route
// is then judged on its own, saved if changed and copied into the shared state. An exception, for
// instance from a save, ends the whole pass: routes already handled keep their results, while the
// plan, the note and the signal are skipped.
QCoro::Task<> OsdPlane::runSelfHealStartupDecision(std::shared_ptr<State> state) {
    try {
        const Sources& sources = state->sources;
        const int build = sources.currentVersionCode();
        const int sdk = sources.deviceFacts().sdkInt;
        const OsdSelfHealStore stores[] = {OsdSelfHealStore::surfaceView(sources.store),
                                           OsdSelfHealStore::texture(sources.store)};
        const OsdRoute routes[] = {OsdRoute::surfaceView, OsdRoute::texture};
        OsdSelfHealState loaded[2];
        for (int i = 0; i < 2; ++i) {
            QCoro::Task<OsdSelfHealState> loading = stores[i].load();
            loaded[i] = co_await std::move(loading);
        }
        // Level 0 stands for unknown and is tried anyway; level 29 is not readable, level 30 is.
        const bool readable = sdk == 0 || sdk >= kExitRecordsSdk;
        std::vector<qint64> starts;
        // A time of 0 means no such session. If one route has been active since 5000 and the other
        // fields are 0, the list is {5000}; with nothing to judge it stays empty and the wait for
        // exit records is avoided.
        for (const OsdSelfHealState& s : loaded) {
            if (s.activeSinceMs > 0)
                starts.push_back(s.activeSinceMs);
            if (s.deferredSinceMs > 0)
                starts.push_back(s.deferredSinceMs);
        }
        std::optional<OsdExitEvidence> evidence;
        if (!starts.empty() && readable) {
            QCoro::Task<std::optional<OsdExitEvidence>> reading =
                sources.loadExitRecords(starts, kExitRecordsWait);
            evidence = co_await std::move(reading);
        }
        const QString evidenceText = evidence ? evidence->toString() : QStringLiteral("null");
        const qint64 now = sources.nowMs();
        for (int i = 0; i < 2; ++i) {
            const OsdStartupVerdict verdict =
                decideOsdStartup(build, evidence, readable, now, loaded[i]);
            // Saving comes before publishing, so the shared state does not show a verdict that
            // failed to reach the store.
            if (verdict.state != loaded[i]) {
                QCoro::Task<> saving = stores[i].save(verdict.state);
                co_await std::move(saving);
            }
            if (routes[i] == OsdRoute::texture) {
                state->textureRevertReason = verdict.state.revertReason;
                state->textureRevertBuild = verdict.state.revertBuild;
            } else {
                state->bForcedOff = verdict.forcedOff;
                state->revertReason = verdict.state.revertReason;
                state->revertBuild = verdict.state.revertBuild;
            }
            const QString route = QStringLiteral("self-heal: route ") + labelOf(routes[i]);
            if (verdict.forcedOff) {
                // The three warnings are chosen separately: a forced-off route hides the
                // unconfirmed message, but a deferred or dropped session is still logged after
                // either.
                fileLog().warning(kOsdPlaneTag, route + QStringLiteral(" forced off, reverted:") +
                                                    verdictId(verdict.state.revertReason,
                                                              verdict.state.revertBuild));
            } else if (loaded[i].activeSinceMs > 0 && verdict.state.unconfirmedStreak > 0) {
                fileLog().warning(kOsdPlaneTag,
                                  route + QStringLiteral(" session unconfirmed (%1 in a "
                                                         "row, sdk %2)")
                                              .arg(verdict.state.unconfirmedStreak)
                                              .arg(sdk));
            }
            if (verdict.deferred) {
                fileLog().warning(kOsdPlaneTag,
                                  route + QStringLiteral(" session unconfirmed, exit records "
                                                         "not read yet (%1, sdk %2): judged "
                                                         "next launch")
                                              .arg(evidenceText)
                                              .arg(sdk));
            }
            if (verdict.droppedDeferred) {
                fileLog().warning(kOsdPlaneTag,
                                  route + QStringLiteral(" deferred session still unjudged "
                                                         "(%1): dropped, not reverted")
                                              .arg(evidenceText));
            }
        }
        // A second object over the same state gives this function access to the planning methods.
        // It must come after the loop, since the plan and the note read the verdicts of both
        // routes.
        OsdPlane view(state);
        state->lastPlan = view.planRoute(OsdHost::videoPlane);
        view.recompose();
        // Sent last, so listeners that query the plane see the finished plan and note.
        emit state->imageBlockChanges.changed();
    } catch (...) {
        fileLog().warning(kOsdPlaneTag, QStringLiteral("self-heal startup decision failed: ") +
                                            describeException(std::current_exception()));
    }
}

// The hosts treat a missing choice differently: the video plane needs the stored setting to be
// true, while the texture host is on unless the user chose false.
bool OsdPlane::hostEnabled(OsdHost host) const {
    if (host == OsdHost::videoPlane)
        return state_->enabled;
    return state_->userChoice != false;
}

RemoteVerdict OsdPlane::verdictFor(const RemoteFlag& flag) const {
    return state_->sources.remoteVerdictFor(flag);
}

FlagDecision OsdPlane::bGate(bool engineSupported) const {
    return decideBGate(engineSupported, verdictFor(RemoteFlag::osdPlane), state_->bForcedOff,
                       state_->userChoice);
}

// An explicit "on" from the user is passed as such just for the texture host; on the video plane
// the choice enters through hostEnabled alone.
FlagDecision OsdPlane::bPrimeGate(bool engineSupported, OsdHost host) const {
    return decideBPrimeGate(state_->sources.compiledTextureOsdDefaultFor(host), engineSupported,
                            verdictFor(RemoteFlag::textureOsd), textureReverted(),
                            !hostEnabled(host),
                            host == OsdHost::texture && state_->userChoice == true);
}

// The texture host has no B route, so its gate is passed as absent rather than as refused.
OsdRouteDecision OsdPlane::planRoute(OsdHost host, bool engineSupported) const {
    const std::optional<FlagDecision> b =
        host == OsdHost::videoPlane ? std::optional<FlagDecision>(bGate(engineSupported))
                                    : std::nullopt;
    return decideOsdRoute(b, bPrimeGate(engineSupported, host), state_->bForcedOff,
                          engineSupported, host, hostEnabled(host));
}

QString OsdPlane::revertVerdictId() const {
    return verdictId(state_->revertReason, state_->revertBuild);
}

QString OsdPlane::textureRevertVerdictId() const {
    return verdictId(state_->textureRevertReason, state_->textureRevertBuild);
}

// A revert alone is not enough: if the plan still offers another route, the plane is not counted
// as forced off. Engine support is assumed, which keeps a lack of it from being mistaken for the
// effect of a revert.
bool OsdPlane::forcedOffByRevert() const {
    return state_->bForcedOff && planRoute(OsdHost::videoPlane, true).routes.empty();
}

// An available route settles the answer as no. Otherwise either B itself is blocked, or B′ is off
// for one of the two remote reasons; B′ being off for a local reason, such as the user's choice,
// does not count.
bool OsdPlane::remotelyBlockedFor() const {
    const OsdRouteDecision plan = planRoute(OsdHost::videoPlane, true);
    if (!plan.routes.empty())
        return false;
    if (plan.reason == OsdRouteReason::bBlocked)
        return true;
    return plan.reason == OsdRouteReason::bPrimeOff &&
           (plan.bPrime.reason == FlagReason::remoteHard ||
            plan.bPrime.reason == FlagReason::remoteBlock);
}

// Builds an id that changes with the verdicts behind an automatic fallback. With B reverted as
// "crash@120" and B′ as "hang@121" it reads "b:crash@120|b_prime:hang@121"; without a texture
// revert the second part is the gate's reason instead. Empty means there is no such fallback to
// identify.
QString OsdPlane::fallbackVerdictIdFor(OsdHost host) const {
    if (host == OsdHost::texture)
        return {};
    const OsdRouteDecision plan = planRoute(host, true);
    if (!plan.isAutomaticFallback())
        return {};
    const QString texture = textureRevertVerdictId();
    return QStringLiteral("b:") + revertVerdictId() + QStringLiteral("|b_prime:") +
           (texture.isEmpty() ? toWire(plan.bPrime.reason) : texture);
}

// Both values are checked into locals first, so a wrong type throws before the stored grant or
// generation is touched. A missing map, key or null value resets that item to empty text or 0
// rather than keeping the previous one.
void OsdPlane::applyNativeState(const std::optional<QVariantMap>& map) {
    QString grant;
    int generation = 0;
    if (map) {
        const QVariant granted = map->value(QStringLiteral("osdGranted"));
        if (granted.isValid() && !granted.isNull()) {
            if (granted.typeId() != QMetaType::QString)
                throw KestroError(QStringLiteral("osdGranted is not a text"));
            grant = granted.toString();
        }
        const QVariant gen = map->value(QStringLiteral("osdGeneration"));
        if (gen.isValid() && !gen.isNull()) {
            if (gen.typeId() != QMetaType::Int && gen.typeId() != QMetaType::LongLong)
                throw KestroError(QStringLiteral("osdGeneration is not an int"));
            generation = gen.toInt();
        }
    }
    state_->nativeGrant = grant;
    state_->nativeGeneration = generation;
    recompose();
}

// Rebuilds the note from scratch, so a cleared revert disappears from it. It has to be called
// after a change of the revert fields, because nothing else here refreshes the note.
void OsdPlane::recompose() {
    QStringList items;
    if (!state_->revertReason.isEmpty())
        items << QStringLiteral("reverted:") + revertVerdictId();
    if (!state_->textureRevertReason.isEmpty())
        items << QStringLiteral("reverted B\u2032:") + textureRevertVerdictId();
    state_->note = items.join(QStringLiteral(" \u00b7 "));
}

// Ids are taken from one counter shared by the three lists and are not reused, so calling a
// remover twice is harmless and cannot remove a later handler.
template <typename F>
std::function<void()> OsdPlane::addTo(std::map<quint64, F>& list, F handler) {
    const quint64 id = state_->nextHandler++;
    list.emplace(id, std::move(handler));
    // The list is a member of the state, so holding the state keeps the captured reference valid
    // even after the plane object is gone.
    return [&list, id, keep = state_] { list.erase(id); };
}

std::function<void()> OsdPlane::addReattachHandler(std::function<QCoro::Task<>()> handler) {
    return addTo(state_->reattach, std::move(handler));
}

std::function<void()> OsdPlane::addDevHudHandler(std::function<void(bool)> handler) {
    return addTo(state_->hud, std::move(handler));
}

std::function<void()> OsdPlane::addDevDanmakuHandler(std::function<int()> handler) {
    return addTo(state_->danmaku, std::move(handler));
}

// Returns copies in order of registration, since the maps are sorted by rising id. Callers can run
// them while handlers are being added or removed, but a handler removed after the copy was taken
// is still in it.
OsdPlane::Handlers OsdPlane::handlers() const {
    Handlers handlers;
    for (const auto& [id, handler] : state_->reattach)
        handlers.reattach.push_back(handler);
    for (const auto& [id, handler] : state_->hud)
        handlers.hud.push_back(handler);
    for (const auto& [id, handler] : state_->danmaku)
        handlers.danmaku.push_back(handler);
    return handlers;
}

} // namespace kestro

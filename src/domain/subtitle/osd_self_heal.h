#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "core/preferences/preferences_store.h"
#include "domain/diagnostics/exit_history_store.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

// What a guarded rendering route remembers across runs: its live session, its revert and its
// retries, and a judgement deferred until the exit records can be read. Times are wall-clock
// ms since the epoch.
struct OsdSelfHealState {
    qint64 activeSinceMs = 0; // 0: no live session
    int activeBuild = -1;
    QString revertReason; // empty: not reverted
    int revertBuild = -1;
    int retryCount = 0;
    bool userOff = false;
    int unconfirmedStreak = 0;
    qint64 deferredSinceMs = 0; // 0: nothing deferred
    qint64 deferredUntilMs = 0;
    int deferredBuild = -1;
    int deferredLaunches = 0;

    bool operator==(const OsdSelfHealState&) const = default;
    OsdSelfHealState clearDeferred() const;
    // "OsdSelfHealState(activeSinceMs: 0, ..., unconfirmedStreak: 0)", with ", deferred: since..
    // until@build xlaunches" while a judgement is deferred.
    QString toString() const;
};

// The eleven preference keys of one route, in field order, over a preferences store. Every
// operation catches its own failure, logs it under "OsdSelfHeal" and completes normally; a
// multi-key write that fails half-way leaves the keys written so far.
class OsdSelfHealStore {
public:
    static constexpr const char* kLogTag = "OsdSelfHeal";

    // The keys are `prefix` + "active_since_ms", ...; none is the shared store.
    explicit OsdSelfHealStore(QString prefix,
                              std::optional<SharedFuture<PreferencesStore*>> store = std::nullopt);
    // The route of the engine's OSD on the video plane's surface ("osd_plane_"), the one of the
    // OSD on a texture ("osd_texture_"), and T1's ("texture_libass_").
    static OsdSelfHealStore surfaceView(std::optional<SharedFuture<PreferencesStore*>> store = {});
    static OsdSelfHealStore texture(std::optional<SharedFuture<PreferencesStore*>> store = {});
    static OsdSelfHealStore textureLibass(std::optional<SharedFuture<PreferencesStore*>> store = {});

    QStringList keys() const;

    // An absent key gives the field's default; a value of another type, or an int field
    // beyond the int range, fails the load (which then yields the defaults).
    QCoro::Task<OsdSelfHealState> load() const;
    QCoro::Task<> save(OsdSelfHealState state) const;
    // The active build, then the active since.
    QCoro::Task<> markActiveSince(qint64 sinceMs, int build) const;
    // Saves the clean end of a live session; nothing when none was live.
    QCoro::Task<> confirmCleanExit(qint64 nowMs) const;
    // The revert build, then "canvas_unconfirmed": cut short, it reads as not reverted.
    QCoro::Task<> recordRevert(int build) const;
    // Everything but the active session back to its default.
    QCoro::Task<> clearUserOffAndRevert() const;

private:
    QString key(const char* field) const { return prefix_ + QLatin1String(field); }
    // Writes the values one after another, each awaited.
    QCoro::Task<> writeInOrder(std::vector<std::pair<QString, PreferenceValue>> values) const;
    SharedFuture<PreferencesStore*> opening() const;

    QString prefix_;
    std::optional<SharedFuture<PreferencesStore*>> store_;
};

// What is known of the process exits: complete (every exit up to now) without `seenThrough`,
// else only the exits before it.
struct OsdExitEvidence {
    std::vector<StoredExitRecord> records;
    std::optional<qint64> seenThrough;

    bool covers(qint64 startMs) const { return !seenThrough || startMs < *seenThrough; }
    // "complete(2)" or "partial(2, seen through 1500)".
    QString toString() const;
};

struct OsdStartupVerdict {
    OsdSelfHealState state;
    bool forcedOff = false;
    bool deferred = false;
    bool droppedDeferred = false;
};

// The state after a clean end at `nowMs`: no live session, no unconfirmed streak, and after a
// session of a minute or more no retries either.
OsdSelfHealState onOsdSessionEndedCleanly(const OsdSelfHealState& state, qint64 nowMs);

// "native_crash" for a "CRASH_NATIVE" exit, "anr" for "ANR", none for any other.
std::optional<QString> osdRevertReasonForExit(const StoredExitRecord& record);

// The earliest exit at or after `fromMs` and before `untilMs` (no bound when none); the first
// met among equal times.
std::optional<StoredExitRecord> firstExitInWindow(const std::vector<StoredExitRecord>& records,
                                                  qint64 fromMs, std::optional<qint64> untilMs);

// Judges the previous run at start: a crash or a hang inside a live session reverts the route,
// and without readable exit records two unconfirmed sessions in a row do ("no_confirm"); a
// revert of an older build is cleared for a retry at most twice. Pure.
OsdStartupVerdict decideOsdStartup(int build, const std::optional<OsdExitEvidence>& evidence,
                                   bool exitRecordsReadable, qint64 nowMs,
                                   const OsdSelfHealState& state);

// The evidence for judging sessions that began at `starts`: partial up to the exit history's
// watermark when that already covers them all; else complete once `captureWait` completes
// within `wait`, partial up to the watermark read again when it does not. None when the
// records cannot be read.
QCoro::Task<std::optional<OsdExitEvidence>> readOsdExitEvidenceFrom(
    std::vector<qint64> starts, std::function<SharedFuture<void>()> captureWait,
    std::chrono::milliseconds wait, CancellableTimerStarter timers = {},
    std::optional<SharedFuture<PreferencesStore*>> store = std::nullopt);

} // namespace kestro

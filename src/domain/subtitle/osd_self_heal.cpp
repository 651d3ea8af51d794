/*
 * Keeps a record of an OSD route's sessions and decides at start-up whether that route must stay
 * off. markActiveSince marks a session and confirmCleanExit removes the mark, so a mark found at
 * the next start means that no clean end was recorded. readOsdExitEvidenceFrom then gathers the
 * stored exit records, and decideOsdStartup weighs them against the loaded state and returns the
 * new state without saving it. The store's load, save and marking methods log their failures
 * instead of passing them on to the caller.
 */
#include "domain/subtitle/osd_self_heal.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <variant>

#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_store.h"
#include "toolkit/async/settles_within.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kOsdSelfHealTag = QString::fromLatin1(OsdSelfHealStore::kLogTag);
// A cleanly ended session of at least this length resets the retry count.
constexpr qint64 kRetryForgivenAfterMs = 60'000;
constexpr int kMaxRetries = 2;
constexpr int kUnconfirmedToRevert = 2;
// Counts the launch that defers a session as the first, so a session deferred by decideOsdStartup
// gets one more launch to be judged.
constexpr int kDeferredLaunches = 2;

// Only a missing key gives the fallback. A key that holds no integer throws, which makes load()
// drop the whole record for the defaults.
qint64 readLong(const PreferencesStore& store, const QString& key, qint64 fallback) {
    if (!store.containsKey(key))
        return fallback;
    const std::optional<qint64> value = store.getInt(key);
    if (!value)
        throw KestroError(key + QStringLiteral(" is not an int"));
    return *value;
}

int readInt(const PreferencesStore& store, const QString& key, int fallback) {
    const qint64 value = readLong(store, key, fallback);
    // Checked before the cast, because narrowing an out-of-range value would silently yield a
    // different build or count.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw KestroError(key + QStringLiteral(" is beyond the int range"));
    return static_cast<int>(value);
}

void warn(const char* operation, std::exception_ptr error) {
    fileLog().warning(kOsdSelfHealTag, QLatin1String(operation) + QStringLiteral(" failed: ") +
                                           describeException(error));
}

// The build a session's revert is recorded for: its own, or this one when it had none.
int sessionBuild(int recorded, int current) {
    // Builds below 1 count as unknown: a recorded -1 with current build 57 gives 57, while a
    // recorded 56 stays 56.
    return recorded < 1 ? current : recorded;
}

} // namespace

// Works on a copy and leaves the original alone. A deferredSinceMs of 0 is what marks the absence
// of a deferred session; the other three fields just return to their defaults.
OsdSelfHealState OsdSelfHealState::clearDeferred() const {
    OsdSelfHealState cleared = *this;
    cleared.deferredSinceMs = 0;
    cleared.deferredUntilMs = 0;
    cleared.deferredBuild = -1;
    cleared.deferredLaunches = 0;
    return cleared;
}

QString OsdSelfHealState::toString() const {
    QString text = QStringLiteral("OsdSelfHealState(activeSinceMs: %1, activeBuild: %2, "
                                  "revertReason: %3, revertBuild: %4, retryCount: %5, "
                                  "userOff: %6, unconfirmedStreak: %7")
                       .arg(activeSinceMs)
                       .arg(activeBuild)
                       .arg(revertReason)
                       .arg(revertBuild)
                       .arg(retryCount)
                       .arg(userOff ? QStringLiteral("true") : QStringLiteral("false"))
                       .arg(unconfirmedStreak);
    if (deferredSinceMs > 0) {
        text += QStringLiteral(", deferred: %1..%2@%3 x%4")
                    .arg(deferredSinceMs)
                    .arg(deferredUntilMs)
                    .arg(deferredBuild)
                    .arg(deferredLaunches);
    }
    return text + QStringLiteral(")");
}

OsdSelfHealStore::OsdSelfHealStore(QString prefix,
                                   std::optional<SharedFuture<PreferencesStore*>> store)
    : prefix_(std::move(prefix)), store_(std::move(store)) {}

// The three factories differ only in the prefix, which is what tells their records apart when they
// share one preferences store.
OsdSelfHealStore OsdSelfHealStore::surfaceView(std::optional<SharedFuture<PreferencesStore*>> store) {
    return OsdSelfHealStore(QStringLiteral("osd_plane_"), std::move(store));
}

OsdSelfHealStore OsdSelfHealStore::texture(std::optional<SharedFuture<PreferencesStore*>> store) {
    return OsdSelfHealStore(QStringLiteral("osd_texture_"), std::move(store));
}

OsdSelfHealStore OsdSelfHealStore::textureLibass(
    std::optional<SharedFuture<PreferencesStore*>> store) {
    return OsdSelfHealStore(QStringLiteral("texture_libass_"), std::move(store));
}

// Names the same eleven entries that save() writes and load() reads, so a field added to the state
// has to be added in all three places.
QStringList OsdSelfHealStore::keys() const {
    return {key("active_since_ms"),    key("active_build"),        key("revert_reason"),
            key("revert_build"),       key("retry_count"),         key("user_off"),
            key("unconfirmed_streak"), key("deferred_since_ms"),   key("deferred_until_ms"),
            key("deferred_build"),     key("deferred_launches")};
}

// Chosen anew on each call, so the shared store is not asked for until an operation first needs
// it.
SharedFuture<PreferencesStore*> OsdSelfHealStore::opening() const {
    return store_ ? *store_ : PreferencesStore::shared();
}

// Gives either the complete stored state or the plain defaults, never a mixture: one entry of the
// wrong type discards the values already read. The defaults hold no active session and no revert,
// so after a failed load decideOsdStartup finds nothing to judge.
QCoro::Task<OsdSelfHealState> OsdSelfHealStore::load() const {
    try {
        const SharedFuture<PreferencesStore*> opened = opening();
        const PreferencesStore* store = co_await opened;
        OsdSelfHealState state;
        state.activeSinceMs = readLong(*store, key("active_since_ms"), 0);
        state.activeBuild = readInt(*store, key("active_build"), -1);
        // The string is fetched only when the key exists, so an absent reason leaves the default
        // in place while one of another type is an error.
        if (store->containsKey(key("revert_reason"))) {
            const std::optional<QString> reason = store->getString(key("revert_reason"));
            if (!reason)
                throw KestroError(key("revert_reason") + QStringLiteral(" is not a string"));
            state.revertReason = *reason;
        }
        state.revertBuild = readInt(*store, key("revert_build"), -1);
        state.retryCount = readInt(*store, key("retry_count"), 0);
        if (store->containsKey(key("user_off"))) {
            const std::optional<bool> off = store->getBool(key("user_off"));
            if (!off)
                throw KestroError(key("user_off") + QStringLiteral(" is not a bool"));
            state.userOff = *off;
        }
        state.unconfirmedStreak = readInt(*store, key("unconfirmed_streak"), 0);
        state.deferredSinceMs = readLong(*store, key("deferred_since_ms"), 0);
        state.deferredUntilMs = readLong(*store, key("deferred_until_ms"), 0);
        state.deferredBuild = readInt(*store, key("deferred_build"), -1);
        state.deferredLaunches = readInt(*store, key("deferred_launches"), 0);
        co_return state;
    } catch (...) {
        fileLog().warning(kOsdSelfHealTag, QStringLiteral("load failed, using defaults: ") +
                                               describeException(std::current_exception()));
    }
    co_return OsdSelfHealState{};
}

// The state is taken by value because the coroutine can outlive the caller's variable while it
// waits for the store.
QCoro::Task<> OsdSelfHealStore::save(OsdSelfHealState state) const {
    try {
        QCoro::Task<> writing = writeInOrder({{key("active_since_ms"), state.activeSinceMs},
                                              {key("active_build"), qint64(state.activeBuild)},
                                              {key("revert_reason"), state.revertReason},
                                              {key("revert_build"), qint64(state.revertBuild)},
                                              {key("retry_count"), qint64(state.retryCount)},
                                              {key("user_off"), state.userOff},
                                              {key("unconfirmed_streak"),
                                               qint64(state.unconfirmedStreak)},
                                              {key("deferred_since_ms"), state.deferredSinceMs},
                                              {key("deferred_until_ms"), state.deferredUntilMs},
                                              {key("deferred_build"), qint64(state.deferredBuild)},
                                              {key("deferred_launches"),
                                               qint64(state.deferredLaunches)}});
        co_await std::move(writing);
    } catch (...) {
        warn("save", std::current_exception());
    }
}

// Each write is awaited before the next one starts, so the order of the list is the order of the
// writes. A failing write throws to the caller: entries before it are already written, those after
// it are not attempted. Callers rely on this to put the entry that gives the others their meaning
// last.
QCoro::Task<> OsdSelfHealStore::writeInOrder(std::vector<std::pair<QString, PreferenceValue>> values) const {
    const SharedFuture<PreferencesStore*> opened = opening();
    PreferencesStore* store = co_await opened;
    for (const std::pair<QString, PreferenceValue>& entry : values) {
        const QString& name = entry.first;
        // The visitor is not a coroutine itself; it starts the setter for the value's type and
        // hands back its task. The name it refers to lives in the by-value list, which lasts until
        // this coroutine ends.
        QCoro::Task<> writing = std::visit(
            [store, &name](const auto& v) -> QCoro::Task<> {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, bool>)
                    return store->setBool(name, v);
                else if constexpr (std::is_same_v<V, qint64>)
                    return store->setInt(name, v);
                else if constexpr (std::is_same_v<V, QString>)
                    return store->setString(name, v);
                else if constexpr (std::is_same_v<V, double>)
                    return store->setDouble(name, v);
                else
                    return store->setStringList(name, v);
            },
            entry.second);
        co_await std::move(writing);
    }
}

QCoro::Task<> OsdSelfHealStore::markActiveSince(qint64 sinceMs, int build) const {
    try {
        // The build goes first because a positive active_since_ms is what makes decideOsdStartup
        // see a session. If the run stops between the two writes with no earlier mark, there is
        // only a build, which is ignored; the other way round a session would be judged under a
        // stale build.
        QCoro::Task<> writing =
            writeInOrder({{key("active_build"), qint64(build)}, {key("active_since_ms"), sinceMs}});
        co_await std::move(writing);
    } catch (...) {
        warn("markActiveSince", std::current_exception());
    }
}

QCoro::Task<> OsdSelfHealStore::confirmCleanExit(qint64 nowMs) const {
    try {
        QCoro::Task<OsdSelfHealState> loading = load();
        const OsdSelfHealState state = co_await std::move(loading);
        // A failed load also ends here, since it yields a start of 0, so the defaults are not
        // written over the stored record.
        if (state.activeSinceMs < 1)
            co_return;
        QCoro::Task<> saving = save(onOsdSessionEndedCleanly(state, nowMs));
        co_await std::move(saving);
    } catch (...) {
        warn("confirmCleanExit", std::current_exception());
    }
}

QCoro::Task<> OsdSelfHealStore::recordRevert(int build) const {
    try {
        // The build precedes the reason because a non-empty reason is what puts a revert in force.
        // A reason stored beside the default build of -1 would look like an old revert, and the
        // next start could lift it as a retry.
        QCoro::Task<> writing = writeInOrder({{key("revert_build"), qint64(build)},
                                              {key("revert_reason"),
                                               QStringLiteral("canvas_unconfirmed")}});
        co_await std::move(writing);
    } catch (...) {
        warn("recordRevert", std::current_exception());
    }
}

// Gives the route a fresh start by also resetting the retries, the streak and the deferred
// session. The active mark is left out, so a session already marked can still be confirmed or
// judged.
QCoro::Task<> OsdSelfHealStore::clearUserOffAndRevert() const {
    try {
        QCoro::Task<> writing = writeInOrder({{key("user_off"), false},
                                              {key("revert_reason"), QString()},
                                              {key("revert_build"), qint64(-1)},
                                              {key("retry_count"), qint64(0)},
                                              {key("unconfirmed_streak"), qint64(0)},
                                              {key("deferred_since_ms"), qint64(0)},
                                              {key("deferred_until_ms"), qint64(0)},
                                              {key("deferred_build"), qint64(-1)},
                                              {key("deferred_launches"), qint64(0)}});
        co_await std::move(writing);
    } catch (...) {
        warn("clearUserOffAndRevert", std::current_exception());
    }
}

QString OsdExitEvidence::toString() const {
    if (!seenThrough)
        return QStringLiteral("complete(%1)").arg(records.size());
    return QStringLiteral("partial(%1, seen through %2)").arg(records.size()).arg(*seenThrough);
}

// Removes the session's mark and its unconfirmed streak but keeps an existing revert. For a
// session started at 1,000, an end at 61,000 lasts exactly 60,000 ms and clears the retry count;
// an end at 60,999 keeps it. Without an active session the state comes back unchanged.
OsdSelfHealState onOsdSessionEndedCleanly(const OsdSelfHealState& state, qint64 nowMs) {
    if (state.activeSinceMs < 1)
        return state;
    OsdSelfHealState ended = state;
    ended.activeSinceMs = 0;
    ended.activeBuild = -1;
    ended.unconfirmedStreak = 0;
    if (nowMs - state.activeSinceMs >= kRetryForgivenAfterMs)
        ended.retryCount = 0;
    return ended;
}

std::optional<QString> osdRevertReasonForExit(const StoredExitRecord& record) {
    if (record.reasonName == u"CRASH_NATIVE")
        return QStringLiteral("native_crash");
    if (record.reasonName == u"ANR")
        return QStringLiteral("anr");
    // Any other kind of exit is no ground for a revert.
    return std::nullopt;
}

// The window includes fromMs and excludes untilMs; without untilMs it is open-ended. The records
// may come in any order: for times 50, 120 and 90 with a window from 60 to 120 the answer is 90,
// as 50 is too early and 120 is already outside. Of two records with the same time the first in
// the list is kept.
std::optional<StoredExitRecord> firstExitInWindow(const std::vector<StoredExitRecord>& records,
                                                  qint64 fromMs, std::optional<qint64> untilMs) {
    std::optional<StoredExitRecord> first;
    for (const StoredExitRecord& record : records) {
        if (record.timestampMs < fromMs || (untilMs && record.timestampMs >= *untilMs))
            continue;
        if (!first || record.timestampMs < first->timestampMs)
            first = record;
    }
    return first;
}

namespace {
// Only the earliest exit in the window counts. If that one is harmless, a later crash in the same
// window gives no reason.
std::optional<QString> revertReasonOfWindow(const OsdExitEvidence& evidence, qint64 fromMs,
                                            std::optional<qint64> untilMs) {
    const std::optional<StoredExitRecord> first =
        firstExitInWindow(evidence.records, fromMs, untilMs);
    return first ? osdRevertReasonForExit(*first) : std::nullopt;
}
} // namespace

// Judges a deferred session first, then the one still marked active, then adopts the finding, and
// last considers a retry. The order matters: the deferred fields must be settled before the active
// session may take them over, and the retry step must see a revert found in this same call. The
// caller's state is not modified; the result is in verdict.state.
OsdStartupVerdict decideOsdStartup(int build, const std::optional<OsdExitEvidence>& evidence,
                                   bool exitRecordsReadable, qint64 nowMs,
                                   const OsdSelfHealState& loaded) {
    OsdStartupVerdict verdict;
    OsdSelfHealState state = loaded;
    std::optional<QString> reason;
    int reasonBuild = -1;
    // A later session's finding replaces an earlier one's unless it is of an older build.
    const auto found = [&](std::optional<QString> candidate, int candidateBuild) {
        if (!candidate)
            return;
        if (!reason || candidateBuild >= reasonBuild) {
            reason = std::move(candidate);
            reasonBuild = candidateBuild;
        }
    };

    if (state.deferredSinceMs > 0) {
        // Partial evidence that reaches no further than the session's start cannot say how it
        // ended. Seen through 500, a start at 500 is not judgeable, but one at 499 is.
        const bool unjudgeable = !exitRecordsReadable || !evidence ||
                                 (evidence->seenThrough &&
                                  *evidence->seenThrough <= state.deferredSinceMs);
        if (unjudgeable) {
            // A stored count of 1 gives 1 + 1 < 2, which is false, so the session is dropped
            // unjudged. Only a count below 1 earns another launch.
            if (state.deferredLaunches + 1 < kDeferredLaunches) {
                ++state.deferredLaunches;
            } else {
                state = state.clearDeferred();
                verdict.droppedDeferred = true;
            }
        } else {
            // The upper bound is the time of the launch that deferred the session, which keeps
            // exits of later sessions from being blamed on it.
            found(revertReasonOfWindow(*evidence, state.deferredSinceMs, state.deferredUntilMs),
                  sessionBuild(state.deferredBuild, build));
            state = state.clearDeferred();
        }
    }

    if (state.activeSinceMs > 0) {
        int streak = 0;
        if (exitRecordsReadable) {
            // The exit records are readable but do not cover this session yet, so it moves to the
            // deferred fields for the next launch. The window is closed at nowMs, and the launch
            // count starts at 1 because this launch has already tried.
            if (!evidence ||
                (evidence->seenThrough && *evidence->seenThrough <= state.activeSinceMs)) {
                state.deferredSinceMs = state.activeSinceMs;
                state.deferredUntilMs = nowMs;
                state.deferredBuild = state.activeBuild;
                state.deferredLaunches = 1;
                verdict.deferred = true;
            } else {
                found(revertReasonOfWindow(*evidence, state.activeSinceMs, std::nullopt),
                      sessionBuild(state.activeBuild, build));
            }
        } else {
            // Without exit records a missing confirmation is the only sign of trouble, and one
            // alone is not enough. The first such session stores a streak of 1, the second reaches
            // 2, reports no_confirm and starts the count again. Where records are readable the
            // streak falls back to 0.
            streak = state.unconfirmedStreak + 1;
            if (streak >= kUnconfirmedToRevert) {
                found(QStringLiteral("no_confirm"), sessionBuild(state.activeBuild, build));
                streak = 0;
            }
        }
        // The session has now been judged, deferred or counted, so its mark goes; otherwise the
        // next start would handle it a second time.
        state.activeSinceMs = 0;
        state.activeBuild = -1;
        state.unconfirmedStreak = streak;
    }

    // A finding of an older build does not replace a revert recorded for a newer one.
    if (reason && (state.revertReason.isEmpty() || reasonBuild >= state.revertBuild)) {
        state.revertReason = *reason;
        state.revertBuild = reasonBuild;
    }
    // A newer build gets another try at a reverted route, at most twice until the count is reset.
    // With a revert of build 41 and no retries used, build 42 clears it and stores 1; a revert on
    // 42 is cleared by build 43, which stores 2; a revert on 43 then stays in build 44. A revert
    // of the running build is kept because 42 < 42 is false, and a route the user turned off is
    // not retried.
    if (!state.revertReason.isEmpty() && !state.userOff && state.revertBuild < build &&
        state.retryCount < kMaxRetries) {
        state.revertReason.clear();
        state.revertBuild = -1;
        ++state.retryCount;
    }
    verdict.state = state;
    // Reflects the revert alone, after a possible retry; userOff is not part of it.
    verdict.forcedOff = !state.revertReason.isEmpty();
    return verdict;
}

// Gets the exit records by the quickest way that covers all given session starts, and waits for
// the capture only when the stored ones do not. Evidence without a mark is complete, evidence with
// one is good up to that time, and nullopt means reading failed. The parameters are taken by value
// so that they survive the suspensions.
QCoro::Task<std::optional<OsdExitEvidence>> readOsdExitEvidenceFrom(
    std::vector<qint64> starts, std::function<SharedFuture<void>()> captureWait,
    std::chrono::milliseconds wait, CancellableTimerStarter timers,
    std::optional<SharedFuture<PreferencesStore*>> store) {
    try {
        // all_of is true for an empty list, so without this check no starts at all would skip the
        // wait for the capture.
        if (!starts.empty()) {
            QCoro::Task<qint64> reading = ExitHistoryStore::capturedThroughMs(store);
            const qint64 through = co_await std::move(reading);
            // The strict comparison matches decideOsdStartup, which cannot judge a session whose
            // start equals the mark. Starts 100 and 200 are covered by a mark of 201 but not by
            // 200.
            if (std::all_of(starts.begin(), starts.end(),
                            [through](qint64 start) { return start < through; })) {
                QCoro::Task<std::vector<StoredExitRecord>> loading = ExitHistoryStore::loadStored();
                std::vector<StoredExitRecord> records = co_await std::move(loading);
                co_return OsdExitEvidence{std::move(records), through};
            }
        }
        const SharedFuture<void> capture = captureWait();
        QCoro::Task<bool> waiting = settlesWithin(wait, std::move(timers), capture);
        bool captured = co_await std::move(waiting);
        if (captured) {
            try {
                // Settling in time may also mean that the capture failed. Awaiting it again brings
                // out its exception, so that a failed capture is not passed off as complete
                // evidence.
                co_await capture;
            } catch (...) {
                captured = false;
            }
        }
        QCoro::Task<std::vector<StoredExitRecord>> loading = ExitHistoryStore::loadStored();
        std::vector<StoredExitRecord> records = co_await std::move(loading);
        if (captured)
            co_return OsdExitEvidence{std::move(records), std::nullopt};
        // The mark is read afresh, since the capture may have moved it during the wait.
        QCoro::Task<qint64> rereading = ExitHistoryStore::capturedThroughMs(store);
        const qint64 through = co_await std::move(rereading);
        co_return OsdExitEvidence{std::move(records), through};
    } catch (...) {
        // decideOsdStartup treats missing evidence as not judgeable, so a failure here defers a
        // session rather than reverting the route.
        co_return std::nullopt;
    }
}

} // namespace kestro

/*
 * Decides whether the thumbnail engine may run in this launch, from marker files found on disk and
 * a tally kept in preferences. evaluate() does the work once and shares the answer: run() takes
 * and deletes the markers, reads the stored state, passes both to decideThumbnailSelfHeal(), which
 * does no I/O, and writes the new state back. Until that write has finished, recordSuccess() does
 * nothing and nextMarkerPath() has no path to give, so evaluate() has to complete first. Strikes
 * cost launches without the engine, and enough recorded successes clear them again. A
 * std::exception on the way leaves the engine allowed.
 */
#include "domain/thumbnail/thumbnail_self_heal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_store.h"
#include "core/startup/build_number.h"
#include "core/storage/app_storage.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kSelfHealTag = QStringLiteral("Thumbnail");
// Shared by nextMarkerPath(), which builds names from it, and takeMarkers(), which finds files by
// it; a marker under another prefix would never be picked up.
const QString kMarkerPrefix = QStringLiteral("thumb_engine_inflight_");
// Unconfirmed ends needed in a row for one strike: the first only sets the streak to 1, the second
// strikes and sets it back to 0.
constexpr int kUnconfirmedForStrike = 2;
// A deferral is stored with a count of 1, so if the next launch cannot judge it either, 1 + 1 < 2
// fails and it is dropped.
constexpr int kThumbnailDeferredLaunches = 2;
constexpr int kFirstStrikeFallback = 3;

namespace SelfHealKeys {
// These names are the stored format: renaming one makes its old value read as absent, which for
// the strike count means zero.
const QString build = QStringLiteral("thumb_self_heal.build");
const QString strikes = QStringLiteral("thumb_self_heal.strikes");
const QString fallbackLeft = QStringLiteral("thumb_self_heal.fallback_left");
const QString unconfirmedStreak = QStringLiteral("thumb_self_heal.unconfirmed_streak");
const QString deferredSince = QStringLiteral("thumb_self_heal.deferred_since_ms");
const QString deferredUntil = QStringLiteral("thumb_self_heal.deferred_until_ms");
const QString deferredLaunches = QStringLiteral("thumb_self_heal.deferred_launches");
const QString deferredPid = QStringLiteral("thumb_self_heal.deferred_pid");
const QString lastRunMadeThumbnails = QStringLiteral("thumb_self_heal.last_run_made_thumbnails");
} // namespace SelfHealKeys

// Thrown when a key exists but does not yield the expected type, so that a damaged tally is not
// mistaken for an empty one.
class WrongPreferenceType : public KestroError {
public:
    explicit WrongPreferenceType(const QString& key)
        : KestroError(QStringLiteral("preference %1 has another type").arg(key)) {}
};

// A strike counts at once, an excused end clears the unconfirmed streak, and an unconfirmed end
// counts only when it repeats.
enum class SelfHealKind { strike, excused, unconfirmed };
struct SelfHealVerdict {
    SelfHealKind kind;
    QString text;
};

// Native crashes and ANRs are the engine's fault; the rest of the exit reasons are not.
bool revertsEngine(const QString& reason) {
    return reason == QLatin1String("CRASH_NATIVE") || reason == QLatin1String("ANR");
}

// Importance must lie in 1 to 200; 0 is left out, so a record without a positive importance is
// excused instead of feeding the streak.
bool foregroundLowMemory(const ThumbnailExitRecord& record) {
    return record.reason == QLatin1String("LOW_MEMORY") && record.importance > 0 &&
           record.importance <= 200;
}

// Finds how the process that left a marker ended. Process ids get reused, so of the records with
// this pid only the earliest at or after startMs counts; endMs, when given, is exclusive. With
// startMs 1000 and records of that pid at 900, 1500 and 4000, the one at 1500 is judged. No match
// is excused, not struck.
SelfHealVerdict judgePid(const std::vector<ThumbnailExitRecord>& records, std::int64_t startMs,
                 std::int64_t pid, std::optional<std::int64_t> endMs) {
    const ThumbnailExitRecord* earliest = nullptr;
    for (const ThumbnailExitRecord& record : records) {
        if (record.pid != pid || record.timestampMs < startMs || (endMs && record.timestampMs >= *endMs))
            continue;
        if (!earliest || record.timestampMs < earliest->timestampMs)
            earliest = &record;
    }
    if (!earliest)
        return {SelfHealKind::excused, QStringLiteral("excused:unrecorded_exit")};
    const QString text = earliest->reason + QLatin1Char('/') + QString::number(earliest->importance);
    if (revertsEngine(earliest->reason))
        return {SelfHealKind::strike, QStringLiteral("strike:") + text};
    if (foregroundLowMemory(*earliest))
        return {SelfHealKind::unconfirmed, text};
    return {SelfHealKind::excused, QStringLiteral("excused:") + text};
}

QString selfHealEvidenceText(const std::optional<ThumbnailExitEvidence>& evidence) {
    return evidence ? evidence->toString() : QStringLiteral("null");
}

// The decision's running tally.
struct SelfHealTally {
    ThumbnailSelfHealState state;
    QStringList items;
    int strikes = 0;

    // Extends the streak or converts it into a strike. With a stored streak of 0, n is 1 and the
    // item ends in 1/2; with a stored 1, n is 2, which is no longer below the limit, so a strike
    // is added and the streak restarts.
    void unconfirmed(const QString& reason, const QString& prefix = {}) {
        const std::int64_t n = state.unconfirmedStreak + 1;
        if (n < kUnconfirmedForStrike) {
            items << prefix + (reason == QLatin1String("unreadable")
                                   ? QStringLiteral("unreadable:%1/%2").arg(n).arg(kUnconfirmedForStrike)
                                   : QStringLiteral("unconfirmed:%1 %2/%3")
                                         .arg(reason)
                                         .arg(n)
                                         .arg(kUnconfirmedForStrike));
            state.unconfirmedStreak = n;
            return;
        }
        ++strikes;
        items << prefix + QStringLiteral("strike:%1(%2 in a row)").arg(reason).arg(n);
        state.unconfirmedStreak = 0;
    }

    void apply(const SelfHealVerdict& verdict, const QString& prefix = {}) {
        switch (verdict.kind) {
        case SelfHealKind::strike:
            ++strikes;
            items << prefix + verdict.text;
            // A confirmed verdict of either kind breaks the run of unconfirmed ends, which must be
            // consecutive to count.
            state.unconfirmedStreak = 0;
            break;
        case SelfHealKind::excused:
            items << prefix + verdict.text;
            state.unconfirmedStreak = 0;
            break;
        case SelfHealKind::unconfirmed:
            unconfirmed(verdict.text, prefix);
            break;
        }
    }
};

// A missing key reads as 0, the first-launch value, while a value of another type throws.
std::int64_t readSelfHealInt(PreferencesStore& prefs, const QString& key) {
    if (!prefs.containsKey(key))
        return 0;
    const std::optional<qint64> value = prefs.getInt(key);
    if (!value)
        throw WrongPreferenceType(key);
    return *value;
}

} // namespace

QString ThumbnailMarker::toString() const {
    return QStringLiteral("marker(build %1, since %2, pid %3)").arg(build).arg(sinceMs).arg(pid);
}

// Returns a changed copy, so callers must assign the result. All four fields go together because
// deferredSinceMs > 0 alone marks a deferral as pending.
ThumbnailSelfHealState ThumbnailSelfHealState::clearDeferred() const {
    ThumbnailSelfHealState copy = *this;
    copy.deferredSinceMs = copy.deferredUntilMs = copy.deferredLaunches = copy.deferredPid = 0;
    return copy;
}

QString ThumbnailSelfHealState::toString() const {
    QString text = QStringLiteral("build=%1 strikes=%2 fallbackLeft=%3")
                       .arg(build)
                       .arg(strikes)
                       .arg(fallbackLeft);
    if (unconfirmedStreak >= 1)
        text += QStringLiteral(" unconfirmed=%1").arg(unconfirmedStreak);
    if (deferredSinceMs >= 1)
        text += QStringLiteral(" deferred=%1..%2 pid=%3 x%4")
                    .arg(deferredSinceMs)
                    .arg(deferredUntilMs)
                    .arg(deferredPid)
                    .arg(deferredLaunches);
    if (lastRunMadeThumbnails)
        text += QStringLiteral(" lastRunMadeThumbnails");
    return text;
}

QString ThumbnailExitEvidence::toString() const {
    return QStringLiteral("evidence(%1 records, complete until %2)")
        .arg(records.size())
        .arg(completeUntilMs ? QString::number(*completeUntilMs) : QStringLiteral("now"));
}

// Works in a fixed order: the deferral from an earlier launch, then the new marker, then the
// strikes, then the permission. The earlier deferral comes first because a newly deferred marker
// overwrites the same four fields, and because the streak has to grow in the order the runs
// happened.
ThumbnailSelfHealDecision decideThumbnailSelfHeal(const ThumbnailSelfHealState& stored,
                                                  const QString& build,
                                                  const std::optional<ThumbnailExitEvidence>& evidence,
                                                  bool evidenceReadable,
                                                  const std::optional<ThumbnailMarker>& marker,
                                                  std::int64_t nowMs) {
    // A state stored by another build is discarded whole, so a new build starts without strikes,
    // fallback or deferral.
    SelfHealTally tally{stored.build == build ? stored : ThumbnailSelfHealState{.build = build}};
    // An alias into the tally: the tally's methods and the direct assignments below edit the same
    // state.
    ThumbnailSelfHealState& state = tally.state;

    if (state.deferredSinceMs > 0) {
        // The records must reach past the moment the marker was made; without completeUntilMs they
        // count as complete up to now.
        const bool judgeable = evidenceReadable && evidence &&
                               (!evidence->completeUntilMs ||
                                *evidence->completeUntilMs > state.deferredSinceMs);
        if (state.deferredPid <= 0) {
            tally.items << QStringLiteral("earlier dropped:no_pid");
            state = state.clearDeferred();
        } else if (judgeable) {
            // The upper bound is the time at which the marker was deferred, so an exit of a later
            // process with the same pid is not blamed on the earlier run.
            tally.apply(judgePid(evidence->records, state.deferredSinceMs, state.deferredPid,
                                 state.deferredUntilMs),
                        QStringLiteral("earlier "));
            state = state.clearDeferred();
        } else if (state.deferredLaunches + 1 < kThumbnailDeferredLaunches) {
            tally.items << QStringLiteral("earlier deferred:") + selfHealEvidenceText(evidence);
            ++state.deferredLaunches;
        } else {
            tally.items << QStringLiteral("earlier dropped:unjudged");
            state = state.clearDeferred();
        }
    }

    // A marker that names another build says nothing about this one and is ignored, while one
    // without a readable build still counts.
    const bool markerCounts = marker && (marker->build.isEmpty() || marker->build == build);
    if (markerCounts) {
        // Without a start time and a pid no exit record can be matched, so such a marker adds to
        // the streak instead of being judged.
        if (!evidenceReadable || marker->sinceMs <= 0 || marker->pid <= 0) {
            tally.unconfirmed(QStringLiteral("unreadable"));
        } else if (!evidence ||
                   (evidence->completeUntilMs && *evidence->completeUntilMs <= marker->sinceMs)) {
            tally.items << QStringLiteral("deferred:") + selfHealEvidenceText(evidence);
            // Saves what judgePid() will need on a later launch, since the marker file itself is
            // already deleted by then.
            state.deferredSinceMs = marker->sinceMs;
            state.deferredUntilMs = nowMs;
            state.deferredLaunches = 1;
            state.deferredPid = marker->pid;
            // The end is still open, so it must not join with an earlier unconfirmed end to make a
            // strike.
            state.unconfirmedStreak = 0;
        } else {
            tally.apply(judgePid(evidence->records, marker->sinceMs, marker->pid, std::nullopt));
        }
    } else if (state.lastRunMadeThumbnails && state.unconfirmedStreak > 0) {
        // Reached only without a counting marker: a run that made thumbnails and left none behind
        // breaks the streak.
        tally.items << QStringLiteral("streak_reset:clean_run");
        state.unconfirmedStreak = 0;
    }

    // The first strike sets three fallback launches, any further one sets -1. Two strikes in one
    // decision on a state without strikes therefore end at -1 directly.
    for (int i = 0; i < tally.strikes; ++i) {
        ++state.strikes;
        state.fallbackLeft = state.strikes == 1 ? kFirstStrikeFallback : -1;
    }
    // Taken before the countdown below, so the launch that strikes is itself the first fallback.
    // From 3, the values seen here are 3, 2 and 1, all refused, and the fourth launch sees 0 and
    // is allowed. A value of -1 is never counted down and lasts until the build changes.
    const bool allowed = state.fallbackLeft == 0;
    // Cleared for the run now starting; recordSuccess() sets it again once a thumbnail is made.
    state.lastRunMadeThumbnails = false;
    if (state.fallbackLeft > 0)
        --state.fallbackLeft;
    return {allowed, state, tally.strikes > 0, tally.items.join(QStringLiteral("; "))};
}

// Leaves the state alone while a fallback is pending or permanent, so successes cannot shorten it.
// After forgiveness the next strike counts as a first one again and costs three launches, not all
// of them.
ThumbnailSelfHealState forgiveThumbnailStrikes(const ThumbnailSelfHealState& state) {
    if (state.fallbackLeft != 0)
        return state;
    ThumbnailSelfHealState copy = state;
    copy.strikes = 0;
    copy.unconfirmedStreak = 0;
    return copy;
}

// Absent keys keep their defaults, so an empty store gives a fresh state; one wrongly typed value
// fails the whole read.
ThumbnailSelfHealState PrefsThumbnailSelfHealStore::read() {
    ThumbnailSelfHealState state;
    if (prefs_.containsKey(SelfHealKeys::build)) {
        const std::optional<QString> build = prefs_.getString(SelfHealKeys::build);
        if (!build)
            throw WrongPreferenceType(SelfHealKeys::build);
        state.build = *build;
    }
    state.strikes = readSelfHealInt(prefs_, SelfHealKeys::strikes);
    state.fallbackLeft = readSelfHealInt(prefs_, SelfHealKeys::fallbackLeft);
    state.unconfirmedStreak = readSelfHealInt(prefs_, SelfHealKeys::unconfirmedStreak);
    state.deferredSinceMs = readSelfHealInt(prefs_, SelfHealKeys::deferredSince);
    state.deferredUntilMs = readSelfHealInt(prefs_, SelfHealKeys::deferredUntil);
    state.deferredLaunches = readSelfHealInt(prefs_, SelfHealKeys::deferredLaunches);
    state.deferredPid = readSelfHealInt(prefs_, SelfHealKeys::deferredPid);
    if (prefs_.containsKey(SelfHealKeys::lastRunMadeThumbnails)) {
        const std::optional<bool> made = prefs_.getBool(SelfHealKeys::lastRunMadeThumbnails);
        if (!made)
            throw WrongPreferenceType(SelfHealKeys::lastRunMadeThumbnails);
        state.lastRunMadeThumbnails = *made;
    }
    return state;
}

// The state is taken by value so that it lives in the coroutine's frame across the suspensions
// between the keys.
QCoro::Task<> PrefsThumbnailSelfHealStore::write(ThumbnailSelfHealState state) {
    co_await prefs_.setString(SelfHealKeys::build, state.build);
    co_await prefs_.setInt(SelfHealKeys::strikes, state.strikes);
    co_await prefs_.setInt(SelfHealKeys::fallbackLeft, state.fallbackLeft);
    co_await prefs_.setInt(SelfHealKeys::unconfirmedStreak, state.unconfirmedStreak);
    co_await prefs_.setInt(SelfHealKeys::deferredSince, state.deferredSinceMs);
    co_await prefs_.setInt(SelfHealKeys::deferredUntil, state.deferredUntilMs);
    co_await prefs_.setInt(SelfHealKeys::deferredLaunches, state.deferredLaunches);
    co_await prefs_.setInt(SelfHealKeys::deferredPid, state.deferredPid);
    co_await prefs_.setBool(SelfHealKeys::lastRunMadeThumbnails, state.lastRunMadeThumbnails);
}

ThumbnailSelfHeal::ThumbnailSelfHeal(std::shared_ptr<ThumbnailSelfHealStore> store,
                                     Providers providers)
    : store_(std::move(store)), providers_(std::move(providers)) {}

std::unique_ptr<ThumbnailSelfHeal> ThumbnailSelfHeal::forApp(PreferencesStore& prefs) {
    return std::make_unique<ThumbnailSelfHeal>(
        std::make_shared<PrefsThumbnailSelfHealStore>(prefs),
        Providers{
            [] { return QDir(AppStorage::platformCacheDirectory()).filePath(QStringLiteral("thumb_engine")); },
            [] { return QString::number(appBuildNumber()); },
            [] { return QDateTime::currentMSecsSinceEpoch(); },
        });
}

// The future is stored before it is awaited, so concurrent callers share one run. A second run
// would find the markers gone and use up another fallback launch.
QCoro::Task<bool> ThumbnailSelfHeal::evaluate() {
    if (!memo_)
        memo_ = SharedFuture<bool>::fromTask(run());
    co_return co_await *memo_;
}

QCoro::Task<bool> ThumbnailSelfHeal::run() {
    // A copy of the flag outlives this object, so it can still be read after the write has
    // suspended.
    const std::shared_ptr<bool> alive = alive_;
    try {
        const QString directory = providers_.markerDirectory();
        if (!QDir().mkpath(directory))
            throw KestroError(QStringLiteral("cannot create the marker directory"));
        const QString build = providers_.build();
        const std::optional<ThumbnailMarker> marker = takeMarkers(directory);
        const ThumbnailSelfHealState stored = store_->read();
        const ThumbnailSelfHealHost host = providers_.host;
        const ThumbnailSelfHealDecision decision =
            decideThumbnailSelfHeal(stored, build, std::nullopt, host.exitRecordsReadable, marker,
                                    providers_.clockMs());
        co_await store_->write(decision.state);
        // Past this point members are touched, so a coroutine that outlived its owner returns the
        // answer from its own frame instead.
        if (!*alive)
            co_return decision.allowed;
        build_ = build;
        // Set only after the state is stored; this is what switches recordSuccess() on.
        state_ = decision.state;
        markerDirectory_ = directory;
        // An uneventful launch with the engine allowed logs nothing; a strike or a refusal is
        // logged as a warning, the rest as info.
        if (!decision.liveness.isEmpty() || !decision.allowed) {
            QString message = QStringLiteral("self-heal: ");
            if (!decision.liveness.isEmpty())
                message += QStringLiteral("liveness=\"%1\" ").arg(decision.liveness);
            message += decision.allowed ? QStringLiteral("engine allowed")
                                        : QStringLiteral("system decoder for this launch");
            message += QStringLiteral(" (%1) (null, %2)").arg(decision.state.toString(), host.toString());
            if (!decision.struck && decision.allowed)
                FileLogService::instance().info(kSelfHealTag, message);
            else
                FileLogService::instance().warning(kSelfHealTag, message);
        }
        co_return decision.allowed;
    } catch (const std::exception& error) {
        // Without a directory nextMarkerPath() returns nothing, so no markers are named for a
        // launch whose tally could not be kept. The flag is checked because the failure may arrive
        // after the suspension.
        if (*alive)
            markerDirectory_.reset();
        FileLogService::instance().warning(
            kSelfHealTag, QStringLiteral("self-heal unavailable, running without it: ") +
                      QString::fromUtf8(error.what()));
        // A failure of the bookkeeping must not cost the user the engine, so it counts as
        // permission.
        co_return true;
    }
}

// Folds all markers into one summary and deletes them, so several files left by one run count as
// one event. The time and pid come from the file with the oldest valid modification time, the
// build from the first file that names one. Files modified at 7000 and 5000 give sinceMs 5000 and
// the pid of the second.
std::optional<ThumbnailMarker> ThumbnailSelfHeal::takeMarkers(const QString& directory) const {
    const QFileInfoList files =
        QDir(directory).entryInfoList({kMarkerPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    if (files.isEmpty())
        return std::nullopt;
    ThumbnailMarker summary;
    for (const QFileInfo& info : files) {
        std::int64_t pid = 0;
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly)) {
            const QStringList lines =
                QString::fromUtf8(file.readAll()).trimmed().split(QLatin1Char('\n'));
            // The first line holds the build, the second the pid; a missing or malformed pid
            // becomes 0, which the decision treats as unreadable.
            const QString build = lines.value(0).trimmed();
            if (summary.build.isEmpty() && !build.isEmpty())
                summary.build = build;
            if (lines.size() >= 2) {
                bool ok = false;
                pid = lines[1].trimmed().toLongLong(&ok);
                if (!ok)
                    pid = 0;
            }
            file.close();
        }
        const std::int64_t modified = info.lastModified().toMSecsSinceEpoch();
        // A sinceMs of 0 means no time found yet, which is why times below 1 are not accepted.
        if (info.lastModified().isValid() && modified >= 1 &&
            (summary.sinceMs == 0 || modified < summary.sinceMs)) {
            summary.sinceMs = modified;
            summary.pid = pid;
        }
        // Removed even if it could not be read, so that a broken marker is not counted again at
        // each launch.
        QFile::remove(info.filePath());
    }
    return summary;
}

// Called per success, but writes only when the state changes: at the first success, which sets the
// flag, and possibly at the one that reaches kForgiveAfter.
void ThumbnailSelfHeal::recordSuccess() {
    if (!state_)
        return;
    ++successes_;
    ThumbnailSelfHealState next = *state_;
    next.lastRunMadeThumbnails = true;
    if (successes_ >= kForgiveAfter && !forgiven_) {
        // Set even if a pending fallback makes forgiveThumbnailStrikes() return the state
        // unchanged; forgiveness is tried once per object.
        forgiven_ = true;
        next = forgiveThumbnailStrikes(next);
    }
    if (next == *state_)
        return;
    state_ = next;
    // The task captures the shared store and a copy of the state, not this object, so the write
    // does not depend on its lifetime. A failed write is only logged.
    spawn(
        [store = store_, next]() -> QCoro::Task<> {
            try {
                co_await store->write(next);
            } catch (const std::exception& error) {
                FileLogService::instance().warning(
                    kSelfHealTag, QStringLiteral("self-heal: could not store the clean run: ") +
                              QString::fromUtf8(error.what()));
            }
        },
        QStringLiteral("ThumbnailSelfHeal"));
}

// Each call uses up a number, so paths handed out by one object differ and thumbnails in progress
// at the same time can have a marker each.
std::optional<QString> ThumbnailSelfHeal::nextMarkerPath() {
    if (!markerDirectory_)
        return std::nullopt;
    return QDir(*markerDirectory_).filePath(kMarkerPrefix + QString::number(markerCounter_++));
}

} // namespace kestro

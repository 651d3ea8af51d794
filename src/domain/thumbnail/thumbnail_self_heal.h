#pragma once

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/async/shared_future.h"

namespace kestro {

class PreferencesStore;

// What the in-flight markers left by an earlier run say: the first non-empty build line, the
// earliest positive modification time (ms) and the process id of the file that gave it.
struct ThumbnailMarker {
    QString build;
    std::int64_t sinceMs = 0;
    std::int64_t pid = 0;
    QString toString() const; // "marker(build 7, since 1700, pid 42)"
    bool operator==(const ThumbnailMarker&) const = default;
};

// The self-heal's record across launches.
struct ThumbnailSelfHealState {
    QString build;
    std::int64_t strikes = 0;
    // Launches still to run on the system decoder; -1 for the rest of this build.
    std::int64_t fallbackLeft = 0;
    std::int64_t unconfirmedStreak = 0;
    std::int64_t deferredSinceMs = 0;
    std::int64_t deferredUntilMs = 0;
    std::int64_t deferredLaunches = 0;
    std::int64_t deferredPid = 0;
    bool lastRunMadeThumbnails = false;

    ThumbnailSelfHealState clearDeferred() const;
    QString toString() const;
    bool operator==(const ThumbnailSelfHealState&) const = default;
};

// One stored process exit, as exit evidence carries it.
struct ThumbnailExitRecord {
    std::int64_t timestampMs = 0;
    QString reason;
    int importance = 0;
    std::int64_t pid = 0;
    bool operator==(const ThumbnailExitRecord&) const = default;
};

// The stored exits and the time up to which they are known complete (none: complete).
struct ThumbnailExitEvidence {
    std::vector<ThumbnailExitRecord> records;
    std::optional<std::int64_t> completeUntilMs;
    QString toString() const;
    bool operator==(const ThumbnailExitEvidence&) const = default;
};

struct ThumbnailSelfHealDecision {
    bool allowed = true;
    ThumbnailSelfHealState state;
    bool struck = false;
    QString liveness; // the verdict items joined with "; "
    bool operator==(const ThumbnailSelfHealDecision&) const = default;
};

// The platform's descriptor: exit records cannot be read here.
struct ThumbnailSelfHealHost {
    bool exitRecordsReadable = false;
    int level = 0;
    static ThumbnailSelfHealHost current() { return {}; }
    QString toString() const { return QStringLiteral("linux"); }
};

// The pure decision of one launch over the stored record and what the last run left.
ThumbnailSelfHealDecision decideThumbnailSelfHeal(const ThumbnailSelfHealState& stored,
                                                  const QString& build,
                                                  const std::optional<ThumbnailExitEvidence>& evidence,
                                                  bool evidenceReadable,
                                                  const std::optional<ThumbnailMarker>& marker,
                                                  std::int64_t nowMs);
// Clears strikes and streak once no fallback is pending.
ThumbnailSelfHealState forgiveThumbnailStrikes(const ThumbnailSelfHealState& state);

class ThumbnailSelfHealStore {
public:
    virtual ~ThumbnailSelfHealStore() = default;
    // Throws when a stored value has another type than its key's.
    virtual ThumbnailSelfHealState read() = 0;
    virtual QCoro::Task<> write(ThumbnailSelfHealState state) = 0;
};

// The nine "thumb_self_heal." preference keys.
class PrefsThumbnailSelfHealStore : public ThumbnailSelfHealStore {
public:
    explicit PrefsThumbnailSelfHealStore(PreferencesStore& prefs) : prefs_(prefs) {}
    ThumbnailSelfHealState read() override;
    QCoro::Task<> write(ThumbnailSelfHealState state) override;

private:
    PreferencesStore& prefs_;
};

// Keeps the headless engine usable after runs that died inside it: judges the in-flight markers
// an earlier run left, once per instance, and puts thumbnails on the system decoder for a few
// launches, or for the rest of the build, when runs keep dying during grabs. UI thread only.
class ThumbnailSelfHeal {
public:
    struct Providers {
        std::function<QString()> markerDirectory;
        std::function<QString()> build;
        std::function<std::int64_t()> clockMs;
        ThumbnailSelfHealHost host = ThumbnailSelfHealHost::current();
    };
    static constexpr int kForgiveAfter = 20;

    ThumbnailSelfHeal(std::shared_ptr<ThumbnailSelfHealStore> store, Providers providers);
    ~ThumbnailSelfHeal() { *alive_ = false; }
    ThumbnailSelfHeal(const ThumbnailSelfHeal&) = delete;
    ThumbnailSelfHeal& operator=(const ThumbnailSelfHeal&) = delete;
    // The platform cache directory's "thumb_engine", the app's build number, the wall clock.
    static std::unique_ptr<ThumbnailSelfHeal> forApp(PreferencesStore& prefs);

    // Whether the engine may run in this launch; evaluated once, every caller shares the answer.
    QCoro::Task<bool> evaluate();
    void recordSuccess();
    // The marker path of the next worker; none without a marker directory.
    std::optional<QString> nextMarkerPath();
    // Fixed at evaluation; what workers write into their markers.
    const QString& build() const { return build_; }
    const std::optional<ThumbnailSelfHealState>& state() const { return state_; }

private:
    QCoro::Task<bool> run();
    std::optional<ThumbnailMarker> takeMarkers(const QString& directory) const;

    std::shared_ptr<ThumbnailSelfHealStore> store_;
    Providers providers_;
    std::optional<SharedFuture<bool>> memo_;
    std::optional<QString> markerDirectory_;
    QString build_;
    std::optional<ThumbnailSelfHealState> state_;
    int markerCounter_ = 0;
    int successes_ = 0;
    bool forgiven_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kestro

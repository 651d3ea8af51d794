#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "domain/remote_flags/engine_overrides.h"
#include "domain/remote_flags/flag_catalogue.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/subscription.h"

namespace kestro {

using FlagArms = std::map<RemoteFlag, bool>;

// The process-wide runtime of remote flags, through which gates ask for verdicts and report
// their decisions. This build embeds no flags client (there is no trusted signing key to check
// a document with), so every verdict is none, every engine override set is empty, and begin
// and check finish at once; the decisions gates record are still kept, logged and reported.
// Used on the UI thread.
class RemoteFlagsRuntime {
public:
    // Told of each recorded change: the flag, its decision and the document rev.
    using DecisionHook = std::function<void(const RemoteFlag&, const FlagDecision&, int rev)>;
    // Told of the arms whenever a flag's on value changes.
    using ArmsHook = std::function<void(const FlagArms&)>;

    static constexpr std::chrono::milliseconds kReadyWait{500};

    static RemoteFlagsRuntime& instance();

    // Runs the start once; every call answers the same future.
    SharedFuture<void> begin();
    // Whether begin finished within kReadyWait; false on time-out or error, never fails.
    QCoro::Task<bool> ready(CancellableTimerStarter timers = {});
    // True once begin has finished (no client waits on a cache).
    bool settled() const { return begun_; }
    // A flags check; without a client there is nothing to fetch and it ends at once.
    QCoro::Task<> check(bool force = false);
    // The rev of the document in force: 0, no document is ever read here.
    int rev() const { return 0; }
    // The statistics overlay's summary line: "off (no key)", since no trusted signing key is
    // configured and so no flags client runs.
    QString hudLine() const;

    // The verdict of a toggle flag for this device: none.
    RemoteVerdict verdictFor(const RemoteFlag& flag) const;
    // The engine overrides for a video output kind: the empty overrides.
    EngineOverrides engineOverridesFor(EngineVoKind vo) const;

    // Keeps what the last engine write applied, for diagnostics: the overrides without the
    // subtitle-effects strip unless the effects decision is a remote one (then that decision
    // too), and the keys the engine refused.
    void noteOverrides(const EngineOverrides& overrides,
                       const std::optional<FlagDecision>& assEffects = std::nullopt,
                       const QStringList& refused = {});
    const EngineOverrides& notedOverrides() const { return overrides_; }
    const std::optional<FlagDecision>& notedAssEffects() const { return assEffects_; }
    const QStringList& refusedKeys() const { return refused_; }

    // Keeps a gate's decision. A change (a new decision, or the same one under another rev) is
    // logged and handed to the decision hook; a change of its on value also to the arms hook.
    // Flags of kind overrides are ignored. Never fails: the hooks' errors are logged.
    void record(const RemoteFlag& flag, const FlagDecision& decision);
    // Each catalogue flag with a recorded decision, with its on value.
    FlagArms arms() const;
    std::optional<FlagDecision> decisionOf(const RemoteFlag& flag) const;

    void setOnDecision(DecisionHook hook) { onDecision_ = std::move(hook); }
    void setOnArmsChanged(ArmsHook hook) { onArmsChanged_ = std::move(hook); }

    // Raised by one when begin ends (and, with a client, whenever the document in force
    // changes); listeners hear the new value while the subscription lives.
    int revision() const { return revision_->value; }
    [[nodiscard]] std::unique_ptr<Subscription> listenRevision(std::function<void(int)> listener);

private:
    struct Revision {
        int value = 0;
        std::map<quint64, std::function<void(int)>> listeners;
        quint64 nextId = 0;
    };
    struct Recorded {
        FlagDecision decision;
        int rev = 0;
    };

    void raiseRevision();

    std::optional<SharedFuture<void>> beginning_;
    bool begun_ = false;
    std::shared_ptr<Revision> revision_ = std::make_shared<Revision>();
    std::map<RemoteFlag, Recorded> decisions_;
    EngineOverrides overrides_;
    std::optional<FlagDecision> assEffects_;
    QStringList refused_;
    DecisionHook onDecision_;
    ArmsHook onArmsChanged_;
};

} // namespace kestro

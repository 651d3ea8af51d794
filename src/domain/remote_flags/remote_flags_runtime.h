#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "domain/remote_flags/device_facts.h"
#include "domain/remote_flags/engine_overrides.h"
#include "domain/remote_flags/flag_catalogue.h"
#include "domain/remote_flags/remote_flags_client.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/subscription.h"

namespace kestro {

using FlagArms = std::map<RemoteFlag, bool>;

enum class RemoteFlagsState { unavailable, disabled, noDocument, active };

QString toName(RemoteFlagsState state); // "disabled"

struct RemoteFlagsStatus {
    RemoteFlagsState state = RemoteFlagsState::unavailable;
    int rev = 0;
    int remoteCount = 0; // recorded decisions with a remote reason
    bool operator==(const RemoteFlagsStatus&) const = default;
};

// The process-wide runtime of remote flags, through which gates ask for verdicts and report
// their decisions. It runs with this build's flags client (v1/linux), which stays disabled
// while no trusted signing key is embedded: then every verdict is none and every engine
// override set empty. A runtime made without a client answers the same at once. Used on the
// UI thread.
class RemoteFlagsRuntime {
public:
    using FactsCollector = std::function<QCoro::Task<std::optional<remote_flags::DeviceFacts>>()>;

    // Told of each recorded change: the flag, its decision and the document rev.
    using DecisionHook = std::function<void(const RemoteFlag&, const FlagDecision&, int rev)>;
    // Told of the arms whenever a flag's on value changes.
    using ArmsHook = std::function<void(const FlagArms&)>;

    static constexpr std::chrono::milliseconds kReadyWait{500};

    // Without a client: no flags file is read at all.
    RemoteFlagsRuntime() = default;
    explicit RemoteFlagsRuntime(std::unique_ptr<RemoteFlagsClient> client,
                                FactsCollector factsCollector = remote_flags::collectDeviceFacts);
    RemoteFlagsRuntime(RemoteFlagsRuntime&&) = default;
    RemoteFlagsRuntime& operator=(RemoteFlagsRuntime&&) = default;

    // Made on first use with this build's client.
    static RemoteFlagsRuntime& instance();

    // Runs the start once; every call answers the same future.
    SharedFuture<void> begin();
    // Whether begin finished within kReadyWait; false on time-out or error, never fails.
    QCoro::Task<bool> ready(CancellableTimerStarter timers = {});
    // Once begin has finished: true without a client, false without facts, else whether the
    // client's cache has settled.
    bool settled() const;
    // The client's refresh after begin; none without a client, networkError on any error.
    QCoro::Task<std::optional<RemoteFlagsOutcome>> check(bool force = false);
    // The rev of the document in force, 0 when none.
    int rev() const;
    const RemoteFlagsClient* client() const { return client_.get(); }
    const std::optional<remote_flags::DeviceFacts>& facts() const { return state_->facts; }
    // The running engine's tag, once the player session has read it: rules on "engine" match
    // from then on.
    void noteEngine(const QString& tag);

    RemoteFlagsStatus status() const;
    // The statistics overlay's summary line: "" without a client, "off (no key)" without keys,
    // else the rev, an outcome that went wrong, the remote decisions and the overrides.
    QString hudLine() const;
    // For the diagnostics bundle, keys in a fixed order.
    nlohmann::ordered_json diagnostics() const;

    // The verdict of a toggle flag for this device: none without a document or facts.
    RemoteVerdict verdictFor(const RemoteFlag& flag) const;
    // The engine overrides for a video output kind: empty without a document or facts.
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
    int revision() const { return state_->revision; }
    [[nodiscard]] std::unique_ptr<Subscription> listenRevision(std::function<void(int)> listener);

private:
    // What the client's snapshot listener reaches, kept at one address while the runtime moves.
    struct State {
        int revision = 0;
        bool begun = false;
        int lastRev = 0;
        std::optional<remote_flags::DeviceFacts> facts;
        std::map<quint64, std::function<void(int)>> listeners;
        quint64 nextId = 0;
    };
    struct Recorded {
        FlagDecision decision;
        int rev = 0;
    };

    QCoro::Task<> runBegin();
    static void raiseRevision(const std::shared_ptr<State>& state);

    std::unique_ptr<RemoteFlagsClient> client_;
    FactsCollector factsCollector_ = remote_flags::collectDeviceFacts;
    std::unique_ptr<Subscription> snapshotListening_;
    std::optional<SharedFuture<void>> beginning_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::map<RemoteFlag, Recorded> decisions_;
    EngineOverrides overrides_;
    std::optional<FlagDecision> assEffects_;
    QStringList refused_;
    DecisionHook onDecision_;
    ArmsHook onArmsChanged_;
};

} // namespace kestro

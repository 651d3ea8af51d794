/*
 * Ties a flags client, the facts about this device and the gates' decisions into one object. begin
 * collects the facts and loads the cached document, then opens the gate on state_->begun; until
 * then verdicts and engine overrides come back empty. check waits for that start before it
 * refreshes, and record and noteOverrides keep what was decided and applied, for status, hudLine
 * and diagnostics to report. The shared State outlives moves of the runtime, so the snapshot
 * listener, subscriptions and the start coroutine hold it rather than the runtime itself.
 */
#include "domain/remote_flags/remote_flags_runtime.h"

#include <exception>
#include <vector>

#include "core/formatting/iso_date_time.h"
#include "core/logging/file_log_service.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {
const QString kRemoteFlagsRuntimeTag = QStringLiteral("RemoteFlags");
} // namespace

// The switch has no default, so a compiler can warn when a new enumerator lacks a name; the empty
// return after it is reached just for a value outside the enumeration.
QString toName(RemoteFlagsState state) {
    switch (state) {
    case RemoteFlagsState::unavailable:
        return QStringLiteral("unavailable");
    case RemoteFlagsState::disabled:
        return QStringLiteral("disabled");
    case RemoteFlagsState::noDocument:
        return QStringLiteral("noDocument");
    case RemoteFlagsState::active:
        return QStringLiteral("active");
    }
    return {};
}

RemoteFlagsRuntime::RemoteFlagsRuntime(std::unique_ptr<RemoteFlagsClient> client,
                                       FactsCollector factsCollector)
    : client_(std::move(client)), factsCollector_(std::move(factsCollector)) {
    if (!client_)
        return;
    // The client lives at one address as long as the runtime holds it; the state too.
    snapshotListening_ = client_->listenSnapshot(
        [state = std::weak_ptr<State>(state_), client = client_.get()](const RemoteFlagsSnapshot&) {
            // The listener holds the state weakly, so it does not keep it alive. Snapshots that
            // arrive before begin has finished are dropped here: begin reads the document itself
            // and raises the revision once for everything loaded so far.
            const std::shared_ptr<State> held = state.lock();
            if (!held || !held->begun)
                return;
            const int rev = client->snapshot().document ? client->snapshot().document->rev : 0;
            // A snapshot can change without its document's rev changing, for example in its last
            // outcome. Going from rev 4 to rev 4 is silent; from 4 to 5, or from 4 to none (0),
            // raises the revision.
            if (rev == held->lastRev)
                return;
            held->lastRev = rev;
            raiseRevision(held);
        });
}

// The local static is built on the first call, and its initialisation is thread-safe by the
// language; the runtime's other state has no locking.
RemoteFlagsRuntime& RemoteFlagsRuntime::instance() {
    static RemoteFlagsRuntime runtime(RemoteFlagsClient::forThisBuild());
    return runtime;
}

// The stored future is what makes the start run once: callers that come during the run wait for
// the same one, and callers that come later get the finished future.
SharedFuture<void> RemoteFlagsRuntime::begin() {
    if (!beginning_)
        beginning_ = SharedFuture<void>::fromTask(runBegin());
    return *beginning_;
}

// Works in a fixed order: facts, cached document, shared state, then the notice to listeners. A
// failure in either of the first two steps is logged and the run goes on, so begun is set even
// when no facts or document could be had.
QCoro::Task<> RemoteFlagsRuntime::runBegin() {
    // The local shared pointer keeps the state alive across the suspensions below.
    const std::shared_ptr<State> state = state_;
    RemoteFlagsClient* client = client_.get();
    std::optional<remote_flags::DeviceFacts> facts;
    try {
        QCoro::Task<std::optional<remote_flags::DeviceFacts>> collecting = factsCollector_();
        // A collector can fail in two ways, by giving an empty optional or by throwing. Both leave
        // facts empty, and verdicts then stay none even with a document in force.
        facts = co_await std::move(collecting);
        if (!facts)
            fileLog().warning(kRemoteFlagsRuntimeTag,
                              QStringLiteral("device facts unavailable: none collected"));
    } catch (...) {
        fileLog().warning(kRemoteFlagsRuntimeTag,
                          QStringLiteral("device facts unavailable: ") +
                              describeException(std::current_exception()));
    }
    if (client) {
        try {
            const SharedFuture<void> loading = client->loadCached();
            co_await loading;
        } catch (...) {
            // The load logs its own failures; begin finishes whatever it gave.
            bestEffort(FailureLevel::debug, kRemoteFlagsRuntimeTag,
                       QStringLiteral("Loading the cached flags"));
        }
    }
    // The engine tag may have been noted while the facts were collected.
    if (facts && state->facts && facts->engine.isEmpty())
        facts->engine = state->facts->engine;
    // This replaces whatever noteEngine stored early. If collection failed, that early tag goes
    // too, because a record holding nothing but an engine must not pass for real device facts.
    state->facts = facts;
    state->begun = true;
    // Remembering the loaded rev keeps the snapshot listener from raising the revision again for
    // the same document.
    state->lastRev = client && client->snapshot().document ? client->snapshot().document->rev : 0;
    // Comes after facts, begun and lastRev are set, so that a listener which asks for a verdict
    // inside its callback already gets the real answer.
    raiseRevision(state);
    if (!client) {
        fileLog().info(kRemoteFlagsRuntimeTag, QStringLiteral("no flags file on this platform"));
        co_return;
    }
    // With document rev 12 the line starts "rev 12 in force"; without a document lastRev is 0 and
    // it reads "rev - in force".
    QString line = QStringLiteral("rev ") +
                   (state->lastRev == 0 ? QStringLiteral("-") : QString::number(state->lastRev)) +
                   QStringLiteral(" in force");
    if (!client->enabled())
        line += QStringLiteral(" (no signing key embedded: disabled)");
    line += QStringLiteral(", facts: ") +
            (facts ? facts->toString() : QStringLiteral("null"));
    fileLog().info(kRemoteFlagsRuntimeTag, line);
}

// Turns a time-out and an error alike into false, so a caller can go on with what it has. The
// start stays in beginning_, and a later call waits on that same run instead of starting another.
QCoro::Task<bool> RemoteFlagsRuntime::ready(CancellableTimerStarter timers) {
    try {
        QCoro::Task<> started = begin().wait();
        QCoro::Task<> bounded = withTimeout(std::move(started), kReadyWait, std::move(timers));
        co_await std::move(bounded);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

bool RemoteFlagsRuntime::settled() const {
    if (!state_->begun)
        return false;
    if (!client_)
        return true;
    // Without facts this stays false however the cache stands, since no verdict can be worked out
    // for an unknown device.
    return state_->facts && client_->cacheSettled();
}

// An empty result means there is no client to ask; any exception on the way becomes networkError,
// whatever its cause.
QCoro::Task<std::optional<RemoteFlagsOutcome>> RemoteFlagsRuntime::check(bool force) {
    if (!client_)
        co_return std::nullopt;
    RemoteFlagsClient* client = client_.get();
    try {
        const SharedFuture<void> begun = begin();
        // Waiting for the start first lets the cached document load before the refresh runs.
        co_await begun;
        const SharedFuture<RemoteFlagsOutcome> refreshing = client->refresh(force);
        const RemoteFlagsOutcome outcome = co_await refreshing;
        co_return outcome;
    } catch (...) {
        bestEffort(FailureLevel::warning, kRemoteFlagsRuntimeTag, QStringLiteral("A flags check"));
        co_return RemoteFlagsOutcome::networkError;
    }
}

// The value 0 stands for "no document" throughout this class: status tests for it, and lastRev
// uses it the same way.
int RemoteFlagsRuntime::rev() const {
    if (!client_ || !client_->snapshot().document)
        return 0;
    return client_->snapshot().document->rev;
}

void RemoteFlagsRuntime::noteEngine(const QString& tag) {
    // Three cases: with facts present, the tag is replaced in place; before begin has finished, a
    // record with just the tag is stored; after a begin that got no facts, the tag is dropped, as
    // verdicts stay none anyway.
    if (!state_->facts) {
        // Before the facts are in, keep the tag where begin picks it up.
        if (!state_->begun) {
            remote_flags::DeviceFacts early;
            early.engine = tag;
            state_->facts = early;
        }
        return;
    }
    state_->facts->engine = tag;
}

// The checks run from the most basic lack to the least: no client, no keys, no document. The first
// one that applies names the state, and the rev and count are filled in just for active.
RemoteFlagsStatus RemoteFlagsRuntime::status() const {
    if (!client_)
        return {RemoteFlagsState::unavailable, 0, 0};
    if (!client_->enabled())
        return {RemoteFlagsState::disabled, 0, 0};
    const int current = rev();
    if (current == 0)
        return {RemoteFlagsState::noDocument, 0, 0};
    int remote = 0;
    // Decisions with a local reason are recorded too but not counted: three recorded flags, one of
    // them decided by a remote rule, give 1.
    for (const auto& [flag, recorded] : decisions_)
        remote += isRemoteReason(recorded.decision.reason) ? 1 : 0;
    return {RemoteFlagsState::active, current, remote};
}

// Builds the line from parts joined by a middle dot, in a fixed order: rev and source, a failed
// outcome, remote decisions, overrides, effects. Parts with nothing to say are left out.
QString RemoteFlagsRuntime::hudLine() const {
    if (!client_)
        return {};
    if (!client_->enabled())
        return QStringLiteral("off (no key)");
    const RemoteFlagsSnapshot& snapshot = client_->snapshot();
    QStringList parts;
    if (!snapshot.document)
        parts << QStringLiteral("rev \u2014");
    else
        parts << QStringLiteral("rev ") + QString::number(snapshot.document->rev) +
                     QStringLiteral(" (") + toName(snapshot.source) + QLatin1Char(')');
    using O = RemoteFlagsOutcome;
    // The outcomes listed here are the ordinary ones and would just fill the line; any other
    // outcome is shown by name. A new ordinary outcome has to be added here, or it will appear as
    // a problem.
    if (snapshot.lastOutcome && *snapshot.lastOutcome != O::updated &&
        *snapshot.lastOutcome != O::notModified && *snapshot.lastOutcome != O::unchanged &&
        *snapshot.lastOutcome != O::throttled && *snapshot.lastOutcome != O::disabled)
        parts << toName(*snapshot.lastOutcome);
    for (const auto& [flag, recorded] : decisions_) {
        const FlagDecision& d = recorded.decision;
        if (!isRemoteReason(d.reason))
            continue;
        parts << flag.name() + QLatin1Char(' ') +
                     (d.on ? QStringLiteral("on") : QStringLiteral("off")) + QLatin1Char(':') +
                     toWire(d.reason) + QLatin1Char('(') + d.ruleId.value_or(QString()) +
                     QLatin1Char(')');
    }
    // Rules "a" and "b" with refused key "x" read "overrides a+b refused:x". Refused keys without
    // any rule do not show here, but diagnostics still lists them.
    if (!overrides_.rules.isEmpty()) {
        QString part = QStringLiteral("overrides ") + overrides_.rules.join(QLatin1Char('+'));
        if (!refused_.isEmpty())
            part += QStringLiteral(" refused:") + refused_.join(QLatin1Char(','));
        parts << part;
    }
    if (assEffects_)
        parts << QStringLiteral("ass_effects off:") + toWire(assEffects_->reason) +
                     QLatin1Char('(') + assEffects_->ruleId.value_or(QString()) + QLatin1Char(')');
    return parts.join(QStringLiteral(" \u00b7 "));
}

// The ordered JSON type keeps insertion order, so the order of these statements is the order of
// keys in the output. Absent values are written as null rather than left out, which keeps the set
// of top-level keys the same in every state.
nlohmann::ordered_json RemoteFlagsRuntime::diagnostics() const {
    using Json = nlohmann::ordered_json;
    const auto text = [](const QString& value) { return Json(value.toStdString()); };
    const auto optionalText = [&](const std::optional<QString>& value) {
        return value ? text(*value) : Json(nullptr);
    };
    const auto time = [&](const std::optional<Timestamp>& value) {
        return value ? text(formatIsoDateTime(value->toLocal())) : Json(nullptr);
    };
    Json out;
    const RemoteFlagsSnapshot* snapshot = client_ ? &client_->snapshot() : nullptr;
    out["available"] = bool(client_);
    out["keys"] = client_ ? client_->config().keys.size() : 0;
    out["target"] = client_ ? text(client_->config().target.path()) : Json(nullptr);
    out["rev"] = rev();
    out["source"] = snapshot ? text(toName(snapshot->source)) : Json(nullptr);
    out["keyName"] = snapshot ? optionalText(snapshot->keyName) : Json(nullptr);
    out["lastOutcome"] = snapshot && snapshot->lastOutcome
                             ? text(toName(*snapshot->lastOutcome))
                             : Json(nullptr);
    out["lastAttemptAt"] = snapshot ? time(snapshot->lastAttemptAt) : Json(nullptr);
    out["lastUpdatedAt"] = snapshot ? time(snapshot->lastUpdatedAt) : Json(nullptr);
    const std::optional<remote_flags::DeviceFacts>& facts = state_->facts;
    // Before begin finishes, the stored facts may hold nothing but an early engine tag, so they
    // are reported as null until then.
    if (!facts || !state_->begun) {
        out["facts"] = nullptr;
    } else {
        const auto number = [](const std::optional<int>& value) {
            return value ? Json(*value) : Json(nullptr);
        };
        out["facts"] = Json{{"platform", text(remote_flags::toWire(facts->platform))},
                            {"build", number(facts->build)},
                            {"engine", text(facts->engine)},
                            {"abi", optionalText(facts->abi)},
                            {"sdk", number(facts->sdk)},
                            {"socBoard", optionalText(facts->socBoard)},
                            {"socHardware", optionalText(facts->socHardware)},
                            {"ramMb", number(facts->ramMb)},
                            {"os", optionalText(facts->os)}};
    }
    const auto decisionJson = [&](const FlagDecision& d) {
        return Json{{"on", d.on}, {"reason", text(toWire(d.reason))}, {"rule", optionalText(d.ruleId)}};
    };
    // Starting from an explicit object makes an empty set come out as {} instead of null; the
    // arrays below do the same for [].
    Json decisions = Json::object();
    for (const auto& [flag, recorded] : decisions_) {
        Json entry = decisionJson(recorded.decision);
        // This is the rev at the time of the decision, which can be lower than the top-level "rev"
        // if a newer document has arrived since.
        entry["rev"] = recorded.rev;
        decisions[flag.name().toStdString()] = entry;
    }
    out["decisions"] = decisions;
    Json options = Json::object();
    for (const auto& [name, value] : overrides_.options.entries())
        options[name.toStdString()] = value.toStdString();
    Json overrides{{"options", options}, {"simplifySubtitleEffects", overrides_.simplifySubtitleEffects}};
    if (assEffects_)
        overrides["assEffects"] = decisionJson(*assEffects_);
    Json rules = Json::array();
    for (const QString& rule : overrides_.rules)
        rules.push_back(rule.toStdString());
    Json refused = Json::array();
    for (const QString& key : refused_)
        refused.push_back(key.toStdString());
    overrides["rules"] = rules;
    overrides["refused"] = refused;
    out["overrides"] = overrides;
    return out;
}

// The begun test matters besides the facts test, because an early engine tag alone already makes
// facts non-empty.
RemoteVerdict RemoteFlagsRuntime::verdictFor(const RemoteFlag& flag) const {
    if (!client_ || !state_->begun || !state_->facts)
        return {};
    return client_->verdictFor(flag, *state_->facts);
}

EngineOverrides RemoteFlagsRuntime::engineOverridesFor(EngineVoKind vo) const {
    if (!client_ || !state_->begun || !state_->facts)
        return {};
    return client_->engineOverridesFor(*state_->facts, vo);
}

// Each call replaces all three noted values, so nothing from an earlier engine write lingers; a
// call without a remote effects decision clears the previous one.
void RemoteFlagsRuntime::noteOverrides(const EngineOverrides& overrides,
                                       const std::optional<FlagDecision>& assEffects,
                                       const QStringList& refused) {
    if (assEffects && isRemoteReason(assEffects->reason)) {
        overrides_ = overrides;
        assEffects_ = assEffects;
    } else {
        overrides_ = overrides.withoutStrip();
        assEffects_.reset();
    }
    refused_ = refused;
}

void RemoteFlagsRuntime::record(const RemoteFlag& flag, const FlagDecision& decision) {
    if (flag.kind() == RemoteFlagKind::overrides)
        return;
    const int current = rev();
    const auto found = decisions_.find(flag);
    const bool first = found == decisions_.end();
    // The same decision under the same rev is no news, so gates may report as often as they like
    // without filling the log.
    if (!first && found->second.decision == decision && found->second.rev == current)
        return;
    // Must be worked out before the assignment below, which overwrites the entry that found points
    // to. The same decision moving from rev 3 to rev 4 is logged and reported but leaves the arms
    // alone; on turning to off changes both.
    const bool armChanged = first || found->second.decision.on != decision.on;
    decisions_[flag] = Recorded{decision, current};
    fileLog().info(kRemoteFlagsRuntimeTag, flag.name() + QStringLiteral(": ") +
                                               decision.toString() + QStringLiteral(" (rev ") +
                                               QString::number(current) + QLatin1Char(')'));
    if (onDecision_) {
        // Each hook has its own try block, so a failing decision hook does not keep the arms from
        // being handed on.
        try {
            onDecision_(flag, decision, current);
        } catch (...) {
            fileLog().warning(kRemoteFlagsRuntimeTag,
                              QStringLiteral("reporting ") + flag.name() +
                                  QStringLiteral(" failed: ") +
                                  describeException(std::current_exception()));
        }
    }
    if (armChanged && onArmsChanged_) {
        try {
            // The new decision is already stored, so the arms passed here include it.
            onArmsChanged_(arms());
        } catch (...) {
            fileLog().warning(kRemoteFlagsRuntimeTag,
                              QStringLiteral("saving the arms failed: ") +
                                  describeException(std::current_exception()));
        }
    }
}

FlagArms RemoteFlagsRuntime::arms() const {
    FlagArms armed;
    for (const auto& [flag, recorded] : decisions_)
        armed.emplace(flag, recorded.decision.on);
    return armed;
}

std::optional<FlagDecision> RemoteFlagsRuntime::decisionOf(const RemoteFlag& flag) const {
    const auto found = decisions_.find(flag);
    if (found == decisions_.end())
        return std::nullopt;
    return found->second.decision;
}

// The listener is not called with the current value on subscribing; callers that need it read
// revision().
std::unique_ptr<Subscription>
RemoteFlagsRuntime::listenRevision(std::function<void(int)> listener) {
    const quint64 id = state_->nextId++;
    state_->listeners.emplace(id, std::move(listener));
    // The weak pointer lets a subscription outlive the runtime, in which case ending it does
    // nothing. Ids count upwards and are not handed out twice, so a late erase cannot remove
    // another listener.
    return std::make_unique<Subscription>([weak = std::weak_ptr<State>(state_), id] {
        if (const std::shared_ptr<State> state = weak.lock())
            state->listeners.erase(id);
    });
}

void RemoteFlagsRuntime::raiseRevision(const std::shared_ptr<State>& state) {
    const int value = ++state->revision;
    // Listeners may subscribe or unsubscribe while they are being called, which would upset a
    // direct walk of the map. With the ids copied first, one removed during the round is skipped
    // and one added during it waits for the next.
    std::vector<quint64> ids;
    for (const auto& entry : state->listeners)
        ids.push_back(entry.first);
    for (const quint64 id : ids) {
        const auto it = state->listeners.find(id);
        if (it == state->listeners.end())
            continue;
        // The copy keeps the function alive while it runs, even if it ends its own subscription
        // and so erases its map entry.
        const std::function<void(int)> listener = it->second;
        listener(value);
    }
}

} // namespace kestro

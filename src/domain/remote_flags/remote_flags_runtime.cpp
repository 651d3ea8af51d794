#include "domain/remote_flags/remote_flags_runtime.h"

#include <exception>
#include <vector>

#include "core/logging/file_log_service.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {
const QString kRemoteFlagsRuntimeTag = QStringLiteral("RemoteFlags");
} // namespace

RemoteFlagsRuntime& RemoteFlagsRuntime::instance() {
    static RemoteFlagsRuntime runtime;
    return runtime;
}

SharedFuture<void> RemoteFlagsRuntime::begin() {
    if (beginning_)
        return *beginning_;
    // Nothing to load without a client: the start is over at once.
    SharedFuture<void>::Promise done;
    beginning_ = done.future();
    begun_ = true;
    raiseRevision();
    fileLog().info(kRemoteFlagsRuntimeTag, QStringLiteral("no flags file on this platform"));
    done.complete();
    return *beginning_;
}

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

QCoro::Task<> RemoteFlagsRuntime::check(bool /*force*/) {
    co_return;
}

QString RemoteFlagsRuntime::hudLine() const {
    return QStringLiteral("off (no key)");
}

RemoteVerdict RemoteFlagsRuntime::verdictFor(const RemoteFlag& /*flag*/) const {
    return {};
}

EngineOverrides RemoteFlagsRuntime::engineOverridesFor(EngineVoKind /*vo*/) const {
    return {};
}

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
    if (!first && found->second.decision == decision && found->second.rev == current)
        return;
    const bool armChanged = first || found->second.decision.on != decision.on;
    decisions_[flag] = Recorded{decision, current};
    fileLog().info(kRemoteFlagsRuntimeTag, flag.name() + QStringLiteral(": ") +
                                               decision.toString() + QStringLiteral(" (rev ") +
                                               QString::number(current) + QLatin1Char(')'));
    if (onDecision_) {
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

std::unique_ptr<Subscription>
RemoteFlagsRuntime::listenRevision(std::function<void(int)> listener) {
    const quint64 id = revision_->nextId++;
    revision_->listeners.emplace(id, std::move(listener));
    return std::make_unique<Subscription>([weak = std::weak_ptr<Revision>(revision_), id] {
        if (const std::shared_ptr<Revision> revision = weak.lock())
            revision->listeners.erase(id);
    });
}

void RemoteFlagsRuntime::raiseRevision() {
    const std::shared_ptr<Revision> revision = revision_;
    const int value = ++revision->value;
    std::vector<quint64> ids;
    for (const auto& entry : revision->listeners)
        ids.push_back(entry.first);
    for (const quint64 id : ids) {
        const auto it = revision->listeners.find(id);
        if (it == revision->listeners.end())
            continue;
        const std::function<void(int)> listener = it->second;
        listener(value);
    }
}

} // namespace kestro

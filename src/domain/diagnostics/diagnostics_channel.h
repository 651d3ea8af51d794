#pragma once

#include <QCoroTask>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace kestro {

// The platform's facts that only native code gathers: recent process exits with their crash
// traces, and the engine's surroundings. Maps carry the keys of the exit entry, the trace
// answer ("found", "traceFormat", "bytes", "truncated") and the environment.
class DiagnosticsChannel {
public:
    virtual ~DiagnosticsChannel() = default;
    virtual QCoro::Task<QVariantList> getExitHistory(int maxEntries) = 0;
    virtual QCoro::Task<QVariantMap> getExitTrace(int maxBytes, int reason, qint64 timestampMs) = 0;
    virtual QCoro::Task<std::optional<QVariantMap>> getEngineEnvironment() = 0;
};

// Linux reports no process exits and no engine environment: fixed empty answers at once, no
// native call and no channel name.
class InertDiagnosticsChannel final : public DiagnosticsChannel {
public:
    QCoro::Task<QVariantList> getExitHistory(int maxEntries) override;
    QCoro::Task<QVariantMap> getExitTrace(int maxBytes, int reason, qint64 timestampMs) override;
    QCoro::Task<std::optional<QVariantMap>> getEngineEnvironment() override;
};

// The process's channel: the inert one unless a test swapped in another (ScopedInstance).
struct DiagnosticsChannelSource {
    std::shared_ptr<DiagnosticsChannel> channel = std::make_shared<InertDiagnosticsChannel>();

    static DiagnosticsChannelSource& instance();
    static DiagnosticsChannel& current() { return *instance().channel; }
};

} // namespace kestro

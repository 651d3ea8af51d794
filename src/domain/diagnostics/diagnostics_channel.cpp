/*
 * Gives the fixed empty answers of the inert channel, each ready without suspending, and the
 * process-wide holder of the channel in use.
 */
#include "domain/diagnostics/diagnostics_channel.h"

namespace kestro {

QCoro::Task<QVariantList> InertDiagnosticsChannel::getExitHistory(int) {
    co_return QVariantList{};
}

// All four keys are present even without a trace, so readers can rely on `found` and need not test
// for missing keys.
QCoro::Task<QVariantMap> InertDiagnosticsChannel::getExitTrace(int, int, qint64) {
    co_return QVariantMap{{QStringLiteral("found"), false},
                          {QStringLiteral("traceFormat"), QStringLiteral("none")},
                          {QStringLiteral("bytes"), QVariant()},
                          {QStringLiteral("truncated"), false}};
}

QCoro::Task<std::optional<QVariantMap>> InertDiagnosticsChannel::getEngineEnvironment() {
    co_return std::nullopt;
}

DiagnosticsChannelSource& DiagnosticsChannelSource::instance() {
    static DiagnosticsChannelSource source;
    return source;
}

} // namespace kestro

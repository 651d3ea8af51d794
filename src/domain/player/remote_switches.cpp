/*
 * Wires the remote-flags runtime to analytics, the arms log and the app's lifecycle. install
 * stores the runtime and the start time in the one shared instance, sets both hooks and only then
 * begins the runtime, so decisions made while it begins are already reported. Later checks use the
 * stored runtime, or the global one when install has not run.
 */
#include "domain/player/remote_switches.h"

#include <optional>

#include "core/engine_build/engine_versions.h"
#include "core/logging/file_log_service.h"
#include "domain/diagnostics/process_arms_log.h"
#include "domain/diagnostics/release_analytics.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kRemoteSwitchesTag = QStringLiteral("RemoteFlags");

// "v0.35.1" from the loaded libmpv's "mpv 0.35.1": feature arms name the engine that runs,
// not the shipped build's tag. Empty when the engine's versions cannot be read.
QCoro::Task<QString> engineLabel() {
    const SharedFuture<std::optional<EngineVersions>> loading = loadedEngineVersions();
    const std::optional<EngineVersions> versions = co_await loading;
    // An unreadable version does not stop the report; the arm goes out with an empty engine label.
    if (!versions)
        co_return QString();
    co_return engineTagOf(versions->mpvVersion);
}

// Takes its arguments by value because it is spawned from a hook that only gets references. The
// copies live in the coroutine frame and outlast the hook's return.
QCoro::Task<> reportArm(RemoteFlag flag, FlagDecision decision, int rev) {
    try {
        QCoro::Task<QString> labelling = engineLabel();
        const QString engine = co_await std::move(labelling);
        QCoro::Task<> reporting = ReleaseAnalytics::reportFeatureArm(flag, decision, rev, engine);
        co_await std::move(reporting);
    } catch (...) {
        // Analytics are best effort; the decision itself stands.
        bestEffort(FailureLevel::debug, kRemoteSwitchesTag,
                   QStringLiteral("Reporting a feature arm"));
    }
}

RemoteFlagsRuntime& runtimeToCheck() {
    RemoteFlagsRuntime* installed = RemoteSwitches::instance().runtime;
    return installed ? *installed : RemoteFlagsRuntime::instance();
}

} // namespace

RemoteSwitches& RemoteSwitches::instance() {
    static RemoteSwitches switches;
    return switches;
}

QCoro::Task<> RemoteSwitches::install() {
    RemoteFlagsRuntime& runtime = RemoteFlagsRuntime::instance();
    // Taken once, in whole milliseconds, so that the first save and those from the arms hook share
    // one key.
    const qint64 startMs = Clock::instance().now().microsSinceEpoch / 1000;
    instance().runtime = &runtime;
    instance().startMs = startMs;
    runtime.setOnDecision([](const RemoteFlag& flag, const FlagDecision& decision, int rev) {
        spawn(reportArm(flag, decision, rev), QStringLiteral("feature arm"));
    });
    // startMs is captured by value, since the hook stays set after this coroutine's frame is gone.
    runtime.setOnArmsChanged([startMs](const FlagArms& arms) {
        spawn(ProcessArmsLog::save(armsKey(arms), startMs), QStringLiteral("process arms"));
    });
    // The record shows this process even when nothing ever arms.
    spawn(ProcessArmsLog::save(QString(), startMs), QStringLiteral("process arms"));
    try {
        const SharedFuture<void> begun = runtime.begin();
        co_await begun;
    } catch (...) {
        fileLog().warning(kRemoteSwitchesTag, QStringLiteral("wiring the switches failed: ") +
                                                  describeException(std::current_exception()));
    }
}

QCoro::Task<> RemoteSwitches::checkAfterFirstFrame() {
    QCoro::Task<std::optional<RemoteFlagsOutcome>> checking = runtimeToCheck().check(true);
    co_await std::move(checking);
}

void RemoteSwitches::onResume() {
    spawn(runtimeToCheck().check(false), QStringLiteral("remote flags check"));
}

} // namespace kestro

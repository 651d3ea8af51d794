/*
 * Ties start-up and the settings screens to the separate diagnostics parts. bootstrap() waits for
 * the switch and the environment, then puts the running exit capture into one process-wide future,
 * which exitCaptureDone() hands on. share() builds the whole zip first and serves it afterwards.
 */
#include "domain/diagnostics/diagnostics_service.h"

#include "core/logging/file_log_service.h"
#include "domain/diagnostics/engine_environment.h"
#include "domain/diagnostics/engine_log_settings.h"
#include "core/preferences/preferences_store.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/kestro_error.h"

namespace kestro {
namespace {

// One future for the process, not valid until bootstrap() assigns it; exitCaptureDone() tests for
// that.
SharedFuture<void>& captureFuture() {
    static SharedFuture<void> capture;
    return capture;
}

QCoro::Task<> loadSwitchAndEnvironment(CancellableTimerStarter timers) {
    co_await EngineLogSettings::load();
    co_await EngineEnvironmentLoader::load(std::move(timers));
}

// Nothing reads the port back; a failure to note it is only logged.
QCoro::Task<> notePort(int port, SharedFuture<PreferencesStore*> store) {
    try {
        PreferencesStore* opened = co_await store;
        co_await opened->setInt(DiagnosticsService::kSharePortKey, port);
    } catch (...) {
        bestEffort(FailureLevel::debug, QStringLiteral("Diagnostics"),
                   QStringLiteral("noting the share port"));
    }
}

} // namespace

QCoro::Task<> DiagnosticsService::bootstrap(CancellableTimerStarter timers) {
    try {
        QCoro::Task<> loading = loadSwitchAndEnvironment(timers);
        // The environment loader has a 2 s limit of its own, but it runs after the switch: when
        // reading the switch takes 0.5 s, this bound leaves it 1.5 s.
        QCoro::Task<> bounded = withTimeout(std::move(loading), kBootstrapBound, timers);
        co_await std::move(bounded);
    } catch (...) {
        fileLog().warning(QStringLiteral("Diagnostics"),
                          QStringLiteral("bootstrap: continuing without full init: ") +
                              describeException(std::current_exception()));
    }
    // Outside the try, so the capture starts even after a failed or timed-out load.
    captureFuture() = SharedFuture<void>::fromTask(ExitHistoryStore::captureAtStartup());
}

SharedFuture<void> DiagnosticsService::exitCaptureDone() {
    if (!captureFuture().isValid())
        return SharedFuture<void>::ready();
    return captureFuture();
}

QCoro::Task<std::vector<StoredExitRecord>> DiagnosticsService::exitRecords() {
    return ExitHistoryStore::loadStored();
}

QCoro::Task<std::shared_ptr<ShareSession>> DiagnosticsService::share(
    VaultDiagnostics vaultDiagnostics, std::optional<SharedFuture<PreferencesStore*>> store) {
    QCoro::Task<QByteArray> building = buildDiagnosticsZip(std::move(vaultDiagnostics));
    // A bundle that fails to build throws here, before anything is served.
    QByteArray zip = co_await std::move(building);
    QCoro::Task<std::shared_ptr<ShareSession>> starting = startDiagnosticsShare(std::move(zip));
    std::shared_ptr<ShareSession> session = co_await std::move(starting);
    // notePort() catches its own failures, so a port that cannot be noted does not fail a share
    // that has started.
    spawn(notePort(session->port(), store ? *store : PreferencesStore::shared()),
          QStringLiteral("DiagnosticsService.share"));
    co_return session;
}

} // namespace kestro

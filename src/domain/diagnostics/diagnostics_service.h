#pragma once

#include <QCoroTask>
#include <chrono>
#include <vector>

#include "domain/diagnostics/diagnostics_bundle.h"
#include "domain/diagnostics/exit_history_store.h"
#include "domain/diagnostics/share/diagnostics_share.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

// The entry of the diagnostics: start-up's bootstrap, and what the settings screens read.
struct DiagnosticsService {
    static constexpr std::chrono::seconds kBootstrapBound{2};
    inline static const QString kSharePortKey = QStringLiteral("diagnostics_share_last_port");

    // Loads the engine-log switch and the engine environment (at most 2 s together), then
    // starts the exit capture without waiting for it. Never fails.
    static QCoro::Task<> bootstrap(CancellableTimerStarter timers = {});
    // The capture bootstrap started; done at once when bootstrap has not run. Readers of the
    // exit records that need this start's records await it.
    static SharedFuture<void> exitCaptureDone();
    // The stored exit records, newest first (the crash-records screen reads these).
    static QCoro::Task<std::vector<StoredExitRecord>> exitRecords();
    // Builds a bundle (the vault's state from `vaultDiagnostics`, normally
    // CredentialVault::diagnostics) and serves it on the LAN until the session stops. The port
    // is noted in the preferences without waiting. Building or listening failures reach the
    // caller (the share screen shows them).
    static QCoro::Task<std::shared_ptr<ShareSession>> share(
        VaultDiagnostics vaultDiagnostics,
        std::optional<SharedFuture<PreferencesStore*>> store = std::nullopt);
};

} // namespace kestro

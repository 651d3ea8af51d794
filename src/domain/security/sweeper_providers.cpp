#include "domain/security/sweeper_providers.h"

#include "core/logging/file_log_service.h"
#include "core/storage/app_storage.h"
#include "core/storage/free_disk_space.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/security/conflict_copy_sweeper.h"
#include "domain/security/credential_vault.h"
#include "domain/security/vault_providers.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

QCoro::Task<std::optional<qint64>> freeBytes(QString directory) {
    const std::optional<qint64> bytes = co_await FreeDiskSpace::availableBytes(directory);
    co_return bytes;
}

QCoro::Task<> reportWith(CredentialsMigratedReport report, ProviderContainer& container,
                         CredentialsMigratedFacts facts) {
    QCoro::Task<> reporting = report(container, facts);
    co_await std::move(reporting);
}

// The slot's value, or an empty one while the slot's subsystem has not joined.
template <typename Step> Step stepIn(ProviderContainer& container, const Provider<Step>& slot) {
    return container.exists(slot) ? container.read(slot) : Step{};
}

} // namespace

QCoro::Task<> releaseLegacySecretOwner(std::function<void()> disposeOwn,
                                       std::function<QCoro::Task<>()> disposeOthers) {
    if (disposeOwn)
        disposeOwn();
    if (disposeOthers) {
        QCoro::Task<> disposing = disposeOthers();
        co_await std::move(disposing);
    }
}

const Provider<LegacySecretOwnersMaker> legacySecretOwnersProvider{
    "legacySecretOwnersProvider",
    "legacySecretOwnersProvider is provided by the subsystems that own legacy secrets"};
const Provider<AppBusyProbe> appBusyProvider{
    "appBusyProvider", "appBusyProvider is provided by the playback and download subsystems"};
const Provider<CredentialsMigratedReport> credentialsMigratedReportProvider{
    "credentialsMigratedReportProvider",
    "credentialsMigratedReportProvider is provided by the security analytics"};

const Provider<CredentialSweeper> credentialSweeperProvider{
    "credentialSweeperProvider", [](ProviderContainer& container) {
        AppDatabase& db = container.read(databaseProvider);
        CredentialVault& vault = container.read(credentialVaultProvider);
        const LegacySecretOwnersMaker ownersOf = stepIn(container, legacySecretOwnersProvider);
        const AppBusyProbe appBusy = stepIn(container, appBusyProvider);
        const CredentialsMigratedReport reportMigrated =
            stepIn(container, credentialsMigratedReportProvider);

        std::function<bool()> busy = [&container, probe = appBusy] {
            if (!probe)
                return appIsBusy({});
            return appIsBusy([&container, &probe] { return probe(container); });
        };
        std::function<QCoro::Task<std::optional<qint64>>(QString)> available = freeBytes;

        ConflictCopySweeper::OwnersMaker copyOwners;
        if (ownersOf) {
            copyOwners = [&container, owners = ownersOf](AppDatabase& copy,
                                                             CredentialVault& copyVault) {
                return owners(container, copy, copyVault);
            };
        }
        auto conflictCopies = std::make_shared<ConflictCopySweeper>(
            db, vault, [] { return AppStorage::databaseConflictCopies(); },
            [](QString file) { return AppDatabase::conflictCopy(std::move(file)); },
            [busy, available](QString file) {
                return ConflictCopySweeper::copyGate(std::move(file), busy, available);
            },
            std::move(copyOwners));

        CredentialSweeper::Config config;
        if (ownersOf)
            config.owners = ownersOf(container, db, vault);
        config.gate.appInUse = [] { return appMayBeInUse(currentAppLifecycleState()); };
        config.gate.appBusy = busy;
        config.gate.databaseFile = [] { return AppStorage::databaseFile(); };
        config.gate.availableBytes = available;
        config.keyMaintenance = true;
        if (reportMigrated) {
            config.report = [&container, report = reportMigrated](
                                CredentialsMigratedFacts facts) {
                return reportWith(report, container, facts);
            };
        }
        config.conflictCopySweep = [conflictCopies] { return conflictCopies->run(); };
        config.holdsKeys = [conflictCopies] { return conflictCopies->holdsKeys(); };

        auto sweeper = std::make_shared<CredentialSweeper>(db, vault, std::move(config));
        sweeper->attachTriggers(std::make_unique<CredentialSweepTriggers>(*sweeper, vault));
        return sweeper;
    }};

void runCredentialSweepAfterFirstFrame(ProviderContainer& container) {
    try {
        container.read(credentialSweeperProvider).run();
    } catch (...) {
        fileLog().warning(QString::fromLatin1(CredentialSweeper::kLogTag),
                          QStringLiteral("not started: ") + currentExceptionTypeName());
    }
}

} // namespace kestro

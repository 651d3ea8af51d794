#pragma once

#include <QCoroTask>
#include <functional>
#include <memory>

#include "data/database/database_providers.h"
#include "domain/security/credential_sweeper.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

class AppDatabase;
class CredentialVault;

// The sweeper's steps that subsystems joining later own, as slots. Each stays at its fallback
// while not provided: no legacy secrets to migrate or scan, never busy, no migration report.
// Provide them at start-up, before the sweeper is first read.

// The owners of legacy secrets (sources, comment servers) over a database and its vault: the
// live ones, or a conflict copy with its reduced vault.
using LegacySecretOwnersMaker =
    std::function<LegacySecretOwners(ProviderContainer&, AppDatabase&, CredentialVault&)>;
// Whether playback or downloads run. It must not create the state holders it looks at.
using AppBusyProbe = std::function<bool(ProviderContainer&)>;
// The security analytics' report of the first completed migration.
using CredentialsMigratedReport =
    std::function<QCoro::Task<>(ProviderContainer&, CredentialsMigratedFacts)>;

extern const Provider<LegacySecretOwnersMaker> legacySecretOwnersProvider;

// Puts `Owners` (a callable struct whose `others` member is the maker provided before it) in
// front of the owners provided so far; a second call for the same registry changes nothing.
template <typename Owners> void chainLegacySecretOwners(ProviderContainer& container) {
    LegacySecretOwnersMaker others;
    if (container.exists(legacySecretOwnersProvider)) {
        others = container.read(legacySecretOwnersProvider);
        if (others.template target<Owners>())
            return;
    }
    container.provide(legacySecretOwnersProvider,
                      std::make_shared<LegacySecretOwnersMaker>(Owners{others}));
}

// The repository an owner sweeps with: the registry's own when `database` is the registry's
// library and `live` answers one (the registry disposes it), else one `make` opens over the
// conflict copy for this sweep, which `disposeOwn` releases.
template <typename Repository> struct SweptRepository {
    std::shared_ptr<Repository> repository;
    std::function<void()> disposeOwn;
};
template <typename Repository, typename Live, typename Make>
SweptRepository<Repository> sweptRepository(ProviderContainer& container, AppDatabase& database,
                                            Live live, Make make) {
    if (container.exists(databaseProvider) && &container.read(databaseProvider) == &database) {
        if (Repository* own = live())
            return {std::shared_ptr<Repository>(own, [](Repository*) {}), {}};
    }
    auto made = make();
    return {made, [made] { made->dispose(); }};
}

// The dispose step of an owner: its own conflict-copy repository first (when it made one), then
// whatever the owners before it hold.
QCoro::Task<> releaseLegacySecretOwner(std::function<void()> disposeOwn,
                                       std::function<QCoro::Task<>()> disposeOthers);
extern const Provider<AppBusyProbe> appBusyProvider;
extern const Provider<CredentialsMigratedReport> credentialsMigratedReportProvider;

// The live database's sweeper with its conflict-copy sweeper and its triggers (vault status,
// app lifecycle), which end when the entry is disposed.
extern const Provider<CredentialSweeper> credentialSweeperProvider;

// Reads the sweeper from the container and starts a run without waiting for it. Call from
// the first-frame callback. A failure to read or start it is logged, never thrown.
void runCredentialSweepAfterFirstFrame(ProviderContainer& container);

} // namespace kestro

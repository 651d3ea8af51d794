/*
 * Builds the source services on demand in the provider container, each reading what it depends on
 * from there. The manager receives its revoker and sidecar purge as lookups, which are resolved at
 * the time of use rather than when it is made. The legacy-secret owners form a chain, in which
 * this part fills in the source functions and keeps those of the owners before it. SourcesStream
 * turns the repository's watch into loading, data and failure states for its listeners.
 */
#include "domain/sources/source_providers.h"

#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/security/credential_vault.h"
#include "domain/security/sweeper_providers.h"
#include "domain/security/vault_providers.h"
#include "domain/sources/media_server/media_server_session_revoker.h"

namespace kestro {

const Provider<SourceManager> sourceManagerProvider{
    "sourceManagerProvider", [](ProviderContainer& container) -> std::shared_ptr<SourceManager> {
        AppDatabase& database = container.read(databaseProvider);
        SourceRepository& repository = container.read(sourceRepositoryProvider);
        // Looked up at each release: the container outlives the manager it holds.
        auto revoker = [&container]() -> MediaServerSessionRevoker& {
            return container.read(mediaServerSessionRevokerProvider);
        };
        auto sidecarPurge = [&container]() -> const SidecarCopiesPurge* {
            // The purge provider has a message in place of a builder, so it is read only once an
            // entry exists. Until then deleteSource gets nullptr and skips the purge.
            return container.exists(sidecarCopiesPurgeProvider)
                       ? &container.read(sidecarCopiesPurgeProvider)
                       : nullptr;
        };
        // The empty factory selects createThroughRegistry; it is passed only because the purge
        // lookup follows it in the parameter list.
        return std::make_shared<CachingSourceManager>(database, repository, std::move(revoker),
                                                      CachingSourceManager::AdapterFactory{},
                                                      std::move(sidecarPurge));
    }};

const Provider<MediaServerSessionRevoker> mediaServerSessionRevokerProvider{
    "mediaServerSessionRevokerProvider", [](ProviderContainer&) {
        return std::make_shared<MediaServerSessionRevoker>();
    }};

const Provider<SidecarCopiesPurge> sidecarCopiesPurgeProvider{
    "sidecarCopiesPurgeProvider", "sidecarCopiesPurgeProvider is provided by the subtitle subsystem"};

const Provider<SourceRepository> sourceRepositoryProvider{
    "sourceRepositoryProvider",
    [](ProviderContainer& container) -> std::shared_ptr<SourceRepository> {
        AppDatabase& database = container.read(databaseProvider);
        CredentialVault& vault = container.read(credentialVaultProvider);
        // Its destructor ends the vault subscription when the entry is torn down.
        return std::make_shared<SqliteSourceRepository>(database, &vault);
    }};

namespace {

// The sources' part of the legacy-secret owners, after the owners provided before it.
struct SourceSecretOwners {
    // May be empty when no owners were provided before; the call operator then starts from empty
    // owners.
    LegacySecretOwnersMaker others;
    LegacySecretOwners operator()(ProviderContainer& container, AppDatabase& database,
                                  CredentialVault& vault) const;
};

} // namespace

void installSourceSecretOwners(ProviderContainer& container) {
    chainLegacySecretOwners<SourceSecretOwners>(container);
}

LegacySecretOwners SourceSecretOwners::operator()(ProviderContainer& container,
                                                  AppDatabase& database,
                                                  CredentialVault& vault) const {
    LegacySecretOwners owners =
        others ? others(container, database, vault) : LegacySecretOwners{};
    // Offers two ways to a repository: the one the container holds, or a new one on the database
    // and vault passed in.
    const SweptRepository<SourceRepository> swept = sweptRepository<SourceRepository>(
        container, database, [&container] { return &container.read(sourceRepositoryProvider); },
        [&database, &vault] { return std::make_shared<SqliteSourceRepository>(database, &vault); });
    const std::shared_ptr<SourceRepository> repository = swept.repository;
    // Each function holds the shared pointer by value, so the repository lives as long as the
    // owners that use it.
    owners.migrateSources = [repository] { return repository->migrateLegacySecrets(); };
    owners.scanSources = [repository] { return repository->scanLegacySecrets(); };
    // The earlier dispose is copied into the capture before the assignment replaces it. Reading
    // owners.dispose later, inside the lambda, would find this function itself.
    owners.dispose = [disposeOwn = swept.disposeOwn, disposeOthers = owners.dispose] {
        return releaseLegacySecretOwner(disposeOwn, disposeOthers);
    };
    return owners;
}

// ---- The stored sources

SourcesStream::SourcesStream(SourceRepository& repository)
    : Notifier(AsyncValue<std::vector<MediaSourceWithOrder>>::loading()), repository_(repository) {
    subscribe();
}

void SourcesStream::subscribe() {
    using Value = AsyncValue<std::vector<MediaSourceWithOrder>>;
    // The callbacks hold a plain this, so the subscription is kept in a member and must not
    // outlive the stream.
    subscription_ = repository_.watchAllOrdered(
        [this](const std::vector<MediaSourceWithOrder>& sources) { publish(Value::data(sources)); },
        [this](std::exception_ptr error) { publish(Value::failure(error)); });
}

void SourcesStream::resubscribe() {
    using Value = AsyncValue<std::vector<MediaSourceWithOrder>>;
    // The old watch ends first, so it cannot publish between the loading state and the new
    // subscription.
    subscription_.reset();
    std::optional<std::vector<MediaSourceWithOrder>> previous;
    // Copied, because the pointer leads into the current state, which the next publish replaces.
    // The list travels with the loading state, so listeners can go on showing it; without earlier
    // data it stays empty.
    if (const auto* current = state().valueOrNull())
        previous = *current;
    publish(Value::loading(std::move(previous)));
    subscribe();
}

// The stream keeps only a reference to the repository, so the container has to hold that entry for
// as long as the stream is in use.
const Provider<SourcesStream> sourcesProvider{"sourcesProvider", [](ProviderContainer& c) {
                                                  return std::make_shared<SourcesStream>(
                                                      c.read(sourceRepositoryProvider));
                                              }};

} // namespace kestro

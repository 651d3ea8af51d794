#include "domain/danmaku/danmaku_providers.h"

#include "data/database/app_database.h"
#include "data/database/daos/danmaku_dao.h"
#include "data/database/database_providers.h"
#include "domain/danmaku/danmaku_cache_janitor.h"
#include "domain/danmaku/danmaku_notifier.h"
#include "domain/danmaku/danmaku_server_repository.h"
#include "domain/security/credential_vault.h"
#include "domain/security/sweeper_providers.h"
#include "domain/security/vault_providers.h"

namespace kestro {

const Provider<DanmakuServerRepository> danmakuServerRepositoryProvider{
    "danmakuServerRepositoryProvider",
    "danmakuServerRepositoryProvider is provided by the danmaku subsystem"};

const Provider<DanmakuNotifier> danmakuProvider{
    "danmakuProvider", "danmakuProvider is provided by the danmaku subsystem"};

const Provider<DanmakuServersStream> danmakuServersProvider{
    "danmakuServersProvider", "danmakuServersProvider is provided by the danmaku subsystem"};

namespace {

// The servers page's list: every server with its status, following the table and the vault.
class DanmakuServersWatch : public DanmakuServersStream {
public:
    explicit DanmakuServersWatch(DanmakuServerRepository& repository)
        : DanmakuServersStream(AsyncValue<std::vector<DanmakuServerEntry>>::loading()) {
        using Value = AsyncValue<std::vector<DanmakuServerEntry>>;
        subscription_ = repository.watchAll(
            [this](const std::vector<DanmakuServerEntry>& entries) { publish(Value::data(entries)); },
            [this](std::exception_ptr error) { publish(Value::failure(error)); });
    }

private:
    std::unique_ptr<Subscription> subscription_;
};

// The comment servers' part of the legacy-secret owners, after the owners provided before it.
struct DanmakuSecretOwners {
    LegacySecretOwnersMaker others;
    LegacySecretOwners operator()(ProviderContainer& container, AppDatabase& database,
                                  CredentialVault& vault) const {
        LegacySecretOwners owners =
            others ? others(container, database, vault) : LegacySecretOwners{};
        const SweptRepository<DanmakuServerRepository> swept =
            sweptRepository<DanmakuServerRepository>(
                container, database,
                [&container]() -> DanmakuServerRepository* {
                    return container.exists(danmakuServerRepositoryProvider)
                               ? &container.read(danmakuServerRepositoryProvider)
                               : nullptr;
                },
                [&database, &vault] {
                    return std::make_shared<DanmakuServerRepository>(database, &vault);
                });
        const std::shared_ptr<DanmakuServerRepository> repository = swept.repository;
        owners.migrateDanmaku = [repository] { return repository->migrateLegacyHeaderValues(); };
        owners.scanDanmaku = [repository] { return repository->scanLegacyHeaderValues(); };
        owners.dispose = [disposeOwn = swept.disposeOwn, disposeOthers = owners.dispose] {
            return releaseLegacySecretOwner(disposeOwn, disposeOthers);
        };
        return owners;
    }
};

} // namespace

void installDanmaku(ProviderContainer& container) {
    if (!container.exists(databaseProvider) || container.exists(danmakuProvider))
        return;
    const std::shared_ptr<AppDatabase> database = container.shared(databaseProvider);
    auto repository = std::make_shared<DanmakuServerRepository>(
        *database, &container.read(credentialVaultProvider));
    container.provide(danmakuServerRepositoryProvider, repository);
    container.provide(danmakuProvider, std::make_shared<DanmakuNotifier>(*database, repository.get()));
    container.provide<DanmakuServersStream>(danmakuServersProvider,
                                            std::make_shared<DanmakuServersWatch>(*repository));
    chainLegacySecretOwners<DanmakuSecretOwners>(container);
    // The janitor keeps the library open until its one run is over.
    auto janitor = std::make_shared<DanmakuCacheJanitor>(
        [database]() { return database->danmakuDao().clearExpiredCaches(); });
    janitor->scheduleAfterFirstFrame();
}

} // namespace kestro

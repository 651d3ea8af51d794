// Reading the whole source list as every change of the "sources" table does: 500 WebDAV sources
// with three sealed rows each (password, custom headers and a bearer token; under basic
// authentication the first two are unsealed and the token is skipped), fetched with one
// statement per 500 owners and hydrated on the UI thread. Goal: under 5 ms per read of the list.
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>

#include "await_task.h"
#include "data/database/app_database.h"
#include "data/database/daos/source_dao.h"
#include "data/database/daos/vault_dao.h"
#include "domain/security/credential_vault.h"
#include "domain/sources/registry/source_registry.h"
#include "domain/sources/source_repository.h"
#include "memory_key_store.h"

namespace {

using namespace kestro;
using bench::await;
using Json = nlohmann::ordered_json;

using bench::MemoryKeyStore;

constexpr int kSources = 500;

void BM_HydrateAllSources(benchmark::State& state) {
    SourceRegistry::instance().bootstrap();
    QTemporaryDir dir;
    auto db = AppDatabase::openFile(dir.filePath(QStringLiteral("kestro.db")));
    auto keyStore = std::make_shared<MemoryKeyStore>();
    CredentialVault vault(db->vaultDao(), keyStore);
    await(vault.open().wait());
    {
        SqliteSourceRepository writer(*db, &vault);
        const VaultWriteKey key = await(vault.writeKey(SecretClass::portable));
        for (int i = 0; i < kSources; ++i) {
            MediaSource source;
            source.id = QStringLiteral("source-%1").arg(i);
            source.name = QStringLiteral("Server %1").arg(i);
            source.type = SourceType::webdav;
            source.config = Json{{"serverUrl", "https://dav.example.test/"},
                                 {"username", "user"},
                                 {"password", "password-" + std::to_string(i)},
                                 {"customHeaders", {{"X-Client", "kestro"}, {"X-Seat", "1"}}}};
            await(writer.insert(source, i));
            // A bearer token left from an earlier setting: stored, but not read under basic.
            const SecretLocator locator{SecretScope::source, source.id,
                                        QStringLiteral("bearerToken")};
            const SealedSecret sealed = key.seal(locator, QStringLiteral("token"));
            await(db->vaultDao().upsertSecret(CredentialSecretsCompanion::insert(
                QStringLiteral("source"), source.id, locator.field, sealed.v, sealed.kid,
                sealed.nonce, sealed.ct, source.updatedAt)));
        }
    }
    SqliteSourceRepository repository(*db, &vault);
    const std::vector<MediaSource> check = await(repository.getAll());
    if (check.size() != std::size_t(kSources) ||
        check.front().credentialStatus != CredentialStatus::ok ||
        !check.front().config.contains("password")) {
        state.SkipWithError("the sources did not read back");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(await(repository.getAll()));
    // For comparison: the same rows and secret rows read through the DAOs, without unsealing.
    if (state.thread_index() == 0) {
        QStringList ids;
        for (const MediaSource& source : check)
            ids << source.id;
        const auto started = std::chrono::steady_clock::now();
        constexpr int kRounds = 20;
        for (int i = 0; i < kRounds; ++i) {
            benchmark::DoNotOptimize(await(db->sourceDao().getAllSources()));
            benchmark::DoNotOptimize(
                await(db->vaultDao().secretsOf(QStringLiteral("source"), ids)));
        }
        const auto spent = std::chrono::steady_clock::now() - started;
        state.counters["rowsOnlyMs"] =
            std::chrono::duration<double, std::milli>(spent).count() / kRounds;
    }
    vault.dispose();
}
BENCHMARK(BM_HydrateAllSources)->Unit(benchmark::kMillisecond);

} // namespace

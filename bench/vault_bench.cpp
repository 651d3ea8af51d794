// A vault read of one sealed secret with its key already open: the lookup of the key, the
// AES-256-GCM open and the JSON decode, on the UI thread, as a source row is hydrated. Goal: at
// most 50 µs per read. The vault runs over a real database file; the key store is a small
// in-process one, since the read never reaches it.
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

#include "await_task.h"
#include "data/database/app_database.h"
#include "data/database/daos/vault_dao.h"
#include "domain/security/credential_vault.h"
#include "memory_key_store.h"

namespace {

using namespace kestro;

using bench::await;

using bench::MemoryKeyStore;

void BM_VaultReadWithOpenKey(benchmark::State& state) {
    QTemporaryDir dir;
    auto db = AppDatabase::openFile(dir.filePath(QStringLiteral("kestro.db")));
    auto keyStore = std::make_shared<MemoryKeyStore>();
    SecretLocator locator{SecretScope::source, QStringLiteral("source-1"),
                          QStringLiteral("password")};
    SealedSecret sealed;
    {
        CredentialVault writer(db->vaultDao(), keyStore);
        const VaultWriteKey key = await(writer.writeKey(SecretClass::portable));
        sealed = key.seal(locator, QStringLiteral("correct horse battery staple"));
        writer.dispose();
    }
    // A later process: the key is read back at open, then every read is in memory.
    CredentialVault vault(db->vaultDao(), keyStore);
    await(vault.open().wait());
    if (!std::holds_alternative<SecretReadOk>(vault.read(sealed, locator))) {
        state.SkipWithError("the sealed secret did not read back");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(vault.read(sealed, locator));
    vault.dispose();
}
BENCHMARK(BM_VaultReadWithOpenKey)->Unit(benchmark::kMicrosecond);

} // namespace

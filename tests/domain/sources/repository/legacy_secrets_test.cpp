#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include "data/database/app_meta_store.h"
#include "data/database/database_providers.h"
#include "domain/security/sweeper_providers.h"
#include "domain/security/vault_providers.h"
#include "domain/sources/source_providers.h"
#include "presentation/providers/app_providers.h"
#include "repository_fixture.h"
#include "support/run_task.h"

namespace kestro::test {
namespace {

std::optional<QString> metaOf(AppDatabase& db, const char* key) {
    return runTask(AppMetaStore(db).read(QString::fromLatin1(key)));
}

TEST_F(RepositoryTest, RowsWithoutSecretKeysMigrateToNothingAndWriteNothing) {
    storeSourceRow(QStringLiteral("tv"), QStringLiteral("m3u8"),
                   QStringLiteral(R"({"playlistUrl": "http://127.0.0.1/tv.m3u"})"));
    storeSourceRow(QStringLiteral("s"), QStringLiteral("smb"),
                   QStringLiteral(R"({"host": "nas", "username": "me"})"));
    open(*vault);
    EXPECT_EQ(runTask(repository->migrateLegacySecrets()), (LegacySecretsSweep{0, 0, 0}));
    EXPECT_EQ(metaOf(*db, AppMetaStore::kVacuumPending), std::nullopt);
    EXPECT_EQ(runTask(repository->scanLegacySecrets()), LegacySecretsScan());
}

TEST_F(RepositoryTest, AnEmptyLegacySecretIsMigratedWithoutSealingAnything) {
    storeSourceRow(QStringLiteral("s"), QStringLiteral("smb"),
                   QStringLiteral(R"({"host": "nas", "username": "me", "password": ""})"));
    open(*vault);
    EXPECT_EQ(runTask(repository->migrateLegacySecrets()), (LegacySecretsSweep{1, 0, 0}));
    EXPECT_EQ(Json::parse(row(QStringLiteral("s")).config.toStdString()),
              Json::parse(R"({"host": "nas", "username": "me"})"));
    EXPECT_EQ(sealedFields(QStringLiteral("s")), QStringList());
    EXPECT_EQ(metaOf(*db, AppMetaStore::kVacuumPending), QStringLiteral("1"));
    EXPECT_EQ(metaOf(*db, AppMetaStore::kCredentialsMigratedAt), std::nullopt);
}

TEST_F(RepositoryTest, PlaintextSecretsMoveIntoTheVaultOnce) {
    storeSourceRow(QStringLiteral("e"), QStringLiteral("emby"),
                   QStringLiteral(R"({"serverUrl": "http://127.0.0.1:1", "deviceId": "d",
                                      "accessToken": "tok"})"));
    storeSourceRow(QStringLiteral("s"), QStringLiteral("smb"),
                   QStringLiteral(R"({"host": "nas", "username": "me", "password": "pw"})"));
    storeSourceRow(QStringLiteral("x"), QStringLiteral("ftp"),
                   QStringLiteral(R"({"password": "kept"})"));
    open(*vault);
    EXPECT_EQ(runTask(repository->scanLegacySecrets()),
              LegacySecretsScan(2, {SecretClass::device, SecretClass::portable}));

    EXPECT_EQ(runTask(repository->migrateLegacySecrets()), (LegacySecretsSweep{2, 0, 0}));
    EXPECT_FALSE(row(QStringLiteral("e")).config.contains(QStringLiteral("tok")));
    EXPECT_EQ(sealedFields(QStringLiteral("e")), QStringList({"accessToken"}));
    EXPECT_EQ(sealedFields(QStringLiteral("s")), QStringList({"password"}));
    // A row of an unknown kind is left alone.
    EXPECT_EQ(row(QStringLiteral("x")).config, QStringLiteral(R"({"password": "kept"})"));
    const std::optional<QString> migratedAt = metaOf(*db, AppMetaStore::kCredentialsMigratedAt);
    ASSERT_TRUE(migratedAt.has_value());
    EXPECT_TRUE(migratedAt->endsWith(QLatin1Char('Z'))) << migratedAt->toStdString();

    EXPECT_EQ(get(QStringLiteral("e")).config["accessToken"], "tok");
    EXPECT_EQ(get(QStringLiteral("s")).credentialStatus, CredentialStatus::ok);
    EXPECT_EQ(runTask(repository->migrateLegacySecrets()), (LegacySecretsSweep{0, 0, 0}));
    EXPECT_EQ(runTask(repository->scanLegacySecrets()), LegacySecretsScan());
}

TEST_F(RepositoryTest, ARowKeepsItsPlaintextWhileTheVaultHasNoKeyToGive) {
    storeSourceRow(QStringLiteral("s"), QStringLiteral("smb"),
                   QStringLiteral(R"({"host": "nas", "username": "me", "password": "pw"})"));
    scripted->writeAnswer = KeyWriteFailed{KeyStoreError{KeyStoreErrorCode::io}, 1};
    open(*vault);
    EXPECT_EQ(runTask(repository->migrateLegacySecrets()), (LegacySecretsSweep{0, 1, 0}));
    EXPECT_TRUE(row(QStringLiteral("s")).config.contains(QStringLiteral("\"pw\"")));
    EXPECT_EQ(metaOf(*db, AppMetaStore::kVacuumPending), std::nullopt);
}

// The credential sweeper's "sources" step over the registry's repository, and over a conflict
// copy with a repository of its own.
TEST_F(RepositoryTest, TheSweepersSourceOwnersMigrateTheLiveLibraryAndScanCopies) {
    storeSourceRow(QStringLiteral("s"), QStringLiteral("smb"),
                   QStringLiteral(R"({"host": "nas", "username": "me", "password": "pw"})"));
    ProviderContainer container;
    container.provide(databaseProvider,
                      std::shared_ptr<AppDatabase>(db.get(), [](AppDatabase*) {}));
    container.provide(keystoreFaultInjectorProvider, keyStore);
    installSourceSecretOwners(container);
    installSourceSecretOwners(container);
    const LegacySecretOwnersMaker owners = container.read(legacySecretOwnersProvider);
    ASSERT_TRUE(owners);

    CredentialVault& liveVault = container.read(credentialVaultProvider);
    LegacySecretOwners live = owners(container, *db, liveVault);
    ASSERT_TRUE(live.migrateSources && live.scanSources && live.dispose);
    EXPECT_EQ(runTask(live.scanSources()).rows, 1);
    EXPECT_EQ(runTask(live.migrateSources()), (LegacySecretsSweep{1, 0, 0}));
    EXPECT_NE(dynamic_cast<SqliteSourceRepository*>(&container.read(sourceRepositoryProvider)),
              nullptr);
    runTask(live.dispose());
    EXPECT_EQ(sealedFields(QStringLiteral("s")), QStringList({"password"}));

    auto copy = AppDatabase::openFile(temp.filePath(QStringLiteral("copy.db")));
    runTask(copy->sourceDao().insertSource(SourcesCompanion::insert(
        QStringLiteral("c"), QStringLiteral("Copy"), QStringLiteral("webdav"),
        QStringLiteral(R"({"serverUrl": "http://127.0.0.1:1", "password": "pw"})"), at(1), at(2))));
    std::unique_ptr<CredentialVault> copyVault = liveVault.forConflictCopy(copy->vaultDao());
    LegacySecretOwners ofCopy = owners(container, *copy, *copyVault);
    EXPECT_EQ(runTask(ofCopy.scanSources()), LegacySecretsScan(1, {SecretClass::portable}));
    runTask(ofCopy.dispose());
    copyVault->dispose();
    runTask(copy->close());
    container.dispose();
}

} // namespace
} // namespace kestro::test

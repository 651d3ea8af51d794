#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "kestro_keystore/method_channel_device_key_store.h"
#include "kestro_keystore_plugin.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/plugin_registry.h"
#include "toolkit/texture_registry.h"
#include "vault_fixture.h"

namespace kestro::test {
namespace {

const QString kReclaiming = QStringLiteral("reclaiming");

// "old" (retiring, ready) holds the secrets; "new" is the portable class's current key.
class MaintenanceTest : public VaultTest {
protected:
    void SetUp() override {
        addKey("old", SecretClass::portable, KeyProtection::linuxSecretService, kRetiring, oldDek,
               0);
        addKey("new", SecretClass::portable, KeyProtection::linuxSecretService, kCurrent, newDek,
               10);
        scripted->countRowsAtDelete = &dao;
    }
    std::map<QString, qint64> counts() { return runTask(dao.secretCountsByKid()); }

    const QByteArray oldDek = dekOf(1);
    const QByteArray newDek = dekOf(2);
};

TEST_F(MaintenanceTest, SecretsMoveToTheCurrentKeyAndTheEmptiedKeyIsReclaimedAfterThem) {
    addSecret("a", "old", oldDek, QStringLiteral("alpha"));
    addSecret("b", "old", oldDek, SecretFields{{"X-Token", "t"}, {"X-User", "u"}},
              QStringLiteral("customHeaders"));
    const CredentialSecretRow before = runTask(dao.secretsUnderKid("old")).front();
    auto vault = makeVault();
    open(*vault);

    EXPECT_EQ(runTask(vault->resealAndReclaim(true)), (VaultKeyMaintenance{2, 1, false}));
    EXPECT_EQ(counts(), (std::map<QString, qint64>{{"new", 2}}));
    // The key material went only once no row named the key any more.
    EXPECT_EQ(scripted->deletes, QStringList{"old"});
    EXPECT_EQ(scripted->rowsAtDelete.at("old"), 0);
    EXPECT_EQ(keyStates(), (std::map<QString, QString>{{"new", kCurrent}}));
    EXPECT_EQ(vault->status().keys.size(), 1u);

    EXPECT_EQ(vault->read(storedSecret("a"), locator("a")),
              SecretReadResult(SecretReadOk{QStringLiteral("alpha")}));
    EXPECT_EQ(vault->read(storedSecret("b", "customHeaders"), locator("b", "customHeaders")),
              SecretReadResult(SecretReadOk{SecretFields{{"X-Token", "t"}, {"X-User", "u"}}}));
    // A reseal leaves the time the writer sealed the row.
    const auto after = runTask(dao.secretsOf("source", {"a"}));
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].updatedAt, before.updatedAt);

    EXPECT_EQ(runTask(vault->resealAndReclaim(true)), (VaultKeyMaintenance{0, 0, false}));
}

TEST_F(MaintenanceTest, ARowThatNoLongerOpensStaysAndKeepsItsKey) {
    addSecret("a", "old", oldDek, QStringLiteral("alpha"));
    SealedSecret broken = SecretEnvelope::seal(locator("b"), oldDek, "old", QStringLiteral("beta"));
    broken.ct[3] = char(broken.ct[3] ^ 0x40);
    storeRow("b", "password", broken);
    auto vault = makeVault();
    open(*vault);

    EXPECT_EQ(runTask(vault->resealAndReclaim(true)), (VaultKeyMaintenance{1, 0, false}));
    EXPECT_EQ(counts(), (std::map<QString, qint64>{{"new", 1}, {"old", 1}}));
    EXPECT_TRUE(scripted->deletes.isEmpty());
    EXPECT_EQ(keyStates().at("old"), kRetiring);
}

TEST_F(MaintenanceTest, AFailedDeviceDeleteLeavesTheKeyReclaimingForTheNextRun) {
    scripted->deleteAnswer = KeyDeleteFailed{KeyStoreError{KeyStoreErrorCode::locked, -25308, {}}};
    auto vault = makeVault();
    open(*vault);

    EXPECT_EQ(runTask(vault->resealAndReclaim(true)), (VaultKeyMaintenance{0, 0, true}));
    EXPECT_EQ(keyStates(), (std::map<QString, QString>{{"old", kReclaiming}, {"new", kCurrent}}));
    EXPECT_EQ(runTask(vault->diagnostics())["keys"][0]["state"], "reclaiming");

    scripted->deleteAnswer.reset();
    EXPECT_EQ(runTask(vault->resealAndReclaim(true)), (VaultKeyMaintenance{0, 1, false}));
    EXPECT_EQ(keyStates(), (std::map<QString, QString>{{"new", kCurrent}}));
    EXPECT_EQ(scripted->deletes, (QStringList{"old", "old"}));
}

TEST_F(MaintenanceTest, RetiredKeysStayWhileAConflictCopyMayNeedThem) {
    addSecret("a", "old", oldDek, QStringLiteral("alpha"));
    auto vault = makeVault();
    open(*vault);
    EXPECT_EQ(runTask(vault->resealAndReclaim(false)), (VaultKeyMaintenance{1, 0, false}));
    EXPECT_TRUE(scripted->deletes.isEmpty());
    EXPECT_EQ(keyStates().at("old"), kRetiring);
    EXPECT_EQ(runTask(vault->diagnostics())["unreferencedRetiringKeys"], 1);
}

TEST_F(MaintenanceTest, LostRetiredKeysAreReclaimedOnlyWhenTheyHoldNothing) {
    addKey("lostEmpty", SecretClass::device, KeyProtection::linuxSecretService, kRetiring, dekOf(3),
           1, false);
    addKey("lostFull", SecretClass::device, KeyProtection::linuxSecretService, kRetiring, dekOf(4),
           2, false);
    addKey("deviceNow", SecretClass::device, KeyProtection::linuxSecretService, kCurrent, dekOf(5),
           11);
    addSecret("d", "lostFull", dekOf(4), QStringLiteral("delta"));
    auto vault = makeVault();
    open(*vault);
    EXPECT_EQ(runTask(vault->resealAndReclaim(true)), (VaultKeyMaintenance{0, 2, false}));
    EXPECT_EQ(keyStates(),
              (std::map<QString, QString>{
                  {"new", kCurrent}, {"lostFull", kRetiring}, {"deviceNow", kCurrent}}));
    EXPECT_EQ(vault->read(storedSecret("d"), locator("d")),
              SecretReadResult(SecretReadLost{VaultLostReason::notFound}));
}

TEST_F(MaintenanceTest, NothingIsTouchedWhileTheVaultIsNotOpen) {
    addSecret("a", "old", oldDek, QStringLiteral("alpha"));
    exec(QStringLiteral("ALTER TABLE vault_keys RENAME TO vault_keys_away"));
    auto vault = makeVault();
    EXPECT_EQ(runTask(vault->resealAndReclaim(true)), (VaultKeyMaintenance{0, 0, true}));
    exec(QStringLiteral("ALTER TABLE vault_keys_away RENAME TO vault_keys"));
    EXPECT_EQ(counts(), (std::map<QString, qint64>{{"old", 1}}));
    EXPECT_TRUE(scripted->deletes.isEmpty());
}

TEST_F(MaintenanceTest, DiagnosticsNameNoKidAndReportAFailedList) {
    addSecret("a", "old", oldDek, QStringLiteral("alpha"));
    scripted->readAnswers.emplace(
        "new", KeyUnavailable{KeyStoreError{KeyStoreErrorCode::locked, -25308, {}}});
    scripted->listAnswer = KeyListFailed{KeyStoreError{KeyStoreErrorCode::locked, -25308, {}}};
    auto vault = makeVault();
    open(*vault);
    const nlohmann::ordered_json map = runTask(vault->diagnostics());
    std::vector<std::string> keys;
    for (const auto& [key, value] : map.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "phase", "summary", "protection", "lostReason", "keys", "unsupportedKeys",
                        "orphanSecretKids", "unreferencedRetiringKeys", "promotionFailures",
                        "foreignPlatformKeys", "listError", "keyCreatedThisProcess",
                        "lastOpenReads", "lastOpenMs", "platform"}));
    EXPECT_EQ(map["phase"], "open");
    EXPECT_EQ(map["summary"], "unavailable");
    EXPECT_EQ(map["foreignPlatformKeys"], nullptr);
    EXPECT_EQ(map["listError"], "locked");
    EXPECT_EQ(map["platform"],
              (nlohmann::ordered_json{{"platform", "linux"}, {"fileFallbackSupported", true}}));
    EXPECT_EQ(map["keys"][1],
              (nlohmann::ordered_json{{"class", "portable"},
                                      {"protection", "linux.secret_service"},
                                      {"state", "current"},
                                      {"health", "unavailable"},
                                      {"error", "locked"},
                                      {"platformCode", -25308},
                                      {"secretRows", 0},
                                      {"createdAt", at(10).toIso8601().toStdString()}}));
    const std::string text = map.dump();
    for (const char* kid : {"\"old\"", "\"new\""})
        EXPECT_EQ(text.find(kid), std::string::npos) << kid;
}

// The whole life of a key with the real keystore plug-in and no Secret Service: keys go to
// the plug-in's files in the temporary app-data folder.
class VaultOverFileFallbackTest : public VaultTest {
protected:
    VaultOverFileFallbackTest() {
        env.set("DBUS_SESSION_BUS_ADDRESS",
                QStringLiteral("unix:path=%1").arg(temp.filePath(QStringLiteral("no-bus"))));
        kestroKeystorePluginRegisterWithRegistrar(
            registry.registrarFor(QStringLiteral("KestroKeystorePlugin")));
    }
    std::unique_ptr<CredentialVault> makeNativeVault() {
        return std::make_unique<CredentialVault>(dao, native, timers.starter());
    }
    QStringList keyFiles() const {
        return QDir(xdg.appDataDir() + QStringLiteral("/vault")).entryList(QDir::Files);
    }

    EnvGuard env;
    BinaryMessenger messenger;
    PluginRegistry registry{messenger, TextureRegistry::instance()};
    std::shared_ptr<DeviceKeyStore> native = std::make_shared<GuardedDeviceKeyStore>(
        std::make_shared<MethodChannelDeviceKeyStore>(&messenger));
};

TEST_F(VaultOverFileFallbackTest, KeysAreCreatedReadBackRotatedAndReclaimed) {
    QString firstKid;
    {
        auto vault = makeNativeVault();
        open(*vault);
        const VaultWriteKey key = runTask(vault->writeKey(SecretClass::portable));
        EXPECT_EQ(key.protection, KeyProtection::linuxFile);
        firstKid = key.kid;
        const SealedSecret sealed = key.seal(locator("src"), QStringLiteral("pw"));
        storeRow("src", "password", sealed);
        EXPECT_EQ(keyFiles(), QStringList{firstKid + ".raw"});
    }

    // A later process: the key reads back from its file. A second key becomes current
    // (as a rotation would leave it), and maintenance moves the secret and drops the first.
    const QByteArray secondDek = dekOf(9);
    const QString secondKid = QStringLiteral("fedcba9876543210fedcba9876543210");
    ASSERT_TRUE(std::holds_alternative<KeyWriteOk>(
        runTask(native->write(secondKid, secondDek, SecretClass::portable, true))));
    const VaultKeyCheck check = SecretEnvelope::sealCheck(secondDek, secondKid);
    runTask(dao.installCurrentKey(VaultKeysCompanion::insert(secondKid, "portable", "A256GCM",
                                                             "linux.file", check.nonce, check.ct,
                                                             kCurrent, at(100)),
                                  at(100)));

    auto vault = makeNativeVault();
    open(*vault);
    EXPECT_EQ(vault->status().summary(),
              (VaultSummary{VaultSummaryState::ok, KeyProtection::linuxFile, std::nullopt}));
    EXPECT_EQ(vault->read(storedSecret("src"), locator("src")),
              SecretReadResult(SecretReadOk{QStringLiteral("pw")}));
    EXPECT_EQ(runTask(vault->resealAndReclaim(true)), (VaultKeyMaintenance{1, 1, false}));
    EXPECT_EQ(keyFiles(), QStringList{secondKid + ".raw"});
    EXPECT_EQ(keyStates(), (std::map<QString, QString>{{secondKid, kCurrent}}));
    EXPECT_EQ(storedSecret("src").kid, secondKid);
    EXPECT_EQ(vault->read(storedSecret("src"), locator("src")),
              SecretReadResult(SecretReadOk{QStringLiteral("pw")}));

    // A key file that went away while no keychain answers: the key store cannot tell that the
    // key is gone, so its secret is unavailable, never lost for good.
    QFile::remove(xdg.appDataDir() + QStringLiteral("/vault/") + secondKid + ".raw");
    auto afterLoss = makeNativeVault();
    open(*afterLoss);
    EXPECT_EQ(afterLoss->read(storedSecret("src"), locator("src")),
              SecretReadResult(SecretReadUnavailable{
                  KeyStoreError{KeyStoreErrorCode::noDefaultKeychain, -25307, std::nullopt}}));
}

} // namespace
} // namespace kestro::test

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

#include "kestro_keystore/guarded_device_key_store.h"
#include "kestro_keystore/method_channel_device_key_store.h"
#include "kestro_keystore_plugin.h"
#include "key_store_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/plugin_registry.h"
#include "toolkit/texture_registry.h"

namespace kestro::test {
namespace {

using Code = KeyStoreErrorCode;

// The client, guarded as the vault uses it, against the real keystore plug-in on a private
// messenger, with no Secret Service at all (the bus address names a socket nobody listens
// on), so keys go to the plug-in's own files in a temporary app-data folder.
class NativeKeyStoreTest : public TempDirTest {
protected:
    NativeKeyStoreTest() {
        env.set("DBUS_SESSION_BUS_ADDRESS",
                QStringLiteral("unix:path=%1").arg(temp.filePath(QStringLiteral("no-bus"))));
        kestroKeystorePluginRegisterWithRegistrar(
            registry.registrarFor(QStringLiteral("KestroKeystorePlugin")));
    }

    QString keyFile(const QString& kid) const {
        return xdg.appDataDir() + QStringLiteral("/vault/") + kid + QStringLiteral(".raw");
    }

    EnvGuard env;
    BinaryMessenger messenger;
    PluginRegistry registry{messenger, TextureRegistry::instance()};
    GuardedDeviceKeyStore store{std::make_shared<MethodChannelDeviceKeyStore>(&messenger)};
};

const KeyStoreError kNoKeychain = ksError(Code::noDefaultKeychain, -25307);

TEST_F(NativeKeyStoreTest, AKeyKeptInTheFileFallbackGoesThroughItsWholeLife) {
    const QString kid = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QByteArray dek = keyBytes(7);
    EXPECT_EQ(runTask(store.write(kid, dek, SecretClass::portable, true)),
              KeyWriteResult(KeyWriteOk{KeyProtection::linuxFile, 1, kNoKeychain}));
    QFile file(keyFile(kid));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), dek);

    EXPECT_EQ(runTask(store.read(kid)), KeyReadResult(KeyFound{dek, KeyProtection::linuxFile}));
    EXPECT_EQ(runTask(store.write(kid, keyBytes(8), SecretClass::portable, true)),
              KeyWriteResult(KeyWriteFailed{ksError(Code::duplicate), 0}));
    EXPECT_EQ(runTask(store.list()), KeyListResult(KeyListOk{{kid}}));
    EXPECT_EQ(runTask(store.remove(kid)), KeyDeleteResult(KeyDeleted{}));
    EXPECT_FALSE(QFileInfo::exists(keyFile(kid)));
    // Without the file and without a keychain the key cannot be read, which is not "lost".
    EXPECT_EQ(runTask(store.read(kid)), KeyReadResult(KeyUnavailable{kNoKeychain}));
    EXPECT_EQ(runTask(store.list()), KeyListResult(KeyListOk{}));

    const nlohmann::ordered_json described = runTask(store.describe());
    EXPECT_EQ(described.value("platform", ""), "linux");
    EXPECT_EQ(described.value("fileFallbackSupported", false), true);
    EXPECT_EQ(described.value("vaultDir", ""), (xdg.appDataDir() + "/vault").toStdString());
}

TEST_F(NativeKeyStoreTest, WithoutTheFallbackAllowedAKeyIsRefusedAndNothingIsWritten) {
    EXPECT_EQ(
        runTask(store.write(QStringLiteral("kid-2"), keyBytes(9), SecretClass::device, false)),
        KeyWriteResult(KeyWriteFailed{kNoKeychain, 1}));
    EXPECT_FALSE(QFileInfo::exists(keyFile(QStringLiteral("kid-2"))));

    // A file of the wrong length is a corrupted key.
    temp.writeFile(QStringLiteral("data/Kestro/vault/short.raw"), keyBytes(1, 31));
    EXPECT_EQ(runTask(store.read(QStringLiteral("short"))),
              KeyReadResult(
                  KeyCorrupted{ksError(Code::badFormat, std::nullopt, QStringLiteral("length"))}));
}

} // namespace
} // namespace kestro::test

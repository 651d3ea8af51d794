/*
 * Runs the vault against a real keyring daemon to show that locking the keyring makes a key
 * unreadable but does not lose it. The fixture starts a private session, points D-Bus at it and
 * registers the plug-in on an in-process messenger, so the vault's key store calls travel over a
 * method channel. The test seals a secret with one vault, reads it with a second and, once the
 * collection is locked, opens a third over the same dao.
 */
#include <QFileInfo>
#include <gtest/gtest.h>

#include "support/secret_service_session.h"
#include "kestro_keystore/method_channel_device_key_store.h"
#include "kestro_keystore_plugin.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/plugin_registry.h"
#include "toolkit/texture_registry.h"
#include "vault_fixture.h"

namespace kestro::test {
namespace {

// The vault over the real keystore plug-in and a real GNOME Keyring in a private D-Bus
// session.
class VaultOverSecretServiceTest : public VaultTest {
protected:
    void SetUp() override {
        session = std::make_unique<SecretServiceSession>(temp.makeDir(QStringLiteral("run")));
        ASSERT_TRUE(session->isReady()) << session->problem().toStdString();
        // Set before the plug-in is registered, so that what connects to the session bus from here
        // on finds the private daemon and not the desktop's.
        env.set("DBUS_SESSION_BUS_ADDRESS", session->address());
        kestroKeystorePluginRegisterWithRegistrar(
            registry.registrarFor(QStringLiteral("KestroKeystorePlugin")));
    }
    std::unique_ptr<CredentialVault> makeNativeVault() {
        return std::make_unique<CredentialVault>(dao, native, timers.starter());
    }

    EnvGuard env;
    std::unique_ptr<SecretServiceSession> session;
    BinaryMessenger messenger;
    // Members are built in declaration order, so the messenger exists before the registry and the
    // key store that use it.
    PluginRegistry registry{messenger, TextureRegistry::instance()};
    std::shared_ptr<DeviceKeyStore> native = std::make_shared<GuardedDeviceKeyStore>(
        std::make_shared<MethodChannelDeviceKeyStore>(&messenger));
};

TEST_F(VaultOverSecretServiceTest, ALockedKeyringMakesKeysUnavailableNeverLost) {
    SealedSecret sealed;
    {
        auto vault = makeNativeVault();
        open(*vault);
        const VaultWriteKey key = runTask(vault->writeKey(SecretClass::device));
        EXPECT_EQ(key.protection, KeyProtection::linuxSecretService);
        sealed = key.seal(locator("jf"), QStringLiteral("access-token"));
        storeRow("jf", "accessToken", sealed);
    }
    {
        auto vault = makeNativeVault();
        open(*vault);
        // This vault did not make the key, so a good read shows that it came back from the
        // keyring.
        EXPECT_EQ(vault->read(sealed, locator("jf")),
                  SecretReadResult(SecretReadOk{QStringLiteral("access-token")}));
        EXPECT_EQ(
            vault->status().summary(),
            (VaultSummary{VaultSummaryState::ok, KeyProtection::linuxSecretService, std::nullopt}));
    }

    ASSERT_TRUE(session->lockDefaultCollection());
    auto vault = makeNativeVault();
    open(*vault);
    const KeyStoreError locked{KeyStoreErrorCode::locked, -25308, std::nullopt};
    EXPECT_EQ(vault->read(sealed, locator("jf")), SecretReadResult(SecretReadUnavailable{locked}));
    EXPECT_EQ(vault->status().summary().state, VaultSummaryState::unavailable);
    // A writer that may not replace the locked key gets nothing, and no key goes to a file.
    EXPECT_THROW(runTask(vault->writeKey(SecretClass::device)), VaultUnavailableException);
    EXPECT_FALSE(QFileInfo::exists(xdg.appDataDir() + QStringLiteral("/vault")));
    EXPECT_EQ(timers.started.size(), 1u); // the first automatic retry is pending
}

} // namespace
} // namespace kestro::test

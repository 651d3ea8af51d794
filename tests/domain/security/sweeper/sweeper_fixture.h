#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

#include "data/database/app_database.h"
#include "data/database/app_meta_store.h"
#include "data/database/daos/vault_dao.h"
#include "data/database/row_reader.h"
#include "domain/security/credential_sweeper.h"
#include "domain/security/credential_vault.h"
#include "domain/security/vault_printing.h"
#include "kestro_keystore/guarded_device_key_store.h"
#include "kestro_keystore/method_channel_device_key_store.h"
#include "kestro_keystore_plugin.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/plugin_registry.h"
#include "toolkit/texture_registry.h"

namespace kestro {
inline void PrintTo(const CredentialSweepResult& result, std::ostream* os) {
    *os << result.toString().toStdString();
}
inline void PrintTo(const ConflictCopiesSweep& sweep, std::ostream* os) {
    *os << sweep.toString().toStdString();
}
} // namespace kestro

namespace kestro::test {

// A real library database in a temporary folder and a real vault over the keystore plug-in,
// which, with no Secret Service on the (dead) session bus, keeps keys in its files below the
// temporary app-data folder.
class SweeperTest : public TempDirTest {
protected:
    SweeperTest() {
        env.set("DBUS_SESSION_BUS_ADDRESS",
                QStringLiteral("unix:path=%1").arg(temp.filePath(QStringLiteral("no-bus"))));
        kestroKeystorePluginRegisterWithRegistrar(
            registry.registrarFor(QStringLiteral("KestroKeystorePlugin")));
    }
    ~SweeperTest() override {
        if (vault)
            vault->dispose();
        processEventsFor(std::chrono::milliseconds(20));
    }

    std::unique_ptr<CredentialVault> makeVault(VaultDao& dao) {
        return std::make_unique<CredentialVault>(dao, keyStore);
    }
    static void open(CredentialVault& v) { runTask(v.open().wait()); }

    void exec(AppDatabase& on, QString sql, SqlArgs args = {}) {
        auto body = [sql = std::move(sql), args = std::move(args)](DbConnection& c) {
            c.execute(sql, args);
        };
        runTask(on.run(std::move(body)));
    }
    void exec(QString sql, SqlArgs args = {}) { exec(*db, std::move(sql), std::move(args)); }

    static std::optional<QString> meta(AppDatabase& on, const char* key) {
        return runTask(AppMetaStore(on).read(QString::fromLatin1(key)));
    }
    std::optional<QString> meta(const char* key) { return meta(*db, key); }
    static void setMeta(AppDatabase& on, const char* key, const QString& value) {
        runTask(AppMetaStore(on).write(QString::fromLatin1(key), value));
    }
    void setMeta(const char* key, const QString& value) { setMeta(*db, key, value); }

    qint64 count(AppDatabase& on, const QString& sql) {
        auto body = [sql](DbConnection& c) {
            return RowReader(*c.selectSingle(sql)).integer(QStringLiteral("n"));
        };
        return runTask(on.run(std::move(body)));
    }

    // The key files the plug-in keeps, by name.
    QStringList keyFiles() const {
        return QDir(xdg.appDataDir() + QStringLiteral("/vault")).entryList(QDir::Files);
    }

    // Stores an envelope for a source's field under a fresh key of the vault.
    SealedSecret sealFor(const QString& owner, const QString& field, const SecretValue& value) {
        const VaultWriteKey key = runTask(vault->writeKey(SecretClass::portable));
        const SecretLocator locator{SecretScope::source, owner, field};
        const SealedSecret sealed = key.seal(locator, value);
        runTask(db->vaultDao().upsertSecret(
            CredentialSecretsCompanion::insert(QStringLiteral("source"), owner, field, sealed.v,
                                               sealed.kid, sealed.nonce, sealed.ct, clock.now())));
        return sealed;
    }

    EnvGuard env;
    BinaryMessenger messenger;
    PluginRegistry registry{messenger, TextureRegistry::instance()};
    std::shared_ptr<DeviceKeyStore> keyStore = std::make_shared<GuardedDeviceKeyStore>(
        std::make_shared<MethodChannelDeviceKeyStore>(&messenger));
    ScriptedClock clock;
    std::unique_ptr<AppDatabase> db =
        AppDatabase::openFile(temp.filePath(QStringLiteral("kestro.db")));
    std::unique_ptr<CredentialVault> vault = makeVault(db->vaultDao());
};

} // namespace kestro::test

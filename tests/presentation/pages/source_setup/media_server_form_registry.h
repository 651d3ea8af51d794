#pragma once

#include <QString>
#include <memory>

#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/security/vault_providers.h"
#include "kestro_keystore/guarded_device_key_store.h"
#include "kestro_keystore/method_channel_device_key_store.h"
#include "kestro_keystore_plugin.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/plugin_registry.h"
#include "toolkit/state/provider_container.h"
#include "toolkit/texture_registry.h"

namespace kestro::test {

// What the media-server forms save through, put into a registry: a real library file in
// `temp`, and the real vault over the keystore plug-in, which, with no Secret Service on the
// (dead) session bus, keeps its keys in files below the XDG data folder.
class MediaServerFormRegistry {
public:
    MediaServerFormRegistry(const TempDir& temp, ProviderContainer& container)
        : db(AppDatabase::openFile(temp.filePath(QStringLiteral("kestro.db")))) {
        env.set("DBUS_SESSION_BUS_ADDRESS",
                QStringLiteral("unix:path=%1").arg(temp.filePath(QStringLiteral("no-bus"))));
        kestroKeystorePluginRegisterWithRegistrar(
            registry.registrarFor(QStringLiteral("KestroKeystorePlugin")));
        container.provide(databaseProvider, db);
        container.provide(keystoreFaultInjectorProvider, keyStore);
    }

    EnvGuard env;
    BinaryMessenger messenger;
    PluginRegistry registry{messenger, TextureRegistry::instance()};
    std::shared_ptr<DeviceKeyStore> keyStore = std::make_shared<GuardedDeviceKeyStore>(
        std::make_shared<MethodChannelDeviceKeyStore>(&messenger));
    std::shared_ptr<AppDatabase> db;
};

} // namespace kestro::test

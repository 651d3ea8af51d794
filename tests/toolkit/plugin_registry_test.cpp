#include <QPointer>
#include <gtest/gtest.h>

#include "toolkit/binary_messenger.h"
#include "toolkit/plugin_registry.h"
#include "toolkit/texture_registry.h"

using namespace kestro;

namespace {

TEST(PluginRegistryTest, HandsOutOneRegistrarPerKeyInRequestOrder) {
    BinaryMessenger messenger;
    TextureRegistry textures;
    PluginRegistry registry(messenger, textures);

    PluginRegistrar& keystore = registry.registrarFor(QStringLiteral("KestroKeystorePlugin"));
    PluginRegistrar& video = registry.registrarFor(QStringLiteral("VeluneVideoPlugin"));
    PluginRegistrar& again = registry.registrarFor(QStringLiteral("KestroKeystorePlugin"));
    registry.registrarFor(QStringLiteral("AudioSessionPlugin"));

    EXPECT_EQ(&keystore, &again);
    EXPECT_NE(&keystore, &video);
    EXPECT_EQ(keystore.key(), QStringLiteral("KestroKeystorePlugin"));
    EXPECT_EQ(registry.registrarKeys(), (QStringList{QStringLiteral("KestroKeystorePlugin"),
                                                     QStringLiteral("VeluneVideoPlugin"),
                                                     QStringLiteral("AudioSessionPlugin")}));
    EXPECT_TRUE(registry.hasRegistrar(QStringLiteral("VeluneVideoPlugin")));
    EXPECT_FALSE(registry.hasRegistrar(QStringLiteral("Unknown")));

    // Every registrar hands out the registry's one messenger and texture registry.
    EXPECT_EQ(&video.messenger(), &messenger);
    EXPECT_EQ(&video.textures(), &textures);
}

TEST(PluginRegistryTest, RegistrarsKeepTheirPluginsAlive) {
    BinaryMessenger messenger;
    TextureRegistry textures;
    QPointer<QObject> first;
    {
        PluginRegistry registry(messenger, textures);
        PluginRegistrar& registrar = registry.registrarFor(QStringLiteral("A"));
        auto plugin = std::make_unique<QObject>();
        first = plugin.get();
        registrar.addPlugin(std::move(plugin));
        registrar.addPlugin(std::make_unique<QObject>());

        EXPECT_EQ(registrar.pluginCount(), 2);
        EXPECT_EQ(registrar.plugin(0), first.data());
        EXPECT_EQ(registrar.plugin(2), nullptr);
        EXPECT_EQ(registrar.plugin(-1), nullptr);
        EXPECT_FALSE(first.isNull());
    }
    EXPECT_TRUE(first.isNull());
}

} // namespace

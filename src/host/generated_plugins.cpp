#include "host/generated_plugins.h"

#include "kestro_keystore_plugin.h"
#include "toolkit/plugin_registry.h"
#include "velune_video_plugin.h"

namespace kestro {

namespace {
struct GeneratedPlugin {
    const char* key;
    void (*registerWith)(PluginRegistrar&);
};

// Sixteen registrar keys in their fixed order. On Linux most platform services are reached
// directly through Qt, so only the keystore and the player binding's video output have a
// registration here.
constexpr GeneratedPlugin kGeneratedPlugins[] = {
    {"ConnectivityPlusPlugin", nullptr},
    {"DeviceInfoPlusMacosPlugin", nullptr},
    {"FileSelectorPlugin", nullptr},
    {"OutputVolumePlugin", nullptr},
    {"VeluneLibsPlugin", nullptr},
    {"VeluneVideoPlugin", &veluneVideoPluginRegisterWithRegistrar},
    {"PackageInfoPlusPlugin", nullptr},
    {"PathProviderPlugin", nullptr},
    {"PdfRenderPlugin", nullptr},
    {"KestroKeystorePlugin", &kestroKeystorePluginRegisterWithRegistrar},
    {"ScreenBrightnessPlugin", nullptr},
    {"SharedPreferencesPlugin", nullptr},
    {"SqflitePlugin", nullptr},
    {"SqliteLibsPlugin", nullptr},
    {"UrlLauncherPlugin", nullptr},
    {"WakelockPlusPlugin", nullptr},
};
} // namespace

void registerGeneratedPlugins(PluginRegistry& registry) {
    for (const auto& plugin : kGeneratedPlugins) {
        PluginRegistrar& registrar = registry.registrarFor(QString::fromLatin1(plugin.key));
        if (plugin.registerWith)
            plugin.registerWith(registrar);
    }
}

} // namespace kestro

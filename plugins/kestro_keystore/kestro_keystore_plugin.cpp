/*
 * Forwards the library's exported C entry point to the plug-in class's own registration.
 */
#include "kestro_keystore_plugin.h"

#include "keystore_plugin.h"

void kestroKeystorePluginRegisterWithRegistrar(kestro::PluginRegistrar& registrar) {
    kestro::KestroKeystorePlugin::registerWith(registrar);
}

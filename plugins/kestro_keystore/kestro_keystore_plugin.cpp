#include "kestro_keystore_plugin.h"

#include "toolkit/plugin_registry.h"

// The keystore's channels are registered here once the vault's key store lands; until then
// the registrar is taken in its place in the host's order and callers get
// MissingPluginException, as for any platform without a keystore.
void kestroKeystorePluginRegisterWithRegistrar(kestro::PluginRegistrar&) {}

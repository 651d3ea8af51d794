#pragma once

namespace kestro {
class PluginRegistrar;
}

// The keystore plug-in's registration, the one symbol the library exports.
extern "C" __attribute__((visibility("default"))) void
kestroKeystorePluginRegisterWithRegistrar(kestro::PluginRegistrar& registrar);

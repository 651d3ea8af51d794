#pragma once

namespace kestro {
class PluginRegistrar;
}

// The native video plug-in's registration, the one symbol the library exports.
extern "C" __attribute__((visibility("default"))) void
veluneVideoPluginRegisterWithRegistrar(kestro::PluginRegistrar& registrar);

#pragma once

// For test executables that link the native video plug-in (kestro_velune_video).
#include <QString>

#include "toolkit/plugin_registry.h"
#include "velune_video_plugin.h"

namespace kestro::test {

// Registers the native video plug-in on the process's registrar, once per process.
inline void registerVideoPluginOnce() {
    static const bool registered = [] {
        veluneVideoPluginRegisterWithRegistrar(
            PluginRegistry::instance().registrarFor(QStringLiteral("VeluneVideoPlugin")));
        return true;
    }();
    (void)registered;
}

} // namespace kestro::test

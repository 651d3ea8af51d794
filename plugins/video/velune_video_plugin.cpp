/*
 * Hands the registrar a VideoOutputManager, built on its messenger, to take the method calls of
 * the channel kChannelName.
 */
#include "velune_video_plugin.h"

#include "toolkit/plugin_registry.h"
#include "video_output_manager.h"

void veluneVideoPluginRegisterWithRegistrar(kestro::PluginRegistrar& registrar) {
    registrar.addMethodCallDelegate(
        QString::fromLatin1(kestro::velune_video::VideoOutputManager::kChannelName),
        std::make_unique<kestro::velune_video::VideoOutputManager>(registrar.messenger()));
}

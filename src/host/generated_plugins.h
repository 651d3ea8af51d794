#pragma once

namespace kestro {
class PluginRegistry;

// Asks the registry for each platform plug-in's registrar in the fixed order and registers
// those that have a native side on this platform.
void registerGeneratedPlugins(PluginRegistry& registry);
} // namespace kestro

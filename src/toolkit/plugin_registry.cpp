/*
 * Keeps one registrar per key, created at the first request, and each registrar owns the plugin
 * objects added to it. The messenger and texture registry are passed on by reference, so both must
 * outlive the registry and its registrars.
 */
#include "toolkit/plugin_registry.h"

#include "toolkit/binary_messenger.h"
#include "toolkit/texture_registry.h"

namespace kestro {

PluginRegistrar::PluginRegistrar(QString key, BinaryMessenger& messenger, TextureRegistry& textures)
    : key_(std::move(key)), messenger_(messenger), textures_(textures) {}

void PluginRegistrar::addPlugin(std::unique_ptr<QObject> plugin) {
    plugins_.push_back(std::move(plugin));
}

QObject* PluginRegistrar::plugin(int index) const {
    // The range is tested before the cast, because -1 as a size_t would be a huge index; an index
    // outside the range gives null.
    return index >= 0 && index < pluginCount() ? plugins_[size_t(index)].get() : nullptr;
}

PluginRegistry& PluginRegistry::instance() {
    static PluginRegistry registry;
    return registry;
}

PluginRegistry::PluginRegistry()
    : PluginRegistry(BinaryMessenger::instance(), TextureRegistry::instance()) {}

PluginRegistry::PluginRegistry(BinaryMessenger& messenger, TextureRegistry& textures)
    : messenger_(messenger), textures_(textures) {}

PluginRegistrar& PluginRegistry::registrarFor(const QString& key) {
    auto found = registrars_.find(key);
    if (found != registrars_.end()) return *found->second;
    // Reached only for a new key, so order_ holds the keys by first request without duplicates.
    order_.append(key);
    auto [it, inserted] =
        registrars_.emplace(key, std::make_unique<PluginRegistrar>(key, messenger_, textures_));
    // The registrar sits on the heap behind a pointer, so this reference stays valid when later
    // keys are added.
    return *it->second;
}

bool PluginRegistry::hasRegistrar(const QString& key) const { return registrars_.contains(key); }

} // namespace kestro

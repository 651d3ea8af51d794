#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "toolkit/method_channel.h"
#include "toolkit/toolkit_export.h"

namespace kestro {

class BinaryMessenger;
class TextureRegistry;

// What one plug-in gets from the host: the messenger, the texture registry, and a place to
// keep its objects alive for the life of the process.
class KESTRO_TOOLKIT_EXPORT PluginRegistrar {
public:
    PluginRegistrar(QString key, BinaryMessenger& messenger, TextureRegistry& textures);
    const QString& key() const { return key_; }
    BinaryMessenger& messenger() const { return messenger_; }
    TextureRegistry& textures() const { return textures_; }

    // The registrar keeps the plug-in object as long as the process lives.
    void addPlugin(std::unique_ptr<QObject> plugin);
    QObject* plugin(int index = 0) const;
    int pluginCount() const { return int(plugins_.size()); }

    // Makes the plug-in the one handler of a method channel on this registrar's messenger
    // (calls reach its `handle(const MethodCall&, MethodResult)`) and keeps it alive.
    template <typename Plugin>
    Plugin* addMethodCallDelegate(const QString& channelName, std::unique_ptr<Plugin> plugin) {
        QPointer<Plugin> target(plugin.get());
        MethodChannel channel(channelName, &messenger_);
        channel.setMethodCallHandler([target](const MethodCall& call, MethodResult result) {
            if (!target) {
                result.notImplemented();
                return;
            }
            target->handle(call, std::move(result));
        });
        Plugin* raw = plugin.get();
        addPlugin(std::move(plugin));
        return raw;
    }

private:
    QString key_;
    BinaryMessenger& messenger_;
    TextureRegistry& textures_;
    std::vector<std::unique_ptr<QObject>> plugins_;
};

// Hands out one registrar per plug-in key (the plug-in's class name) and remembers the order
// in which keys were asked for.
class KESTRO_TOOLKIT_EXPORT PluginRegistry {
public:
    static PluginRegistry& instance();
    PluginRegistry();
    PluginRegistry(BinaryMessenger& messenger, TextureRegistry& textures);

    PluginRegistrar& registrarFor(const QString& key);
    bool hasRegistrar(const QString& key) const;
    QStringList registrarKeys() const { return order_; }

private:
    BinaryMessenger& messenger_;
    TextureRegistry& textures_;
    std::map<QString, std::unique_ptr<PluginRegistrar>> registrars_;
    QStringList order_;
};

} // namespace kestro

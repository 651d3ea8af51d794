#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

#include "toolkit/event_channel.h"

namespace kestro {

class PluginRegistrar;
class MethodResult;
struct MethodCall;

namespace keystore {
class Keychain;
}

// Native side of "com.kestro.keystore": keeps the vault's 32-byte data keys in the Secret
// Service, or in the plug-in's own files where the caller allows it and no keychain can take
// them. Every storage operation runs on the process's one keystore queue and is answered on
// the UI thread with a reply map; unknown methods get the not-implemented answer at once. Its
// event channel "com.kestro.keystore/events" accepts listeners and never sends anything.
class KestroKeystorePlugin : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kChannelName = "com.kestro.keystore";
    static constexpr const char* kEventChannelName = "com.kestro.keystore/events";
    static constexpr const char* kDefaultService = "app.zelmar.kestro.vault";
    static constexpr const char* kKeychainProtection = "linux.secret_service";

    static void registerWith(PluginRegistrar& registrar);

    explicit KestroKeystorePlugin(std::shared_ptr<keystore::Keychain> keychain);
    ~KestroKeystorePlugin() override;

    void handle(const MethodCall& call, MethodResult result);

    // The event channel's stream handler.
    QString onListen(const QVariant& arguments, EventSink sink);
    void onCancel(const QVariant& arguments);

private:
    std::shared_ptr<keystore::Keychain> keychain_;
    std::optional<EventSink> eventSink_;
};

} // namespace kestro

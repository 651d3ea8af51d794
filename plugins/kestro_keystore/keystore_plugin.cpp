/*
 * Connects the method channel and the event channel to the vault. A call is decoded on the thread
 * it arrives on, and its arguments are captured by value in a closure that goes to the serial
 * queue. There the closure builds a vault, runs one operation and posts the finished map back to
 * the application's thread, where the result is completed. The closures hold the keychain but not
 * the plug-in, so a queued operation does not need the plug-in object to be alive.
 */
#include "keystore_plugin.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariantMap>
#include <functional>

#include "keychain.h"
#include "keychain_vault.h"
#include "keystore_reply.h"
#include "secret_service_keychain.h"
#include "serial_queue.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/event_channel.h"
#include "toolkit/method_channel.h"
#include "toolkit/plugin_registry.h"

namespace kestro {

namespace {

// No arguments, or arguments of any other shape, count as an empty map.
QVariantMap argumentMap(const QVariant& arguments) {
    switch (arguments.metaType().id()) {
    case QMetaType::QVariantMap:
        return arguments.toMap();
    // Copied into a map so that the lookups deal with one container type.
    case QMetaType::QVariantHash: {
        const QVariantHash hash = arguments.toHash();
        QVariantMap map;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    default:
        return {};
    }
}

// Only a value of the exact type counts; anything else is as if it were missing.
std::optional<QVariant> typed(const QVariantMap& arguments, const char* key, QMetaType::Type type) {
    // A missing key gives an invalid QVariant, which fails the type test like a wrong type does.
    // Nothing is converted: the text "true" is not a bool.
    const QVariant value = arguments.value(QString::fromLatin1(key));
    if (value.metaType().id() != type)
        return std::nullopt;
    return value;
}

// The fallback stands in for a missing or non-text value only; an empty text that was sent is
// returned as it is.
QString textArgument(const QVariantMap& arguments, const char* key, const QString& fallback) {
    const std::optional<QVariant> value = typed(arguments, key, QMetaType::QString);
    return value ? value->toString() : fallback;
}

// Hands a finished reply to the call on the UI thread; dropped once the application is gone.
void answerOnMainThread(const MethodResult& result, const QVariantMap& reply) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Queued, so the result is completed from the application's event loop and not on the worker.
    // The lambda takes copies because the caller's references are gone by the time it runs.
    QMetaObject::invokeMethod(
        app, [result, reply]() { result.success(reply); }, Qt::QueuedConnection);
}

} // namespace

void KestroKeystorePlugin::registerWith(PluginRegistrar& registrar) {
    // The registrar takes ownership, leaving a plain pointer here.
    auto* plugin =
        registrar.addMethodCallDelegate(QString::fromLatin1(kChannelName),
                                        std::make_unique<KestroKeystorePlugin>(
                                            std::make_shared<keystore::SecretServiceKeychain>()));
    // The stream handlers can be called after the plug-in is destroyed. QPointer is null by then,
    // so a late listen gets an empty answer and a late cancel does nothing.
    QPointer<KestroKeystorePlugin> target(plugin);
    EventChannel events(QString::fromLatin1(kEventChannelName), &registrar.messenger());
    events.setStreamHandler(
        StreamHandler{[target](const QVariant& arguments, EventSink sink) {
                          return target ? target->onListen(arguments, std::move(sink)) : QString();
                      },
                      [target](const QVariant& arguments) {
                          if (target)
                              target->onCancel(arguments);
                      }});
}

KestroKeystorePlugin::KestroKeystorePlugin(std::shared_ptr<keystore::Keychain> keychain)
    : keychain_(std::move(keychain)) {}

KestroKeystorePlugin::~KestroKeystorePlugin() = default;

void KestroKeystorePlugin::handle(const MethodCall& call, MethodResult result) {
    const QString& method = call.method;
    const QVariantMap arguments = argumentMap(call.arguments);
    const QString service =
        textArgument(arguments, "service", QString::fromLatin1(kDefaultService));
    const QString kid = textArgument(arguments, "kid", QString());
    // Copied so that the closures share ownership: the vault only refers to the keychain, which
    // must live until the queued operation has run.
    const std::shared_ptr<keystore::Keychain> keychain = keychain_;
    // Each call gets its own vault value; nothing about keys is kept between calls.
    auto vault = [keychain, service]() {
        return keystore::KeychainVault(service, QString::fromLatin1(kKeychainProtection),
                                       *keychain);
    };

    std::function<QVariantMap()> operation;
    if (method == u"read") {
        operation = [vault, kid] { return vault().read(kid); };
    } else if (method == u"write") {
        // A dek that is missing or not a byte array is passed on as absent, and the vault's
        // write() refuses it as "invalid_argument".
        const std::optional<QVariant> dek = typed(arguments, "dek", QMetaType::QByteArray);
        const bool hasDek = dek.has_value();
        const QByteArray bytes = hasDek ? dek->toByteArray() : QByteArray();
        const QString cls = textArgument(arguments, "class", QString());
        const std::optional<QVariant> fallback =
            typed(arguments, "allowFileFallback", QMetaType::Bool);
        // Storing in a file takes an explicit true; a missing value or the number 1 counts as no.
        const bool allowFileFallback = fallback && fallback->toBool();
        operation = [vault, kid, hasDek, bytes, cls, allowFileFallback] {
            const std::optional<QByteArray> given =
                hasDek ? std::optional<QByteArray>(bytes) : std::nullopt;
            return vault().write(kid, given, cls, allowFileFallback);
        };
    } else if (method == u"delete") {
        operation = [vault, kid] { return vault().remove(kid); };
    } else if (method == u"list") {
        operation = [vault] { return vault().list(); };
    } else if (method == u"describe") {
        // This and "wireContract" use no stored keys, yet they take their turn on the queue like
        // the rest.
        operation = [vault] { return vault().describe(); };
    } else if (method == u"wireContract") {
        operation = [] { return keystore::Wire::contract(); };
    } else {
        result.notImplemented();
        return;
    }
    // Returns once the work is queued; the vault is built and the storage touched only when the
    // worker runs the closure.
    keystore::SerialQueue::keystore().submit(
        [operation, result] { answerOnMainThread(result, operation()); });
}

QString KestroKeystorePlugin::onListen(const QVariant&, EventSink sink) {
    // Replaces the sink of an earlier listener, if one is still held.
    eventSink_ = std::move(sink);
    return {};
}

void KestroKeystorePlugin::onCancel(const QVariant&) {
    eventSink_.reset();
}

} // namespace kestro

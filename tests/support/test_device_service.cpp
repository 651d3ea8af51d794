/*
 * Answers the device channel in place of a platform side: the constructor installs a handler that
 * records each call and then looks up a scripted answer by method name. reply() and refuse() are
 * short forms that build such an answer and pass it to on(). The recorded calls feed methods() and
 * argumentsOf(), both in order of arrival.
 */
#include "support/test_device_service.h"

#include "core/device/device_channel.h"
#include "toolkit/binary_messenger.h"

namespace kestro::test {

TestDeviceService::TestDeviceService() {
    BinaryMessenger::instance().setMethodCallHandler(
        kDeviceChannelName, [this](const MethodCall& call, MethodResult result) {
            // Recorded before the lookup, so calls without a scripted answer show up in methods()
            // too.
            calls_.append(call);
            const auto found = answers_.constFind(call.method);
            if (found == answers_.constEnd()) {
                result.notImplemented();
                return;
            }
            (*found)(call, result);
        });
}

TestDeviceService::~TestDeviceService() {
    // The handler captures `this`, so it must be gone from the shared messenger before this object
    // is.
    BinaryMessenger::instance().setMethodCallHandler(kDeviceChannelName, nullptr);
}

void TestDeviceService::on(const QString& method, Answer answer) {
    answers_.insert(method, std::move(answer));
}

void TestDeviceService::reply(const QString& method, const QVariant& value) {
    on(method, [value](const MethodCall&, MethodResult& result) { result.success(value); });
}

void TestDeviceService::refuse(const QString& method, const QString& code) {
    on(method, [code](const MethodCall& call, MethodResult& result) {
        result.error(code, call.method + QStringLiteral(" refused"));
    });
}

QStringList TestDeviceService::methods() const {
    QStringList names;
    for (const MethodCall& call : calls_)
        names.append(call.method);
    return names;
}

QList<QVariantMap> TestDeviceService::argumentsOf(const QString& method) const {
    QList<QVariantMap> arguments;
    for (const MethodCall& call : calls_) {
        // Arguments that are not a map become an empty one, so the list still has one entry per
        // call.
        if (call.method == method)
            arguments.append(call.arguments.toMap());
    }
    return arguments;
}

} // namespace kestro::test

#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "toolkit/kestro_error.h"
#include "toolkit/toolkit_export.h"

namespace kestro {

class BinaryMessenger;

// A native side answered with an error.
class KESTRO_TOOLKIT_EXPORT PlatformException : public KestroError {
public:
    PlatformException(QString code, QString message, QVariant details = {});
    QString code;
    QString errorMessage;
    QVariant details;
};

// No handler is registered for the channel, or the handler does not implement the method.
class KESTRO_TOOLKIT_EXPORT MissingPluginException : public KestroError {
public:
    MissingPluginException(const QString& channel, const QString& method);
};

// A channel value as a whole number: any of Qt's integer types (a native side may send int or
// qint64 alike); nothing for other values and for unsigned values past qint64's range.
KESTRO_TOOLKIT_EXPORT std::optional<qint64> channelInteger(const QVariant& value);

struct MethodCall {
    QString method;
    // null, bool, qint64, double, QString, QByteArray, QVariantList or QVariantMap
    QVariant arguments;

    QVariant argument(const QString& key) const { return arguments.toMap().value(key); }
    bool hasArgument(const QString& key) const { return arguments.toMap().contains(key); }
};

// The answer a handler gives, now or later, exactly once. Later answers are ignored.
class KESTRO_TOOLKIT_EXPORT MethodResult {
public:
    using Deliver = std::function<void(std::exception_ptr, QVariant)>;
    explicit MethodResult(Deliver deliver);

    void success(const QVariant& value = {}) const;
    void error(const QString& code, const QString& message, const QVariant& details = {}) const;
    void notImplemented() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    QString channel_;
    QString method_;
    friend class BinaryMessenger;
};

using MethodCallHandler = std::function<void(const MethodCall&, MethodResult)>;

// A named channel on the process messenger. Replies always arrive asynchronously on the
// caller's event loop, as they would from a real native side.
class KESTRO_TOOLKIT_EXPORT MethodChannel {
public:
    explicit MethodChannel(QString name, BinaryMessenger* messenger = nullptr);

    const QString& name() const { return name_; }

    // Throws PlatformException or MissingPluginException through the task.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

    // Native side: installs the one handler of this channel (nullptr removes it).
    void setMethodCallHandler(MethodCallHandler handler) const;

    // App side: installs the one handler of the calls the native side makes on this channel.
    void setAppMethodCallHandler(MethodCallHandler handler) const;
    // Native side: calls the app's handler; MissingPluginException when the app has none.
    QCoro::Task<QVariant> invokeAppMethod(QString method, QVariant arguments = {}) const;

private:
    QString name_;
    BinaryMessenger* messenger_;
};

} // namespace kestro

#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "toolkit/method_channel.h"

namespace kestro::test {

// A device service standing in for the native side this platform lacks: a handler on the real
// messenger's device channel for the scope, which records every call and answers the methods it
// was given; any other method finds no implementation.
class TestDeviceService {
public:
    using Answer = std::function<void(const MethodCall&, MethodResult&)>;

    TestDeviceService();
    ~TestDeviceService();
    TestDeviceService(const TestDeviceService&) = delete;
    TestDeviceService& operator=(const TestDeviceService&) = delete;

    void on(const QString& method, Answer answer);
    // Answers the method with this value from now on.
    void reply(const QString& method, const QVariant& value);
    // Answers the method with a platform error from now on.
    void refuse(const QString& method, const QString& code = QStringLiteral("failed"));

    const QList<MethodCall>& calls() const { return calls_; }
    // The methods called, in call order.
    QStringList methods() const;
    // The arguments of each call of one method, in call order.
    QList<QVariantMap> argumentsOf(const QString& method) const;

private:
    QHash<QString, Answer> answers_;
    QList<MethodCall> calls_;
};

} // namespace kestro::test

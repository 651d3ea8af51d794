#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include "support/run_task.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/method_channel.h"

namespace kestro::test {

// What a channel call came back with: a value, an error answer or not-implemented.
struct ChannelReply {
    enum class Kind { value, error, notImplemented } kind = Kind::value;
    QVariant value;
    QString code;
    QString message;
    QVariant details;

    QVariantMap map() const { return value.toMap(); }
};

inline QCoro::Task<ChannelReply> callChannelTask(BinaryMessenger* messenger, QString channel,
                                                 QString method, QVariant arguments) {
    ChannelReply reply;
    try {
        reply.value = co_await MethodChannel(channel, messenger).invokeMethod(method, arguments);
    } catch (const PlatformException& error) {
        reply.kind = ChannelReply::Kind::error;
        reply.code = error.code;
        reply.message = error.errorMessage;
        reply.details = error.details;
    } catch (const MissingPluginException&) {
        reply.kind = ChannelReply::Kind::notImplemented;
    }
    co_return reply;
}

// Sends one call and runs the event loop until its reply arrives.
inline ChannelReply callChannel(BinaryMessenger& messenger, const QString& channel,
                                const QString& method, const QVariant& arguments = {}) {
    return test::runTask(callChannelTask(&messenger, channel, method, arguments));
}

} // namespace kestro::test

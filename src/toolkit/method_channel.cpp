/*
 * Carries calls between the two ends of a named channel and turns each answer into a task's value
 * or exception. invokeMethod and invokeAppMethod send through the messenger and share awaitReply.
 * The handler answers through a MethodResult, whose copies share one state, so only the first
 * answer among them is delivered.
 */
#include "toolkit/method_channel.h"

#include <QCoroFuture>
#include <limits>
#include <utility>

#include "toolkit/binary_messenger.h"

namespace kestro {

// The base is built before the members, so its message reads code and message while they are still
// intact; only then are they moved into the fields.
PlatformException::PlatformException(QString code, QString message, QVariant details)
    : KestroError(QStringLiteral("PlatformException(%1, %2)").arg(code, message)),
      code(std::move(code)), errorMessage(std::move(message)), details(std::move(details)) {}

MissingPluginException::MissingPluginException(const QString& channel, const QString& method)
    : KestroError(QStringLiteral("No implementation found for method %1 on channel %2")
                      .arg(method, channel)) {}

struct MethodResult::State {
    Deliver deliver;
    bool answered = false;
    QMutex mutex;
};

MethodResult::MethodResult(Deliver deliver) : state_(std::make_shared<State>()) {
    state_->deliver = std::move(deliver);
}

namespace {
// Test and set happen under one lock, so of two threads answering at once exactly one gets true.
// The lock is released on return, before the caller runs deliver; a second answer given from
// inside deliver is therefore ignored rather than deadlocking.
bool claim(QMutex& mutex, bool& answered) {
    QMutexLocker lock(&mutex);
    if (answered)
        return false;
    answered = true;
    return true;
}
} // namespace

void MethodResult::success(const QVariant& value) const {
    if (!claim(state_->mutex, state_->answered))
        return;
    state_->deliver(nullptr, value);
}

void MethodResult::error(const QString& code, const QString& message,
                         const QVariant& details) const {
    if (!claim(state_->mutex, state_->answered))
        return;
    state_->deliver(std::make_exception_ptr(PlatformException(code, message, details)), {});
}

void MethodResult::notImplemented() const {
    if (!claim(state_->mutex, state_->answered))
        return;
    state_->deliver(std::make_exception_ptr(MissingPluginException(channel_, method_)), {});
}

MethodChannel::MethodChannel(QString name, BinaryMessenger* messenger)
    : name_(std::move(name)), messenger_(messenger ? messenger : &BinaryMessenger::instance()) {}

namespace {
// A handler that drops its result without answering leaves a cancelled future with no value.
QCoro::Task<QVariant> awaitReply(QFuture<QVariant> reply) {
    // Awaited as a future without a value: awaiting the value itself would read a missing one.
    co_await qCoro(QFuture<void>(reply)).waitForFinished();
    reply.waitForFinished(); // rethrows a failure
    if (reply.resultCount() == 0)
        throw PlatformException(QStringLiteral("unanswered"),
                                QStringLiteral("the call was dropped without an answer"));
    co_return reply.result();
}
} // namespace

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const {
    // This function is not a coroutine itself, so the call is sent at once, whether or not the
    // task is awaited. The waiting task holds only the future, and the channel object may be gone
    // by the time the reply comes.
    return awaitReply(messenger_->send(name_, MethodCall{method, arguments}));
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const {
    messenger_->setMethodCallHandler(name_, std::move(handler));
}

QCoro::Task<QVariant> MethodChannel::invokeAppMethod(QString method, QVariant arguments) const {
    return awaitReply(messenger_->sendToApp(name_, MethodCall{method, arguments}));
}

void MethodChannel::setAppMethodCallHandler(MethodCallHandler handler) const {
    messenger_->setAppMethodCallHandler(name_, std::move(handler));
}

// Chooses by the stored type because QVariant's own conversion would also accept strings, doubles
// and bools: a QString holding 12 gives nothing here, an int 12 gives 12.
std::optional<qint64> channelInteger(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        // Compared while still unsigned, since the cast would make a larger value negative:
        // 9223372036854775807 passes, 9223372036854775808 gives nothing.
        if (number > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    default:
        return std::nullopt;
    }
}

} // namespace kestro

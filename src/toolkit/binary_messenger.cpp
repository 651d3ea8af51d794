#include "binary_messenger.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <limits>
#include <memory>
#include <utility>

namespace kestro {

namespace {
// Runs on the application's main thread on a later turn of its loop.
void postToMainLoop(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

QString describeArguments(const QVariant& value) {
    return value.isValid() ? QString::fromLatin1(value.typeName()) : QStringLiteral("null");
}
} // namespace

// ---- exceptions ----

PlatformException::PlatformException(QString code, QString message, QVariant details)
    : KestroError(QStringLiteral("PlatformException(%1, %2)").arg(code, message)),
      code(std::move(code)), errorMessage(std::move(message)), details(std::move(details)) {}

MissingPluginException::MissingPluginException(const QString& channel, const QString& method)
    : KestroError(QStringLiteral("No implementation found for method %1 on channel %2")
                      .arg(method, channel)) {}

// ---- MethodResult ----

struct MethodResult::State {
    Deliver deliver;
    bool answered = false;
    QMutex mutex;
};

MethodResult::MethodResult(Deliver deliver) : state_(std::make_shared<State>()) {
    state_->deliver = std::move(deliver);
}

namespace {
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

// ---- BinaryMessenger ----

BinaryMessenger& BinaryMessenger::instance() {
    static BinaryMessenger messenger;
    return messenger;
}

void BinaryMessenger::setMethodCallHandler(const QString& channel, MethodCallHandler handler) {
    QMutexLocker lock(&mutex_);
    if (handler) {
        methodHandlers_.insert(channel, std::move(handler));
    } else {
        methodHandlers_.remove(channel);
    }
}

bool BinaryMessenger::hasMethodCallHandler(const QString& channel) const {
    QMutexLocker lock(&mutex_);
    return methodHandlers_.contains(channel);
}

QStringList BinaryMessenger::methodChannels() const {
    QMutexLocker lock(&mutex_);
    QStringList names = methodHandlers_.keys();
    names.sort();
    return names;
}

void BinaryMessenger::setAppMethodCallHandler(const QString& channel, MethodCallHandler handler) {
    QMutexLocker lock(&mutex_);
    if (handler) {
        appMethodHandlers_.insert(channel, std::move(handler));
    } else {
        appMethodHandlers_.remove(channel);
    }
}

bool BinaryMessenger::hasAppMethodCallHandler(const QString& channel) const {
    QMutexLocker lock(&mutex_);
    return appMethodHandlers_.contains(channel);
}

QFuture<QVariant> BinaryMessenger::send(const QString& channel, const MethodCall& call) {
    return dispatch(methodHandlers_, channel, call);
}

QFuture<QVariant> BinaryMessenger::sendToApp(const QString& channel, const MethodCall& call) {
    return dispatch(appMethodHandlers_, channel, call);
}

QFuture<QVariant> BinaryMessenger::dispatch(const QHash<QString, MethodCallHandler>& handlers,
                                            const QString& channel, const MethodCall& call) {
    // A call still unanswered when the application object is gone (a native side that never
    // replies, held until static teardown) is left alone: cancelling it would post to a
    // dead event loop and hang the exit.
    auto promise = std::shared_ptr<QPromise<QVariant>>(new QPromise<QVariant>(),
                                                       [](QPromise<QVariant>* unanswered) {
                                                           if (QCoreApplication::instance()) {
                                                               delete unanswered;
                                                           }
                                                       });
    promise->start();
    QFuture<QVariant> future = promise->future();

    auto settle = [promise](std::exception_ptr error, QVariant value) {
        postToMainLoop([promise, error, value]() {
            if (error) {
                promise->setException(error);
            } else {
                promise->addResult(value);
            }
            promise->finish();
        });
    };

    postToMainLoop([this, &handlers, channel, call, settle]() {
        MethodCallHandler handler;
        {
            QMutexLocker lock(&mutex_);
            handler = handlers.value(channel);
        }
        if (!handler) {
            settle(std::make_exception_ptr(MissingPluginException(channel, call.method)), {});
            return;
        }
        MethodResult result(settle);
        result.channel_ = channel;
        result.method_ = call.method;
        try {
            handler(call, result);
        } catch (const std::exception& e) {
            result.error(QStringLiteral("error"), QString::fromUtf8(e.what()));
        }
    });
    return future;
}

void BinaryMessenger::setStreamHandler(const QString& channel, StreamHandler handler) {
    QMutexLocker lock(&mutex_);
    if (handler.onListen) {
        streamHandlers_.insert(channel, std::move(handler));
    } else {
        streamHandlers_.remove(channel);
    }
}

bool BinaryMessenger::hasStreamHandler(const QString& channel) const {
    QMutexLocker lock(&mutex_);
    return streamHandlers_.contains(channel);
}

QString BinaryMessenger::listen(const QString& channel, const QVariant& arguments,
                                EventStream* stream) {
    StreamHandler handler;
    {
        QMutexLocker lock(&mutex_);
        handler = streamHandlers_.value(channel);
    }
    if (!handler.onListen) {
        return QStringLiteral("No stream handler registered on channel %1 (%2)")
            .arg(channel, describeArguments(arguments));
    }
    QPointer<EventStream> target(stream);
    EventSink sink([target](int kind, QVariant value, QString code, QString message) {
        postToMainLoop([target, kind, value, code, message]() {
            if (!target)
                return;
            switch (kind) {
            case 0:
                emit target->event(value);
                break;
            case 1:
                emit target->error(code, message);
                break;
            default:
                emit target->done();
                break;
            }
        });
    });
    return handler.onListen(arguments, sink);
}

void BinaryMessenger::cancel(const QString& channel, const QVariant& arguments) {
    StreamHandler handler;
    {
        QMutexLocker lock(&mutex_);
        handler = streamHandlers_.value(channel);
    }
    if (handler.onCancel)
        handler.onCancel(arguments);
}

// ---- MethodChannel ----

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
        if (number > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    default:
        return std::nullopt;
    }
}

// ---- EventChannel ----

EventSink::EventSink(std::function<void(int, QVariant, QString, QString)> deliver)
    : emit_(std::move(deliver)) {}

void EventSink::success(const QVariant& event) const {
    emit_(0, event, {}, {});
}
void EventSink::error(const QString& code, const QString& message, const QVariant&) const {
    emit_(1, {}, code, message);
}
void EventSink::endOfStream() const {
    emit_(2, {}, {}, {});
}

EventStream::EventStream(QString channel, QVariant arguments, BinaryMessenger* messenger)
    : channel_(std::move(channel)), arguments_(std::move(arguments)), messenger_(messenger) {}

EventStream::~EventStream() {
    if (listening_)
        messenger_->cancel(channel_, arguments_);
}

EventChannel::EventChannel(QString name, BinaryMessenger* messenger)
    : name_(std::move(name)), messenger_(messenger ? messenger : &BinaryMessenger::instance()) {}

std::unique_ptr<EventStream> EventChannel::receiveBroadcastStream(const QVariant& arguments) const {
    std::unique_ptr<EventStream> stream(new EventStream(name_, arguments, messenger_));
    const QString refusal = messenger_->listen(name_, arguments, stream.get());
    if (refusal.isEmpty()) {
        stream->listening_ = true;
    } else {
        QPointer<EventStream> target(stream.get());
        postToMainLoop([target, refusal]() {
            if (target)
                emit target->error(QStringLiteral("listen_failed"), refusal);
        });
    }
    return stream;
}

void EventChannel::setStreamHandler(StreamHandler handler) const {
    messenger_->setStreamHandler(name_, std::move(handler));
}

} // namespace kestro

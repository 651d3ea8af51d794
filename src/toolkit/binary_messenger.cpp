#include "toolkit/binary_messenger.h"

#include <QPointer>
#include <QPromise>
#include <QThread>
#include <memory>
#include <utility>

#include "toolkit/main_loop.h"

namespace kestro {

namespace {
QString describeArguments(const QVariant& value) {
    return value.isValid() ? QString::fromLatin1(value.typeName()) : QStringLiteral("null");
}
} // namespace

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
    EventSink sink([target](EventSink::Kind kind, QVariant value, QString code, QString message,
                            QVariant details) {
        postToMainLoop([target, kind, value, code, message, details]() {
            if (!target)
                return;
            switch (kind) {
            case EventSink::Kind::event:
                emit target->received(value);
                break;
            case EventSink::Kind::error:
                emit target->error(code, message, details);
                break;
            case EventSink::Kind::endOfStream:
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

} // namespace kestro

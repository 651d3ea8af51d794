#include <QByteArray>
#include <QCoroTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>

#include "support/run_task.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/event_channel.h"
#include "toolkit/method_channel.h"

using namespace kestro;
using namespace kestro::test;
using namespace std::chrono_literals;

namespace {

// Each test gets a messenger of its own, so handlers never leak between tests.
class ChannelTest : public ::testing::Test {
protected:
    BinaryMessenger messenger;
    MethodChannel channel{QStringLiteral("kestro/test"), &messenger};
    EventChannel events{QStringLiteral("kestro/test/events"), &messenger};

    template <typename E> E failureOf(const QString& method, const QVariant& arguments = {}) {
        std::exception_ptr error = runTaskFailure(channel.invokeMethod(method, arguments));
        if (!error)
            throw std::runtime_error("the call succeeded");
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        }
    }
};

TEST_F(ChannelTest, CallsWithoutAnImplementationFailWithMissingPlugin) {
    // No handler at all.
    auto missing = failureOf<MissingPluginException>(QStringLiteral("getVolume"));
    EXPECT_NE(missing.message().indexOf(QStringLiteral("getVolume")), -1);
    EXPECT_NE(missing.message().indexOf(QStringLiteral("kestro/test")), -1);

    // A handler that does not implement the method.
    channel.setMethodCallHandler(
        [](const MethodCall&, MethodResult result) { result.notImplemented(); });
    failureOf<MissingPluginException>(QStringLiteral("getVolume"));

    // A removed handler.
    channel.setMethodCallHandler([](const MethodCall&, MethodResult result) { result.success(1); });
    EXPECT_EQ(runTask(channel.invokeMethod(QStringLiteral("getVolume"))), QVariant(1));
    channel.setMethodCallHandler(nullptr);
    EXPECT_FALSE(messenger.hasMethodCallHandler(channel.name()));
    failureOf<MissingPluginException>(QStringLiteral("getVolume"));
}

TEST_F(ChannelTest, EachEndOfAChannelHasItsOwnHandler) {
    // The native side's handler answers the app's calls, the app's answers the native side's.
    channel.setMethodCallHandler([](const MethodCall& call, MethodResult result) {
        result.success(QStringLiteral("native ") + call.method);
    });
    channel.setAppMethodCallHandler([](const MethodCall& call, MethodResult result) {
        result.success(QStringLiteral("app ") + call.method);
    });
    EXPECT_EQ(runTask(channel.invokeMethod(QStringLiteral("Create"))), QVariant("native Create"));
    EXPECT_EQ(runTask(channel.invokeAppMethod(QStringLiteral("Resize"))), QVariant("app Resize"));

    // Without an app handler the native side's calls find no implementation.
    channel.setAppMethodCallHandler(nullptr);
    EXPECT_FALSE(messenger.hasAppMethodCallHandler(channel.name()));
    EXPECT_TRUE(messenger.hasMethodCallHandler(channel.name()));
    std::exception_ptr missing = runTaskFailure(channel.invokeAppMethod(QStringLiteral("Resize")));
    ASSERT_TRUE(missing);
    EXPECT_THROW(std::rethrow_exception(missing), MissingPluginException);
}

TEST_F(ChannelTest, ACallDroppedWithoutAnAnswerFailsTheCaller) {
    channel.setMethodCallHandler([](const MethodCall&, MethodResult) {});
    const auto dropped = failureOf<PlatformException>(QStringLiteral("getVolume"));
    EXPECT_EQ(dropped.code, QStringLiteral("unanswered"));
}

TEST_F(ChannelTest, ArgumentsAndValuesCrossTheChannelUnchanged) {
    channel.setMethodCallHandler([](const MethodCall& call, MethodResult result) {
        result.success(QVariantMap{{QStringLiteral("method"), call.method},
                                   {QStringLiteral("arguments"), call.arguments}});
    });
    const QVariant cases[] = {
        QVariant(),
        QVariant(true),
        QVariant(qint64(1) << 53),
        QVariant(5.0),
        QVariant(QStringLiteral("名前 ✓")),
        QVariant(QByteArray("\x00\xff", 2)),
        QVariant(QVariantList{1, QStringLiteral("two"), QVariantList{}}),
        QVariant(QVariantMap{{QStringLiteral("k"), QVariantMap{{QStringLiteral("n"), 2.5}}}}),
    };
    for (const QVariant& argument : cases) {
        SCOPED_TRACE(argument.typeName() ? argument.typeName() : "null");
        const QVariantMap reply =
            runTask(channel.invokeMethod(QStringLiteral("echo"), argument)).toMap();
        EXPECT_EQ(reply.value(QStringLiteral("method")), QVariant(QStringLiteral("echo")));
        const QVariant echoed = reply.value(QStringLiteral("arguments"));
        EXPECT_EQ(echoed.metaType(), argument.metaType());
        EXPECT_EQ(echoed, argument);
    }
}

TEST_F(ChannelTest, ErrorRepliesKeepCodeMessageAndDetails) {
    channel.setMethodCallHandler([](const MethodCall& call, MethodResult result) {
        if (call.method == QStringLiteral("throws"))
            throw std::runtime_error("handler broke");
        result.error(QStringLiteral("E_LOCKED"), QStringLiteral("The keychain is locked"),
                     QVariantMap{{QStringLiteral("retryable"), true}});
    });

    const auto error = failureOf<PlatformException>(QStringLiteral("read"));
    EXPECT_EQ(error.code, QStringLiteral("E_LOCKED"));
    EXPECT_EQ(error.errorMessage, QStringLiteral("The keychain is locked"));
    EXPECT_EQ(error.details, QVariant(QVariantMap{{QStringLiteral("retryable"), true}}));

    // A handler that throws answers with an error instead of taking the loop down.
    const auto thrown = failureOf<PlatformException>(QStringLiteral("throws"));
    EXPECT_EQ(thrown.code, QStringLiteral("error"));
    EXPECT_EQ(thrown.errorMessage, QStringLiteral("handler broke"));
}

TEST_F(ChannelTest, RepliesArriveOnALaterLoopTurnEvenWhenTheHandlerAnswersAtOnce) {
    bool handlerRan = false;
    channel.setMethodCallHandler([&](const MethodCall&, MethodResult result) {
        handlerRan = true;
        result.success(QStringLiteral("done"));
    });

    std::optional<QVariant> reply;
    auto caller = [](MethodChannel& on, std::optional<QVariant>& into) -> QCoro::Task<> {
        into = co_await on.invokeMethod(QStringLiteral("now"));
    };
    auto pending = caller(channel, reply);
    // The call has returned; neither the handler nor the reply may have run inside it.
    EXPECT_FALSE(handlerRan);
    EXPECT_FALSE(reply.has_value());
    EXPECT_FALSE(pending.isReady());

    EXPECT_TRUE(processEventsUntil([&] { return reply.has_value(); }));
    EXPECT_TRUE(handlerRan);
    EXPECT_EQ(*reply, QVariant(QStringLiteral("done")));
}

TEST_F(ChannelTest, DeferredRepliesFromAnyThreadResumeTheCallerOnItsThread) {
    std::unique_ptr<std::thread> worker;
    channel.setMethodCallHandler([&](const MethodCall&, MethodResult result) {
        worker = std::make_unique<std::thread>([result] {
            std::this_thread::sleep_for(20ms);
            result.success(42);
        });
    });
    auto call = [](MethodChannel& on) -> QCoro::Task<QThread*> {
        const QVariant value = co_await on.invokeMethod(QStringLiteral("later"));
        EXPECT_EQ(value, QVariant(42));
        co_return QThread::currentThread();
    };
    EXPECT_EQ(runTask(call(channel)), QThread::currentThread());
    worker->join();
}

TEST_F(ChannelTest, OnlyTheFirstReplyCounts) {
    std::optional<MethodResult> kept;
    channel.setMethodCallHandler([&](const MethodCall&, MethodResult result) {
        result.success(1);
        result.success(2);
        result.error(QStringLiteral("late"), QStringLiteral("ignored"));
        result.notImplemented();
        kept = result;
    });
    EXPECT_EQ(runTask(channel.invokeMethod(QStringLiteral("twice"))), QVariant(1));
    // A copy held past the call answers nothing either, even once the call is long settled.
    kept->success(3);
    processEventsFor(10ms);
    EXPECT_EQ(runTask(channel.invokeMethod(QStringLiteral("twice"))), QVariant(1));
}

TEST_F(ChannelTest, EventStreamsDeliverInOrderAsynchronouslyAndCancelOnDestruction) {
    std::optional<EventSink> sink;
    QVariant listenArguments;
    QVariant cancelArguments;
    int cancels = 0;
    events.setStreamHandler(StreamHandler{[&](const QVariant& arguments, EventSink s) {
                                              listenArguments = arguments;
                                              sink = s;
                                              return QString();
                                          },
                                          [&](const QVariant& arguments) {
                                              cancelArguments = arguments;
                                              ++cancels;
                                          }});

    const QVariant filter = QVariantMap{{QStringLiteral("kind"), QStringLiteral("volume")}};
    auto stream = events.receiveBroadcastStream(filter);
    EXPECT_TRUE(stream->isListening());
    EXPECT_EQ(listenArguments, filter);

    QVariantList received;
    QStringList errors;
    bool done = false;
    QObject::connect(stream.get(), &EventStream::received, [&](const QVariant& v) { received << v; });
    QObject::connect(stream.get(), &EventStream::error,
                     [&](const QString& code, const QString& message) {
                         errors << code + QLatin1Char(':') + message;
                     });
    QObject::connect(stream.get(), &EventStream::done, [&] { done = true; });

    sink->success(1);
    sink->success(QStringLiteral("two"));
    sink->error(QStringLiteral("E_DEVICE"), QStringLiteral("device lost"));
    sink->success(3);
    sink->endOfStream();
    EXPECT_TRUE(received.isEmpty()) << "events must not be delivered inside the sink call";

    EXPECT_TRUE(processEventsUntil([&] { return done; }));
    EXPECT_EQ(received, (QVariantList{1, QStringLiteral("two"), 3}));
    EXPECT_EQ(errors, QStringList{QStringLiteral("E_DEVICE:device lost")});

    EXPECT_EQ(cancels, 0);
    stream.reset();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(cancelArguments, filter);

    // The native side may still write after the listener is gone.
    sink->success(4);
    processEventsFor(10ms);
}

TEST_F(ChannelTest, AStreamErrorKeepsItsDetails) {
    std::optional<EventSink> sink;
    events.setStreamHandler(StreamHandler{[&](const QVariant&, EventSink s) {
                                              sink = s;
                                              return QString();
                                          },
                                          {}});
    auto stream = events.receiveBroadcastStream();
    std::optional<QVariant> details;
    QObject::connect(stream.get(), &EventStream::error,
                     [&](const QString&, const QString&, const QVariant& d) { details = d; });

    const QVariant sent = QVariantMap{{QStringLiteral("errno"), 19}};
    sink->error(QStringLiteral("E_DEVICE"), QStringLiteral("device lost"), sent);
    EXPECT_TRUE(processEventsUntil([&] { return details.has_value(); }));
    EXPECT_EQ(*details, sent);
}

TEST_F(ChannelTest, RefusedOrUnhandledListenersGetAnErrorAndNoCancel) {
    int cancels = 0;
    events.setStreamHandler(
        StreamHandler{[](const QVariant&, EventSink) { return QStringLiteral("no audio device"); },
                      [&](const QVariant&) { ++cancels; }});
    EventChannel unhandled(QStringLiteral("kestro/test/nobody"), &messenger);

    struct Case {
        const EventChannel* channel;
        QString messagePart;
    };
    for (const Case& c : {Case{&events, QStringLiteral("no audio device")},
                          Case{&unhandled, QStringLiteral("kestro/test/nobody")}}) {
        SCOPED_TRACE(c.channel->name().toStdString());
        auto stream = c.channel->receiveBroadcastStream();
        EXPECT_FALSE(stream->isListening());
        QString code;
        QString message;
        QObject::connect(stream.get(), &EventStream::error,
                         [&](const QString& k, const QString& m) {
                             code = k;
                             message = m;
                         });
        EXPECT_TRUE(code.isEmpty()) << "the refusal must arrive on a later loop turn";
        EXPECT_TRUE(processEventsUntil([&] { return !code.isEmpty(); }));
        EXPECT_EQ(code, QStringLiteral("listen_failed"));
        EXPECT_NE(message.indexOf(c.messagePart), -1) << message.toStdString();
    }
    EXPECT_EQ(cancels, 0);
}

} // namespace

#pragma once

#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QVariant>

#include "toolkit/event_channel.h"
#include "toolkit/method_channel.h"
#include "toolkit/toolkit_export.h"

namespace kestro {

// The process's one messenger: named in-process channels between App and the native side.
class KESTRO_TOOLKIT_EXPORT BinaryMessenger {
public:
    static BinaryMessenger& instance();

    void setMethodCallHandler(const QString& channel, MethodCallHandler handler);
    bool hasMethodCallHandler(const QString& channel) const;
    // Sends a call; the future settles on the UI loop with the reply or the exception.
    QFuture<QVariant> send(const QString& channel, const MethodCall& call);

    // The app's end of a channel: calls the native side makes to the app (a video output
    // reporting a resize) reach these handlers, apart from the native handlers above.
    void setAppMethodCallHandler(const QString& channel, MethodCallHandler handler);
    bool hasAppMethodCallHandler(const QString& channel) const;
    // Sends a call from the native side to the app; may be called from any thread.
    QFuture<QVariant> sendToApp(const QString& channel, const MethodCall& call);

    void setStreamHandler(const QString& channel, StreamHandler handler);
    bool hasStreamHandler(const QString& channel) const;

    // The channels that have a method-call handler now, for checks and diagnostics.
    QStringList methodChannels() const;

private:
    friend class EventStream;
    friend class EventChannel;
    QString listen(const QString& channel, const QVariant& arguments, EventStream* stream);
    void cancel(const QString& channel, const QVariant& arguments);
    QFuture<QVariant> dispatch(const QHash<QString, MethodCallHandler>& handlers,
                               const QString& channel, const MethodCall& call);

    mutable QMutex mutex_;
    QHash<QString, MethodCallHandler> methodHandlers_;
    QHash<QString, MethodCallHandler> appMethodHandlers_;
    QHash<QString, StreamHandler> streamHandlers_;
};

} // namespace kestro

#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "toolkit/toolkit_export.h"

namespace kestro {

class BinaryMessenger;

// What a native stream handler writes into.
class KESTRO_TOOLKIT_EXPORT EventSink {
public:
    enum class Kind { event, error, endOfStream };
    // Receives what the handler wrote: the event's value, or an error's code, message and details.
    using Deliver = std::function<void(Kind kind, QVariant value, QString code, QString message,
                                       QVariant details)>;

    explicit EventSink(Deliver deliver);
    void success(const QVariant& event) const;
    void error(const QString& code, const QString& message, const QVariant& details = {}) const;
    void endOfStream() const;

private:
    Deliver emit_;
};

struct StreamHandler {
    // Returns an error message to refuse the listener, or an empty string to accept it.
    std::function<QString(const QVariant& arguments, EventSink sink)> onListen;
    std::function<void(const QVariant& arguments)> onCancel;
};

// One listener's view of an event channel. Destroying it cancels the subscription.
class KESTRO_TOOLKIT_EXPORT EventStream : public QObject {
    Q_OBJECT
public:
    ~EventStream() override;
    bool isListening() const { return listening_; }

signals:
    void received(const QVariant& value);
    void error(const QString& code, const QString& message, const QVariant& details);
    void done();

private:
    friend class EventChannel;
    EventStream(QString channel, QVariant arguments, BinaryMessenger* messenger);
    QString channel_;
    QVariant arguments_;
    BinaryMessenger* messenger_;
    bool listening_ = false;
};

class KESTRO_TOOLKIT_EXPORT EventChannel {
public:
    explicit EventChannel(QString name, BinaryMessenger* messenger = nullptr);
    const QString& name() const { return name_; }

    // Listens; events are delivered asynchronously on the UI loop.
    std::unique_ptr<EventStream> receiveBroadcastStream(const QVariant& arguments = {}) const;

    // Native side.
    void setStreamHandler(StreamHandler handler) const;

private:
    QString name_;
    BinaryMessenger* messenger_;
};

} // namespace kestro

/*
 * Ties a listener's stream object to the handler registered with the messenger under the channel's
 * name. receiveBroadcastStream makes the subscription and the stream's destructor ends it, while
 * an EventSink funnels its three kinds of message into one function.
 */
#include "toolkit/event_channel.h"

#include <QPointer>
#include <utility>

#include "toolkit/binary_messenger.h"
#include "toolkit/main_loop.h"

namespace kestro {

EventSink::EventSink(Deliver deliver) : emit_(std::move(deliver)) {}

void EventSink::success(const QVariant& event) const {
    emit_(Kind::event, event, {}, {}, {});
}
void EventSink::error(const QString& code, const QString& message, const QVariant& details) const {
    emit_(Kind::error, {}, code, message, details);
}
void EventSink::endOfStream() const {
    emit_(Kind::endOfStream, {}, {}, {}, {});
}

EventStream::EventStream(QString channel, QVariant arguments, BinaryMessenger* messenger)
    : channel_(std::move(channel)), arguments_(std::move(arguments)), messenger_(messenger) {}

EventStream::~EventStream() {
    // A refused stream never had listening_ set, so no cancel is sent for a subscription that was
    // not made.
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
        // Posted rather than emitted here, because the caller does not hold the stream yet and
        // cannot have connected to its error signal. The QPointer turns null if the stream is
        // destroyed first, and the report is then dropped.
        QPointer<EventStream> target(stream.get());
        postToMainLoop([target, refusal]() {
            if (target)
                emit target->error(QStringLiteral("listen_failed"), refusal, QVariant());
        });
    }
    return stream;
}

void EventChannel::setStreamHandler(StreamHandler handler) const {
    messenger_->setStreamHandler(name_, std::move(handler));
}

} // namespace kestro

#include "router/snack_bar_queue.h"

#include <chrono>

namespace kestro {

QString SnackBarRequest::toneName() const {
    switch (tone) {
    case SnackBarTone::success:
        return QStringLiteral("success");
    case SnackBarTone::warning:
        return QStringLiteral("warning");
    case SnackBarTone::error:
        return QStringLiteral("error");
    case SnackBarTone::plain:
        break;
    }
    return QStringLiteral("plain");
}

SnackBarQueue::SnackBarQueue(CancellableTimerStarter timers, QObject* parent)
    : QObject(parent), timers_(orQtTimers(std::move(timers))) {}

SnackBarQueue::~SnackBarQueue() = default;

void SnackBarQueue::show(const SnackBarRequest& request) {
    waiting_.push_back(request);
    if (!showing_)
        showNext();
}

void SnackBarQueue::hideCurrent() {
    if (!showing_)
        return;
    expiry_.reset();
    showing_ = false;
    showNext();
    if (!showing_)
        emit currentChanged();
}

void SnackBarQueue::runCurrentAction() {
    if (!showing_)
        return;
    const std::shared_ptr<const std::function<void()>> action = current_.action;
    hideCurrent();
    if (action && *action)
        (*action)();
}

void SnackBarQueue::showNext() {
    if (waiting_.empty())
        return;
    current_ = waiting_.front();
    waiting_.pop_front();
    showing_ = true;
    expiry_ = timers_(std::chrono::milliseconds(current_.durationMs), [this] { hideCurrent(); });
    emit currentChanged();
}

} // namespace kestro

#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace kestro {

namespace detail {
// The shared cell behind every copy of one CancelToken; its signal tells running requests.
class CancelTokenState : public QObject {
    Q_OBJECT
public:
    bool cancelled = false;
    QString reason;
signals:
    void cancelRequested(const QString& reason);
};
} // namespace detail

// A cancellation handle shared by value: every copy sees the same state. Cancelling aborts the
// requests that carry the token; only the first reason counts. UI thread only.
class CancelToken {
public:
    CancelToken() : state_(std::make_shared<detail::CancelTokenState>()) {}

    void cancel(const QString& reason = QStringLiteral("cancelled")) const {
        if (state_->cancelled)
            return;
        state_->cancelled = true;
        state_->reason = reason;
        emit state_->cancelRequested(reason);
    }
    bool isCancelled() const { return state_->cancelled; }
    QString reason() const { return state_->reason; }
    // Emits cancelRequested(reason) once, when the token is cancelled.
    detail::CancelTokenState* notifier() const { return state_.get(); }

private:
    std::shared_ptr<detail::CancelTokenState> state_;
};

} // namespace kestro

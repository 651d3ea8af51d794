#include "player/native/core/initializer_native_callable.h"

#include <QByteArray>
#include <QMetaObject>

#include "core/logging/debug_console.h"
#include "toolkit/async/spawn.h"

namespace kestro::velune {

// What libmpv hands back to the wakeup callback, possibly on any of its threads.
struct InitializerNativeCallable::WakeupCallback {
    InitializerNativeCallable* owner;
    mpv_handle* handle;
};

struct InitializerNativeCallable::Registration {
    MpvEventHandler handler;
    std::unique_ptr<WakeupCallback> callback;
    // Cleared at disposal; a running drain stops at its next event.
    bool active = true;
    // A drain runs (or waits for a handler); further wakeups need no drain of their own, since
    // it keeps fetching until libmpv has nothing left.
    bool draining = false;
};

InitializerNativeCallable::InitializerNativeCallable(std::shared_ptr<const MPV> mpv,
                                                     QObject* parent)
    : QObject(parent), mpv_(std::move(mpv)) {}

InitializerNativeCallable::~InitializerNativeCallable() {
    for (auto& [handle, registration] : registrations_)
        detach(handle, *registration);
}

mpv_handle* InitializerNativeCallable::create(MpvEventHandler handler, const MpvOptions& options) {
    mpv_handle* handle = mpv_->mpv_create();
    if (!handle)
        throw MpvCreateError(QStringLiteral("mpv_create returned null"));
    try {
        for (const auto& [name, value] : options) {
            const QByteArray nameUtf8 = name.toUtf8();
            const QByteArray valueUtf8 = value.toUtf8();
            mpv_->mpv_set_option_string(handle, nameUtf8.constData(), valueUtf8.constData());
        }
        // A handle that failed to initialise answers every later call with an error.
        if (const int code = mpv_->mpv_initialize(handle); code < 0) {
            throw MpvCreateError(QStringLiteral("mpv_initialize failed: %1")
                                     .arg(QString::fromUtf8(mpv_->mpv_error_string(code))));
        }
    } catch (...) {
        mpv_->mpv_terminate_destroy(handle);
        throw;
    }
    auto registration = std::make_shared<Registration>();
    registration->handler = std::move(handler);
    registration->callback = std::make_unique<WakeupCallback>(WakeupCallback{this, handle});
    WakeupCallback* context = registration->callback.get();
    registrations_[handle] = std::move(registration);
    mpv_->mpv_set_wakeup_callback(handle, &InitializerNativeCallable::onMpvWakeup, context);
    return handle;
}

void InitializerNativeCallable::dispose(mpv_handle* handle) {
    const auto it = registrations_.find(handle);
    if (it == registrations_.end())
        return;
    const std::shared_ptr<Registration> registration = it->second;
    registrations_.erase(it);
    detach(handle, *registration);
}

void InitializerNativeCallable::detach(mpv_handle* handle, Registration& registration) {
    registration.active = false;
    // libmpv calls the callback under the same lock that this takes, so none runs once it
    // returns and the callback object can go.
    mpv_->mpv_set_wakeup_callback(handle, nullptr, nullptr);
    registration.callback.reset();
}

void InitializerNativeCallable::onMpvWakeup(void* context) {
    const auto* callback = static_cast<const WakeupCallback*>(context);
    InitializerNativeCallable* owner = callback->owner;
    mpv_handle* handle = callback->handle;
    // Only a post: the handle's state is touched on the UI loop alone.
    QMetaObject::invokeMethod(
        owner, [owner, handle] { owner->onWakeup(handle); }, Qt::QueuedConnection);
}

void InitializerNativeCallable::onWakeup(mpv_handle* handle) {
    const auto it = registrations_.find(handle);
    if (it == registrations_.end())
        return;
    const std::shared_ptr<Registration> registration = it->second;
    if (registration->draining)
        return;
    registration->draining = true;
    spawn(drain(mpv_, handle, registration), QStringLiteral("Velune event drain"));
}

QCoro::Task<> InitializerNativeCallable::drain(std::shared_ptr<const MPV> mpv, mpv_handle* handle,
                                               std::shared_ptr<Registration> registration) {
    while (registration->active) {
        mpv_event* event = mpv->mpv_wait_event(handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        try {
            QCoro::Task<> handled = registration->handler(event);
            co_await std::move(handled);
        } catch (const std::exception& e) {
            debugConsole(QStringLiteral("[Velune] event %1 handler failed: %2")
                             .arg(int(event->event_id))
                             .arg(QString::fromUtf8(e.what())));
        } catch (...) {
            debugConsole(
                QStringLiteral("[Velune] event %1 handler failed").arg(int(event->event_id)));
        }
    }
    registration->draining = false;
}

} // namespace kestro::velune

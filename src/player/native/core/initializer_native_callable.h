#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mpv/mpv.h"
#include "toolkit/kestro_error.h"

namespace kestro::velune {

// Handles one libmpv event; the event record stays valid until the returned task completes.
using MpvEventHandler = std::function<QCoro::Task<>(mpv_event* event)>;
// Options written, in order, before the handle is initialised.
using MpvOptions = std::vector<std::pair<QString, QString>>;

// libmpv gave no usable handle (mpv_create answered null, or initialisation failed).
class MpvCreateError : public KestroError {
public:
    using KestroError::KestroError;
};

// Creates libmpv handles over one function table and carries their events from libmpv's
// threads to the UI loop: libmpv's wakeup callback only posts the handle to this object, and
// on the UI loop the handle's events are drained with zero-timeout waits, each handled to
// completion before the next is fetched. Lives on the UI thread.
class InitializerNativeCallable : public QObject {
    Q_OBJECT
public:
    explicit InitializerNativeCallable(std::shared_ptr<const MPV> mpv, QObject* parent = nullptr);
    // Detaches the wakeup callback of every handle still registered; destroys no handle.
    ~InitializerNativeCallable() override;

    const MPV& mpv() const { return *mpv_; }

    // mpv_create, the options in order (a refused option is not reported), mpv_initialize,
    // then the wakeup callback. MpvCreateError when mpv_create answers null or initialisation
    // fails (the half-made handle is destroyed); MpvSymbolMissingError when the library lacks
    // a function.
    mpv_handle* create(MpvEventHandler handler, const MpvOptions& options);
    // Detaches the handle's wakeup callback and forgets it: none of its events is handled from
    // here on, not even one fetched by a drain that is waiting for a handler. Destroying the
    // handle stays with the caller.
    void dispose(mpv_handle* handle);
    bool isRegistered(mpv_handle* handle) const { return registrations_.contains(handle); }

private:
    struct Registration;
    struct WakeupCallback;

    static void onMpvWakeup(void* context);
    void onWakeup(mpv_handle* handle);
    static QCoro::Task<> drain(std::shared_ptr<const MPV> mpv, mpv_handle* handle,
                               std::shared_ptr<Registration> registration);
    void detach(mpv_handle* handle, Registration& registration);

    std::shared_ptr<const MPV> mpv_;
    std::unordered_map<mpv_handle*, std::shared_ptr<Registration>> registrations_;
};

} // namespace kestro::velune

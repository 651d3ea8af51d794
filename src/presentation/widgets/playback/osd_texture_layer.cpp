/*
 * A Quick item that marks itself for rebuilding when the texture layer settings change, and in two
 * steps, a kick, when the app becomes active or its window changes size or screen. The first step
 * of a kick rebuilds with kickPending_ set, the second rebuilds without it after a frame. The item
 * also registers handlers with the OSD plane that pass requests on to its callbacks. Connections
 * and registrations are kept so that the destructor can undo them.
 */
#include "presentation/widgets/playback/osd_texture_layer.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>

#include "domain/subtitle/osd_plane.h"
#include "domain/subtitle/subtitle_providers.h"
#include "domain/subtitle/texture_osd.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "toolkit/async/after_next_frame.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

OsdTextureLayer::OsdTextureLayer(QQuickItem* parent, ProviderContainer* container)
    : QQuickItem(parent) {
    observers_ << connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                          [this](Qt::ApplicationState state) {
                              if (state == Qt::ApplicationActive)
                                  requestKick();
                          });
    // With a container given, the providers are followed from construction; otherwise classBegin()
    // does it with the registry's container.
    if (container)
        follow(*container);
    sync();
}

void OsdTextureLayer::classBegin() {
    QQuickItem::classBegin();
    // Following twice would connect each notifier twice and rebuild twice per change.
    if (!following_)
        follow(registryOf(this));
}

void OsdTextureLayer::follow(ProviderContainer& container) {
    following_ = true;
    TextureOsdProvider& provider = container.read(textureOsdProvider);
    observers_ << connect(&provider.layer, &NotifierBase::changed, this,
                          [this] { rebuild(false); });
    observers_ << connect(&provider.devImportEveryFrame, &NotifierBase::changed, this,
                          [this] { rebuild(false); });
}

OsdTextureLayer::~OsdTextureLayer() {
    // Done by hand so that no observer runs while the members are being destroyed.
    for (const QMetaObject::Connection& observer : observers_ + windowObservers_)
        disconnect(observer);
    // No layer of this build ever counts as drawing, so the plane has none to forget.
    for (std::function<void()>* unregister :
         {&unregisterReattach_, &unregisterDanmaku_, &unregisterStats_}) {
        if (*unregister)
            (*unregister)();
    }
}

void OsdTextureLayer::setCallbacks(Callbacks callbacks) {
    // The registered handlers look up callbacks_ when they are called, so a new set takes effect
    // without registering again.
    callbacks_ = std::move(callbacks);
    sync();
}

// May run repeatedly: a handler is added only while its unregister function is empty. The handlers
// hold a guarded pointer, so once the item is gone a reattach ends at once, the danmaku test
// answers 0 and the stats request does nothing.
void OsdTextureLayer::sync() {
    OsdPlane& plane = OsdPlane::instance();
    const QPointer<OsdTextureLayer> self(this);
    if (!unregisterReattach_)
        unregisterReattach_ = plane.addReattachHandler([self]() -> QCoro::Task<> {
            if (!self || !self->callbacks_.reattach)
                co_return;
            QCoro::Task<> reattaching = self->callbacks_.reattach();
            // The item may disappear during this wait, so nothing after it reads self.
            co_await std::move(reattaching);
        });
    if (!unregisterDanmaku_)
        unregisterDanmaku_ = plane.addDevDanmakuHandler([self] {
            return self && self->callbacks_.testDanmaku ? self->callbacks_.testDanmaku() : 0;
        });
    if (!unregisterStats_)
        unregisterStats_ = plane.addDevHudHandler([self](bool show) {
            if (self && self->callbacks_.showStats)
                self->callbacks_.showStats(show);
        });
}

void OsdTextureLayer::rebuild(bool kickPending) {
    // A rebuild for a settings change passes false and so cancels the second step of a kick still
    // waiting for its frame.
    kickPending_ = kickPending;
    live_ = false;
    ++builds_;
    update();
}

void OsdTextureLayer::requestKick() {
    // The first step clears live_, so when a live layer's window changes width and height
    // together, the second request stops here.
    if (!isVisible() || !live_)
        return;
    rebuild(true);
    // One waiting coroutine serves later kicks as well, since it reads kickPending_ only when it
    // resumes.
    if (frameCallbackScheduled_)
        return;
    frameCallbackScheduled_ = true;
    spawn(kickAfterFrame(), QStringLiteral("OsdTextureLayer"));
}

QCoro::Task<> OsdTextureLayer::kickAfterFrame() {
    const QPointer<OsdTextureLayer> self(this);
    QCoro::Task<bool> drawing =
        afterNextFrame(window(), std::chrono::seconds(1), ViewTimers::instance().starter);
    co_await std::move(drawing);
    // The item may have been destroyed while the coroutine was suspended; its members must not be
    // touched before this check.
    if (!self)
        co_return;
    // Cleared even when no second rebuild follows, as otherwise later kicks would never get their
    // second step.
    frameCallbackScheduled_ = false;
    if (isVisible() && kickPending_)
        rebuild(false);
}

void OsdTextureLayer::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // The window is null when the item leaves a scene; watchWindow() then only drops the old
    // connections.
    if (change == ItemSceneChange)
        watchWindow(value.window);
}

void OsdTextureLayer::watchWindow(QQuickWindow* window) {
    // Without this, a window the item has left would still kick it.
    for (const QMetaObject::Connection& observer : windowObservers_)
        disconnect(observer);
    windowObservers_.clear();
    if (!window)
        return;
    const auto kick = [this] { requestKick(); };
    windowObservers_ << connect(window, &QWindow::widthChanged, this, kick)
                     << connect(window, &QWindow::heightChanged, this, kick)
                     << connect(window, &QWindow::screenChanged, this, kick);
}

} // namespace kestro
